#pragma once

#include "io/InputStream.h"

#include <string>

namespace io {

/// Reads a regular file through stdio. The path is normalised through io::PathName.
class FileInputStream : public InputStream {
public:
    /// Opens the file; throws io::IOException when it cannot be opened for reading.
    explicit FileInputStream(const std::string& path);
    ~FileInputStream() override;

    int read(void* data, int count) override;
    /// Moves forward count bytes, even past the end; returns count.
    int skip(int count) override;
    /// Hands offset and mode to fseek; returns whether it succeeded. Never throws.
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    /// The normalised path.
    std::string toString() const override;

protected:
    /// Opens name beneath the folder root (see io::detail::openBeneath); names that
    /// would leave it throw io::IOException. toString() gives the rooted path.
    FileInputStream(const std::string& root, const std::string& name);

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
