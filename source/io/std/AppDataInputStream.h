#pragma once

#include "io/InputStream.h"

#include <string>

namespace io {

/// Reads a file named relative to the app-data root. Names that would leave the root
/// are refused with io::IOException.
class AppDataInputStream : public InputStream {
public:
    explicit AppDataInputStream(const std::string& name);
    ~AppDataInputStream() override;

    int read(void* data, int count) override;
    int skip(int count) override;
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    /// The full normalised path.
    std::string toString() const override;

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
