/*
 * Computes the SHA-1 digest of a buffer held whole in memory and returns it as hexadecimal text.
 * The overloads share one routine, which feeds the full 64-byte blocks to a digest, then one or
 * two padded blocks, and encodes the resulting state words. Each block continues from the state
 * the one before it left, so blocks must go in order.
 */
#include "util/SHA1.h"

#include "lang/Assert.h"
#include "util/Base16.h"

#include <cstdint>
#include <cstring>

namespace util {

namespace {

uint32_t rotl(uint32_t v, int n) {
    return v << n | v >> (32 - n);
}

class Digest {
public:
    /// Mixes one 64-byte block into the state.
    void block(const unsigned char* p) {
        uint32_t w[80];
        for (int t = 0; t < 16; ++t)
            w[t] = uint32_t{p[4 * t]} << 24 | uint32_t{p[4 * t + 1]} << 16 |
                   uint32_t{p[4 * t + 2]} << 8 | uint32_t{p[4 * t + 3]};
        // Each further word is built from words 3 to 16 places back, so the schedule has to be
        // filled in ascending order.
        for (int t = 16; t < 80; ++t)
            w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

        uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4];
        // Shifts the five variables along by one; temp is computed first because it needs a and e
        // before they are overwritten.
        const auto round = [&](uint32_t f, uint32_t k, uint32_t wt) {
            const uint32_t temp = rotl(a, 5) + f + e + k + wt;
            e = d;
            d = c;
            c = rotl(b, 30);
            b = a;
            a = temp;
        };
        for (int t = 0; t < 20; ++t)
            round((b & c) | (~b & d), 0x5A827999, w[t]);
        for (int t = 20; t < 40; ++t)
            round(b ^ c ^ d, 0x6ED9EBA1, w[t]);
        for (int t = 40; t < 60; ++t)
            round((b & c) | (b & d) | (c & d), 0x8F1BBCDC, w[t]);
        for (int t = 60; t < 80; ++t)
            round(b ^ c ^ d, 0xCA62C1D6, w[t]);
        m_h[0] += a;
        m_h[1] += b;
        m_h[2] += c;
        m_h[3] += d;
        m_h[4] += e;
    }

    /// The state words, each big-endian.
    std::string bytes() const {
        std::string out;
        for (uint32_t h : m_h)
            for (int shift = 24; shift >= 0; shift -= 8)
                out += static_cast<char>((h >> shift) & 0xFF);
        return out;
    }

private:
    uint32_t m_h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
};

std::string digestOf(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    Digest digest;
    size_t done = 0;
    for (; size - done >= 64; done += 64)
        digest.block(p + done);

    // The rest, 0x80, zeros and the length in bits as a 64-bit big-endian number;
    // more than 55 bytes left take a second block.
    unsigned char tail[128] = {};
    const size_t rest = size - done;
    // An empty vector may give a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (rest > 0)
        std::memcpy(tail, p + done, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8 length bytes need 9 bytes of room: 55 left over fill 64 exactly,
    // while 56 would need 65 and so take 128.
    const size_t tailSize = rest > 55 ? 128 : 64;
    const uint64_t bits = uint64_t{size} * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    digest.block(tail);
    if (tailSize == 128)
        digest.block(tail + 64);
    return Base16::encode(digest.bytes());
}

} // namespace

std::string SHA1::hash(const void* data, int length) {
    LANG_ASSERT(length >= 0);
    return digestOf(data, static_cast<size_t>(length));
}

std::string SHA1::hash(const std::string& data) {
    return digestOf(data.data(), data.size());
}

std::string SHA1::hash(const std::vector<char>& data) {
    return digestOf(data.data(), data.size());
}

} // namespace util
