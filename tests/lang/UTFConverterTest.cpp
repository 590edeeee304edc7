/*
 * Feeds a converter single code points through two tables of cases, one for decoding and one for
 * encoding, then checks which byte order the converter reports. Each row runs on a converter built
 * just for it, so no row depends on another. Decoding is judged by its result, the bytes consumed
 * and the code point; encoding by its result, the count written and the state of the whole output
 * buffer. Several rows pin lenient results, such as lone surrogates passing through, so a stricter
 * conversion fails here.
 */
#include "lang/UTFConverter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using lang::UTFConverter;
using Bytes = std::vector<unsigned char>;

// The consumed count is checked on failure too. It is 0 when the input is too short for a first
// unit or the encoding is unknown, and 1 for a bad or cut UTF-8 sequence, which lets a caller step
// past it.
struct DecodeCase {
    UTFConverter::EncodingType encoding;
    Bytes input;
    bool ok;
    int consumed;
    int codepoint; // checked when ok
};

TEST(UTFConverter, DecodesOneCodePoint) {
    // A trailing UTF-8 byte gives its low six bits whatever its top two are: C3 41 yields (3 << 6)
    // | 1 = C1. The unit after a high surrogate is likewise taken as its partner: DBFF FFFF
    // yields, in hex, 10000 + (3FF << 10) + (FFFF - DC00) = 111FFF.
    const DecodeCase kCases[] = {
        {UTFConverter::ASCII, {}, false, 0, 0},
        {UTFConverter::ASCII, {0xE9, 0x41}, true, 1, 0xE9},
        {UTFConverter::UTF8, {}, false, 0, 0},
        {UTFConverter::UTF8, {0x41, 0x42}, true, 1, 0x41},
        {UTFConverter::UTF8, {0xC3, 0xA9}, true, 2, 0xE9},
        {UTFConverter::UTF8, {0xE2, 0x82, 0xAC}, true, 3, 0x20AC},
        {UTFConverter::UTF8, {0xF0, 0x9F, 0x98, 0x80}, true, 4, 0x1F600},
        {UTFConverter::UTF8, {0xF7, 0xBF, 0xBF, 0xBF}, true, 4, 0x1FFFFF},
        {UTFConverter::UTF8, {0x80}, false, 1, 0},
        {UTFConverter::UTF8, {0xBF, 0x41}, false, 1, 0},
        {UTFConverter::UTF8, {0xE2, 0x82}, false, 1, 0},
        {UTFConverter::UTF8, {0xF8, 0x80, 0x80, 0x80, 0x80}, false, 1, 0},
        {UTFConverter::UTF8, {0xFF}, false, 1, 0},
        {UTFConverter::UTF8, {0xC0, 0x80}, true, 2, 0},
        {UTFConverter::UTF8, {0xC3, 0x41}, true, 2, 0xC1},
        {UTFConverter::UTF8, {0xED, 0xA0, 0x80}, true, 3, 0xD800},
        {UTFConverter::UTF16BE, {0x00}, false, 0, 0},
        {UTFConverter::UTF16BE, {0x00, 0x41}, true, 2, 0x41},
        {UTFConverter::UTF16BE, {0xD8, 0x3D, 0xDE, 0x00}, true, 4, 0x1F600},
        {UTFConverter::UTF16LE, {0x3D, 0xD8, 0x00, 0xDE}, true, 4, 0x1F600},
        {UTFConverter::UTF16LE, {0x3D, 0xD8, 0x00}, false, 2, 0},
        {UTFConverter::UTF16LE, {0x00, 0xDC}, true, 2, 0xDC00},
        {UTFConverter::UTF16, {0x41, 0x00}, true, 2, 0x41},
        {UTFConverter::UTF16BE, {0xDB, 0xFF, 0xFF, 0xFF}, true, 4, 0x111FFF},
        {UTFConverter::UTF32BE, {0x00, 0x01, 0xF6}, false, 0, 0},
        {UTFConverter::UTF32BE, {0x00, 0x01, 0xF6, 0x00}, true, 4, 0x1F600},
        {UTFConverter::UTF32LE, {0x00, 0xF6, 0x01, 0x00}, true, 4, 0x1F600},
        {UTFConverter::UTF32, {0xFF, 0xFF, 0xFF, 0x7F}, true, 4, 0x7FFFFFFF},
        {static_cast<UTFConverter::EncodingType>(9), {0x41}, false, 0, 0},
        {static_cast<UTFConverter::EncodingType>(0), {0x41}, false, 0, 0},
    };
    for (const DecodeCase& c : kCases) {
        const UTFConverter conv(c.encoding);
        // No row expects -1, so a decode that leaves the count unset fails its row.
        int consumed = -1;
        int codepoint = -1;
        const bool ok =
            conv.decode(c.input.data(), c.input.data() + c.input.size(), consumed, codepoint);
        const std::string label =
            "encoding " + std::to_string(c.encoding) + " input " + testing::PrintToString(c.input);
        EXPECT_EQ(ok, c.ok) << label;
        EXPECT_EQ(consumed, c.consumed) << label;
        // The 0 in the failing rows is a filler; the code point is not compared after a failure.
        if (c.ok) {
            EXPECT_EQ(codepoint, c.codepoint) << label;
        }
    }
}

