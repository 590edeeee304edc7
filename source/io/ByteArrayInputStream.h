#pragma once

#include "io/InputStream.h"

#include <string>
#include <vector>

namespace io {

/// An input stream over its own copy of a block of bytes. Never throws: reads stop
/// at the end and skips and seeks stop at the bounds.
class ByteArrayInputStream : public InputStream {
public:
    ByteArrayInputStream();
    /// Copies count bytes; a null data pointer gives count zero bytes.
    ByteArrayInputStream(const void* data, int count);
    /// Reads the source to its end and takes its name. The source's exceptions pass.
    explicit ByteArrayInputStream(InputStream& source);
    /// The same for a memory source: its bytes from the position on, not a copy of it.
    explicit ByteArrayInputStream(ByteArrayInputStream& source)
        : ByteArrayInputStream(static_cast<InputStream&>(source)) {}

    /// Replaces the contents as the constructor does; keeps the name.
    void reset(const void* data, int count);
    /// The first byte of the whole buffer, whatever the position; null when empty.
    const unsigned char* data() const;

    int read(void* data, int count) override;
    int skip(int count) override;
    /// Clamps the new position into [0, size]; always succeeds.
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    /// The source's name, or "ByteArrayInputStream".
    std::string toString() const override;

private:
    std::vector<unsigned char> m_data;
    std::string m_name;
    int m_index = 0;
};

} // namespace io
