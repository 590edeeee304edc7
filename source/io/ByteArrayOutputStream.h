#pragma once

#include "io/OutputStream.h"

#include <string>
#include <vector>

namespace io {

/// An output stream that collects the written bytes in memory.
class ByteArrayOutputStream : public OutputStream {
public:
    /// An empty stream with capacity bytes reserved.
    explicit ByteArrayOutputStream(int capacity);

    void write(const void* data, int count) override;
    /// "ByteArrayOutputStream".
    std::string toString() const override;

    /// The bytes written so far.
    const std::vector<unsigned char>& data() const { return m_data; }

private:
    std::vector<unsigned char> m_data;
};

} // namespace io
