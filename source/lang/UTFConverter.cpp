/*
 * Converts between encoded bytes and single code points, one character per call. decode() and
 * encode() choose a routine by the stored encoding: UTF-8 and UTF-16 go to a matching pair of
 * helpers, ASCII and UTF-32 are handled in place. The caller advances through its buffer by the
 * byte count each call reports. Nothing is remembered between calls, so a character cut off at the
 * end of a buffer has to be offered again whole.
 */
#include "lang/UTFConverter.h"

#include <cstdint>

namespace lang {

namespace {

// Builds the value byte by byte, so p needs no alignment and the host's byte order plays no part.
// The bytes 20 AC give 0x20AC when big-endian and 0xAC20 when little-endian.
uint32_t readUnit(const unsigned char* p, int bytes, bool bigEndian) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = bigEndian ? (bytes - 1 - i) * 8 : i * 8;
        v |= static_cast<uint32_t>(p[i]) << shift;
    }
    return v;
}

void writeUnit(unsigned char* p, int bytes, bool bigEndian, uint32_t v) {
    for (int i = 0; i < bytes; ++i) {
        const int shift = bigEndian ? (bytes - 1 - i) * 8 : i * 8;
        p[i] = static_cast<unsigned char>(v >> shift);
    }
}

// On failure codepoint is left as it was. consumed is then 0 for empty input and 1 for a bad lead
// byte or a sequence that is cut short, which lets a caller skip one byte and go on.
bool decodeUtf8(const unsigned char* p, long n, int& consumed, int& codepoint) {
    if (n <= 0) {
        consumed = 0;
        return false;
    }
    const unsigned lead = p[0];
    consumed = 1;
    if (lead < 0x80) {
        codepoint = static_cast<int>(lead);
        return true;
    }
    int length = 0;
    unsigned payload = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        payload = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        payload = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        payload = lead & 0x07;
    } else {
        return false; // a continuation byte or five or more leading ones
    }
    if (n < length)
        return false;
    // Each further byte adds six bits. For E2 82 AC the payload starts at 0x02, becomes 0x82 and
    // ends as 0x20AC.
    for (int i = 1; i < length; ++i)
        payload = (payload << 6) | (p[i] & 0x3Fu);
    codepoint = static_cast<int>(payload);
    consumed = length;
    return true;
}

bool encodeUtf8(unsigned char* p, long n, int& written, uint32_t c) {
    int length = 0;
    if (c < 0x80)
        length = 1;
    else if (c < 0x800)
        length = 2;
    else if (c < 0x10000)
        length = 3;
    else if (c < 0x200000)
        length = 4;
    // length is still 0 for values from 0x200000 up, which do not fit the 21 payload bits of four
    // bytes.
    if (length == 0 || n < length)
        return false;
    if (length == 1) {
        p[0] = static_cast<unsigned char>(c);
    } else {
        static const unsigned char kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
        // For 0x20AC the length is 3: the lead is 0xE0 | 0x02 = 0xE2, and the loop adds 0x82 and
        // 0xAC.
        p[0] = static_cast<unsigned char>(kLeadMarks[length] | (c >> (6 * (length - 1))));
        for (int i = 1; i < length; ++i)
            p[i] = static_cast<unsigned char>(0x80 | ((c >> (6 * (length - 1 - i))) & 0x3F));
    }
    written = length;
    return true;
}

bool decodeUtf16(const unsigned char* p, long n, bool bigEndian, int& consumed, int& codepoint) {
    if (n < 2) {
        consumed = 0;
        return false;
    }
    const uint32_t first = readUnit(p, 2, bigEndian);
    if (first < 0xD800 || first > 0xDBFF) {
        codepoint = static_cast<int>(first);
        consumed = 2;
        return true;
    }
    if (n < 4) {
        // Half a pair reports 2 bytes although it fails, while input shorter than one unit reports
        // 0.
        consumed = 2;
        return false;
    }
    const uint32_t second = readUnit(p + 2, 2, bigEndian);
    // Each half carries ten bits above the 0x10000 base: D83D DE00 gives 0x3D * 0x400 + 0x200 +
    // 0x10000 = 0x1F600.
    codepoint = static_cast<int>((first - 0xD800) * 0x400 + (second - 0xDC00) + 0x10000);
    consumed = 4;
    return true;
}

bool encodeUtf16(unsigned char* p, long n, bool bigEndian, int& written, uint32_t c) {
    if (c < 0x10000) {
        if (n < 2)
            return false;
        writeUnit(p, 2, bigEndian, c);
        written = 2;
        return true;
    }
    if (n < 4)
        return false;
    // The reverse of the sum in decodeUtf16: 0x1F600 leaves v = 0xF600, which splits into D83D and
    // DE00.
    const uint32_t v = c - 0x10000;
    writeUnit(p, 2, bigEndian, 0xD800 + (v >> 10));
    writeUnit(p + 2, 2, bigEndian, 0xDC00 | (v & 0x3FF));
    written = 4;
    return true;
}

} // namespace

// After this m_encoding never holds UTF16 or UTF32, so the switches below need no case for them.
UTFConverter::UTFConverter(EncodingType encoding) : m_encoding(encoding) {
    // The engine runs on little-endian machines only.
    if (m_encoding == UTF16)
        m_encoding = UTF16LE;
    else if (m_encoding == UTF32)
        m_encoding = UTF32LE;
}

bool UTFConverter::decode(const unsigned char* begin, const unsigned char* end, int& consumed,
                          int& codepoint) const {
    const long n = end - begin;
    consumed = 0;
    switch (m_encoding) {
    case ASCII:
        if (n <= 0)
            return false;
        codepoint = begin[0];
        consumed = 1;
        return true;
    case UTF8:
        return decodeUtf8(begin, n, consumed, codepoint);
    case UTF16BE:
    case UTF16LE:
        return decodeUtf16(begin, n, m_encoding == UTF16BE, consumed, codepoint);
    case UTF32BE:
    case UTF32LE:
        if (n < 4)
            return false;
        codepoint = static_cast<int>(readUnit(begin, 4, m_encoding == UTF32BE));
        consumed = 4;
        return true;
    default:
        return false;
    }
}

bool UTFConverter::encode(unsigned char* begin, unsigned char* end, int& written,
                          int codepoint) const {
    const long n = end - begin;
    // A negative code point becomes a huge unsigned value, so the upper range tests for ASCII and
    // UTF-8 reject it too.
    const auto c = static_cast<uint32_t>(codepoint);
    written = 0;
    switch (m_encoding) {
    case ASCII:
        if (c > 127 || n < 1)
            return false;
        begin[0] = static_cast<unsigned char>(c);
        written = 1;
        return true;
    case UTF8:
        return encodeUtf8(begin, n, written, c);
    case UTF16BE:
    case UTF16LE:
        return encodeUtf16(begin, n, m_encoding == UTF16BE, written, c);
    case UTF32BE:
    case UTF32LE:
        if (n < 4)
            return false;
        writeUnit(begin, 4, m_encoding == UTF32BE, c);
        written = 4;
        return true;
    default:
        return false;
    }
}

} // namespace lang
