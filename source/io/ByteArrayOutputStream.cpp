/*
 * Appends each written block to a growing byte vector, which data() exposes.
 */
#include "io/ByteArrayOutputStream.h"

namespace io {

ByteArrayOutputStream::ByteArrayOutputStream(int capacity)
    : OutputStream(lang::Ptr<OutputStream>()) {
    if (capacity > 0)
        m_data.reserve(static_cast<size_t>(capacity));
}

void ByteArrayOutputStream::write(const void* data, int count) {
    // A negative count would otherwise form a range whose end lies before its start.
    if (count <= 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_data.insert(m_data.end(), bytes, bytes + count);
}

std::string ByteArrayOutputStream::toString() const {
    return "ByteArrayOutputStream";
}

} // namespace io
