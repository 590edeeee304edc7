#pragma once

#include "io/OutputStream.h"

#include <string>

namespace io {

/// Creates or truncates a file and writes it through stdio. The path is normalised
/// through io::PathName.
class FileOutputStream : public OutputStream {
public:
    explicit FileOutputStream(const std::string& path);
    ~FileOutputStream() override;

    void write(const void* data, int count) override;
    /// The normalised path.
    std::string toString() const override;

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
