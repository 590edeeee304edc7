#pragma once

#include "lang/Assert.h"
#include "lang/Exception.h"
#include "lang/throwError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace util {

/// A codec that writes every block of BYTES bytes as CHARS characters of an
/// alphabet of 1 << (8 * BYTES / CHARS) characters.
template <int BYTES, int CHARS>
class BaseN {
public:
    /// Bits per character.
    static constexpr int sm_encodedBlockSize = 8 * BYTES / CHARS;

    explicit BaseN(const std::string& alphabet);

    /// The bytes as characters, a block at a time; a short last block is padded
    /// with '=' up to CHARS characters.
    std::string encode(const std::string& bytes) const;

    /// The bytes that the characters stand for. Line feeds, carriage returns and
    /// spaces are skipped; '=' ends a block early, so padding is optional. Throws
    /// lang::Exception on any other character outside the alphabet.
    std::string decode(const std::string& text) const;

private:
    /// Up to 64 bits of a block, right-aligned.
    struct Unit {
        int bits = 0;
        uint64_t value = 0;
    };

    std::string m_alphabet;
    int m_decode[256];
};

template <int BYTES, int CHARS>
BaseN<BYTES, CHARS>::BaseN(const std::string& alphabet) : m_alphabet(alphabet) {
    LANG_ASSERT(m_alphabet.size() == 1u << sm_encodedBlockSize);
    for (int& position : m_decode)
        position = -1;
    for (size_t i = 0; i < m_alphabet.size(); ++i) {
        // A byte from 128 up is negative as a char and wraps to a huge size.
        const size_t chr = static_cast<size_t>(static_cast<signed char>(m_alphabet[i]));
        LANG_ASSERT(chr < sizeof(m_decode));
        m_decode[chr] = static_cast<int>(i);
    }
}

template <int BYTES, int CHARS>
std::string BaseN<BYTES, CHARS>::encode(const std::string& bytes) const {
    constexpr uint64_t MASK = (uint64_t{1} << sm_encodedBlockSize) - 1;
    std::string out;
    out.reserve((bytes.size() + BYTES - 1) / BYTES * CHARS);
    for (size_t start = 0; start < bytes.size(); start += BYTES) {
        Unit unit;
        for (size_t i = start; i < bytes.size() && i < start + BYTES; ++i) {
            unit.value = unit.value << 8 | static_cast<unsigned char>(bytes[i]);
            unit.bits += 8;
        }
        const int chars = (unit.bits + sm_encodedBlockSize - 1) / sm_encodedBlockSize;
        // A short unit is topped up with zero bits to a whole character.
        const int shift = chars * sm_encodedBlockSize - unit.bits;
        const uint64_t value = unit.value << shift;
        for (int k = 1; k <= chars; ++k)
            out += m_alphabet[(value >> (chars - k) * sm_encodedBlockSize) & MASK];
        out.append(CHARS - chars, '=');
    }
    return out;
}

template <int BYTES, int CHARS>
std::string BaseN<BYTES, CHARS>::decode(const std::string& text) const {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        Unit unit;
        int taken = 0;
        while (taken < CHARS && pos < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[pos++]);
            if (c == '\n' || c == '\r' || c == ' ')
                continue;
            if (c == '=')
                break;
            const int position = m_decode[c];
            if (position < 0)
                lang::throwError(
                    lang::Exception(lang::Format("BaseN::decode: Bad character in input: {0}", c)));
            unit.value = unit.value << sm_encodedBlockSize | static_cast<uint64_t>(position);
            unit.bits += sm_encodedBlockSize;
            ++taken;
        }
        for (int k = 1; k <= unit.bits / 8; ++k)
            out += static_cast<char>((unit.value >> (unit.bits - 8 * k)) & 0xFF);
    }
    return out;
}

} // namespace util
