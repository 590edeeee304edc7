/*
 * Serves reads from a private block of bytes, copied from memory or drained from another stream.
 * The position m_index stays between 0 and the size, and reading, skipping and seeking all clamp
 * to keep it there.
 */
#include "io/ByteArrayInputStream.h"

#include <algorithm>
#include <cstring>

namespace io {

namespace {

constexpr int kGrowStep = 1024;

void assign(std::vector<unsigned char>& dst, const void* data, int count) {
    // A negative count is treated as 0.
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    if (data) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        dst.assign(bytes, bytes + n);
    } else {
        dst.assign(n, 0);
    }
}

} // namespace

ByteArrayInputStream::ByteArrayInputStream() : InputStream(lang::Ptr<InputStream>()) {}

ByteArrayInputStream::ByteArrayInputStream(const void* data, int count)
    : InputStream(lang::Ptr<InputStream>()) {
    assign(m_data, data, count);
}

ByteArrayInputStream::ByteArrayInputStream(InputStream& source)
    : InputStream(lang::Ptr<InputStream>()), m_name(source.toString()) {
    // A negative answer means the source does not know its length, so the data is collected block
    // by block below.
    const int size = source.available();
    if (size >= 0) {
        m_data.resize(static_cast<size_t>(size));
        const int got = size > 0 ? source.read(m_data.data(), size) : 0;
        // A source that delivers less than it announced keeps only what arrived.
        m_data.resize(static_cast<size_t>(std::clamp(got, 0, size)));
        return;
    }
    size_t used = 0;
    for (;;) {
        m_data.resize(used + kGrowStep);
        const int got = source.read(m_data.data() + used, kGrowStep);
        used += static_cast<size_t>(std::clamp(got, 0, kGrowStep));
        // A block that is not full marks the end: 2500 bytes arrive as 1024, 1024 and 452. With
        // exactly 2048 bytes, a third read returning 0 ends the loop.
        if (got < kGrowStep)
            break;
    }
    m_data.resize(used);
}

void ByteArrayInputStream::reset(const void* data, int count) {
    assign(m_data, data, count);
    // The old position could lie beyond the end of the new contents.
    m_index = 0;
}

const unsigned char* ByteArrayInputStream::data() const {
    return m_data.empty() ? nullptr : m_data.data();
}

int ByteArrayInputStream::read(void* data, int count) {
    // The clamp needs available() to be at least 0, which the range of m_index ensures. A negative
    // count reads nothing.
    const int n = std::clamp(count, 0, available());
    if (n > 0) {
        std::memcpy(data, m_data.data() + m_index, static_cast<size_t>(n));
        m_index += n;
    }
    return n;
}

int ByteArrayInputStream::skip(int count) {
    const int n = std::clamp(count, 0, available());
    m_index += n;
    return n;
}

bool ByteArrayInputStream::seek(int offset, SeekMode mode) {
    const long long size = static_cast<long long>(m_data.size());
    long long base = 0;
    if (mode == SEEK_FROM_CURRENT)
        base = m_index;
    else if (mode == SEEK_FROM_END)
        base = size;
    // The sum is formed in 64 bits and cannot overflow. With 10 bytes, -3 from the end gives 7 and
    // +5 from the end gives 10.
    m_index = static_cast<int>(std::clamp(base + offset, 0LL, size));
    return true;
}

int ByteArrayInputStream::available() const {
    return static_cast<int>(m_data.size()) - m_index;
}

std::string ByteArrayInputStream::toString() const {
    return m_name.empty() ? "ByteArrayInputStream" : m_name;
}

} // namespace io