// The size of expected is also the count that encode must report, so an empty list demands both a
// failure and a count of 0.
struct EncodeCase {
    UTFConverter::EncodingType encoding;
    unsigned codepoint;
    int room;
    Bytes expected; // empty: the encode fails
};

TEST(UTFConverter, EncodesOneCodePoint) {
    // 0x200000 fails even with 8 bytes of room, because four UTF-8 bytes carry 3 + 3 * 6 = 21
    // bits. For 0x110000 in UTF-16, 0x100000 >> 10 is 0x400, so the first unit becomes 0xD800 +
    // 0x400 = 0xDC00.
    const EncodeCase kCases[] = {
        {UTFConverter::ASCII, 0x41, 1, {0x41}},
        {UTFConverter::ASCII, 0x80, 1, {}},
        {UTFConverter::ASCII, 0x41, 0, {}},
        {UTFConverter::UTF8, 0x7F, 1, {0x7F}},
        {UTFConverter::UTF8, 0x80, 1, {}},
        {UTFConverter::UTF8, 0xE9, 2, {0xC3, 0xA9}},
        {UTFConverter::UTF8, 0x20AC, 2, {}},
        {UTFConverter::UTF8, 0x20AC, 3, {0xE2, 0x82, 0xAC}},
        {UTFConverter::UTF8, 0xD800, 3, {0xED, 0xA0, 0x80}},
        {UTFConverter::UTF8, 0x1F600, 4, {0xF0, 0x9F, 0x98, 0x80}},
        {UTFConverter::UTF8, 0x1FFFFF, 4, {0xF7, 0xBF, 0xBF, 0xBF}},
        {UTFConverter::UTF8, 0x200000, 8, {}},
        {UTFConverter::UTF8, 0xFFFFFFFF, 8, {}},
        {UTFConverter::UTF16BE, 0x41, 2, {0x00, 0x41}},
        {UTFConverter::UTF16LE, 0x41, 1, {}},
        {UTFConverter::UTF16BE, 0x1F600, 4, {0xD8, 0x3D, 0xDE, 0x00}},
        {UTFConverter::UTF16LE, 0x1F600, 4, {0x3D, 0xD8, 0x00, 0xDE}},
        {UTFConverter::UTF16LE, 0x1F600, 3, {}},
        {UTFConverter::UTF16BE, 0x110000, 4, {0xDC, 0x00, 0xDC, 0x00}},
        {UTFConverter::UTF16, 0xE9, 2, {0xE9, 0x00}},
        {UTFConverter::UTF32BE, 0x1F600, 3, {}},
        {UTFConverter::UTF32BE, 0x1F600, 4, {0x00, 0x01, 0xF6, 0x00}},
        {UTFConverter::UTF32LE, 0x1F600, 4, {0x00, 0xF6, 0x01, 0x00}},
        {UTFConverter::UTF32, 0xFFFFFFFF, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {static_cast<UTFConverter::EncodingType>(42), 0x41, 8, {}},
    };
    for (const EncodeCase& c : kCases) {
        const UTFConverter conv(c.encoding);
        unsigned char out[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        int written = -1;
        // The end pointer limits the encode to the row's room, although the array behind it is
        // larger. 0xFFFFFFFF arrives as -1, which UTF-8 must refuse and UTF-32 must store as four
        // FF bytes.
        const bool ok = conv.encode(out, out + c.room, written, static_cast<int>(c.codepoint));
        const std::string label =
            "encoding " + std::to_string(c.encoding) + " code point " + std::to_string(c.codepoint);
        EXPECT_EQ(ok, !c.expected.empty()) << label;
        EXPECT_EQ(written, static_cast<int>(c.expected.size())) << label;
        const Bytes stored(out, out + c.expected.size());
        EXPECT_EQ(stored, c.expected) << label;
        // After a failure i starts at 0, so the whole buffer must still hold the filler: a code
        // point that does not fit must not be half written.
        for (size_t i = c.expected.size(); i < sizeof(out); ++i)
            EXPECT_EQ(out[i], 0xAA) << label << ": byte " << i << " was touched";
    }
}

// The constructor settles the native order, so encoding() reports an explicit order instead of the
// value passed in.
TEST(UTFConverter, NativeOrderBecomesLittleEndian) {
    EXPECT_EQ(UTFConverter(UTFConverter::UTF16).encoding(), UTFConverter::UTF16LE);
    EXPECT_EQ(UTFConverter(UTFConverter::UTF32).encoding(), UTFConverter::UTF32LE);
    EXPECT_EQ(UTFConverter(UTFConverter::UTF16BE).encoding(), UTFConverter::UTF16BE);
}

} // namespace
