/*
 * Exercises gr::SurfaceFormat: pixel conversion, size calculation and format description. Most
 * conversion tests fill a table of source bytes and expected bytes and run it through copyPixels,
 * which has a form for one row of pixels and a form for a rectangle with pitches. Palettes travel
 * as a format and pointer pair for each side, and an empty SurfaceFormat with nullptr stands for
 * no palette. Bad sizes are expected to throw GraphicsException, while misuse of the interface is
 * expected to end the process.
 */
#include "gr/SurfaceFormat.h"

#include "gr/GraphicsException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using gr::SurfaceFormat;
using Bytes = std::vector<uint8_t>;

// Converts one row of count pixels without palettes. The result has the length getMemoryUsage
// reports, so comparing it with an expected vector checks the size of the destination format as
// well as its contents.
Bytes convert(SurfaceFormat::SurfaceFormatType dst, SurfaceFormat::SurfaceFormatType src,
              const Bytes& in, int count = 1) {
    const SurfaceFormat dstFmt(dst);
    Bytes out(static_cast<size_t>(dstFmt.getMemoryUsage(count, 1)) + 1, 0xCD);
    // The destination side comes first (pixels, palette format, palette), then the source format,
    // its pixels and its palette pair, and the pixel count last.
    dstFmt.copyPixels(out.data(), SurfaceFormat(), nullptr, SurfaceFormat(src), in.data(),
                      SurfaceFormat(), nullptr, count);
    out.pop_back();
    return out;
}

// Copies the floats in the host's byte order, so comparing results means comparing exact bit
// patterns, not nearly equal values.
Bytes floatBytes(std::initializer_list<float> values) {
    Bytes b(values.size() * 4);
    std::memcpy(b.data(), values.begin(), b.size());
    return b;
}

// Writes the low byte first whatever the host: 0x3C00 becomes 0x00, 0x3C.
Bytes halfBytes(std::initializer_list<uint16_t> values) {
    Bytes b;
    for (uint16_t v : values) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    return b;
}

// Masks name a pixel read as a little-endian integer, so the bytes in memory run
// from the lowest mask up: A8R8G8B8 is B, G, R, A and A8B8G8R8 is R, G, B, A.
TEST(SurfaceFormat, ConvertsIntegerPixelsByTheirMasks) {
    struct Case {
        const char* what;
        SurfaceFormat::SurfaceFormatType src;
        Bytes in;
        SurfaceFormat::SurfaceFormatType dst;
        Bytes expected;
    };
    // Narrowing drops low bits and widening repeats the high ones. 0x80FF8040 to R5G6B5 gives red
    // 0xFF >> 3 = 31, green 0x80 >> 2 = 32 and blue 0x40 >> 3 = 8, packed as 0xFC08 and stored
    // 0x08, 0xFC. In R3G3B2, 0x49 is 010 010 01: the three-bit 010 widens to 01001001 = 0x49, and
    // the two-bit 01 to 01010101 = 0x55. Destination bits that no channel covers end up as ones,
    // so black in R6G6B6 is 0xFFFC0000.
    const Case cases[] = {
        {"A8R8G8B8 B,G,R,A to A8B8G8R8 R,G,B,A",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         SurfaceFormat::SURFACE_A8B8G8R8,
         {0x30, 0x20, 0x10, 0x40}},
        {"A8B8G8R8 R,G,B,A to A8R8G8B8 B,G,R,A",
         SurfaceFormat::SURFACE_A8B8G8R8,
         {0x30, 0x20, 0x10, 0x40},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40}},
        {"R8G8B8 is stored B,G,R",
         SurfaceFormat::SURFACE_R8G8B8,
         {0x11, 0x22, 0x33},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x11, 0x22, 0x33, 0xFF}},
        {"B8G8R8 to R8G8B8 swaps the bytes",
         SurfaceFormat::SURFACE_B8G8R8,
         {0x01, 0x02, 0x03},
         SurfaceFormat::SURFACE_R8G8B8,
         {0x03, 0x02, 0x01}},
        {"R5G6B5 red 31 widens to 255, missing alpha opaque",
         SurfaceFormat::SURFACE_R5G6B5,
         {0x00, 0xF8},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x00, 0x00, 0xFF, 0xFF}},
        {"A8R8G8B8 0x80FF8040 to R5G6B5 drops low bits",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x40, 0x80, 0xFF, 0x80},
         SurfaceFormat::SURFACE_R5G6B5,
         {0x08, 0xFC}},
        {"X byte of X8R8G8B8 is set",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         SurfaceFormat::SURFACE_X8R8G8B8,
         {0x10, 0x20, 0x30, 0xFF}},
        {"X8B8G8R8 is stored R,G,B,X",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         SurfaceFormat::SURFACE_X8B8G8R8,
         {0x30, 0x20, 0x10, 0xFF}},
        {"L8 fills red, green and blue",
         SurfaceFormat::SURFACE_L8,
         {0x7F},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x7F, 0x7F, 0x7F, 0xFF}},
        {"A8L8",
         SurfaceFormat::SURFACE_A8L8,
         {0x40, 0x80},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x40, 0x40, 0x40, 0x80}},
        {"L8 keeps blue, written last",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         SurfaceFormat::SURFACE_L8,
         {0x10}},
        {"A8 gives white with its alpha",
         SurfaceFormat::SURFACE_A8,
         {0x80},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0xFF, 0xFF, 0xFF, 0x80}},
        {"A4R4G4B4 nibbles times 17",
         SurfaceFormat::SURFACE_A4R4G4B4,
         {0x4A, 0x8F},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0xAA, 0x44, 0xFF, 0x88}},
        {"R4G4B4A4 packs alpha lowest",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         SurfaceFormat::SURFACE_R4G4B4A4,
         {0x14, 0x32}},
        {"A4B4G4R4 packs red lowest",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x10, 0x20, 0x30, 0x40},
         SurfaceFormat::SURFACE_A4B4G4R4,
         {0x23, 0x41}},
        {"A1R5G5B5 alpha bit set",
         SurfaceFormat::SURFACE_A1R5G5B5,
         {0x00, 0x80},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x00, 0x00, 0x00, 0xFF}},
        {"A1R5G5B5 alpha bit clear",
         SurfaceFormat::SURFACE_A1R5G5B5,
         {0xFF, 0x7F},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0xFF, 0xFF, 0xFF, 0x00}},
        {"R5G5B5A1 from half alpha keeps its top bit",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0xFF, 0x00, 0x00, 0x80},
         SurfaceFormat::SURFACE_R5G5B5A1,
         {0x3F, 0x00}},
        {"R3G3B2 narrow channels replicate",
         SurfaceFormat::SURFACE_R3G3B2,
         {0x49},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x55, 0x49, 0x49, 0xFF}},
        {"R6G6B6 occupies 32 bits",
         SurfaceFormat::SURFACE_R6G6B6,
         {0x3F, 0x00, 0x00, 0x00},
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0xFF, 0x00, 0x00, 0xFF}},
        {"unused R6G6B6 bits end up set",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x00, 0x00, 0x00, 0x00},
         SurfaceFormat::SURFACE_R6G6B6,
         {0x00, 0x00, 0xFC, 0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert(c.dst, c.src, c.in), c.expected) << c.what;
}

TEST(SurfaceFormat, ConvertsWholeRowsPixelByPixel) {
    // Red, green and blue as 0xF800, 0x07E0 and 0x001F. Source pixels are two bytes and
    // destination pixels three, so the two pointers must advance by different steps.
    const Bytes in = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00};
    EXPECT_EQ(convert(SurfaceFormat::SURFACE_B8G8R8, SurfaceFormat::SURFACE_R5G6B5, in, 3),
              (Bytes{0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}));
}

TEST(SurfaceFormat, ConvertsHalfAndFloatPixels) {
    struct Case {
        const char* what;
        SurfaceFormat::SurfaceFormatType src;
        Bytes in;
        SurfaceFormat::SurfaceFormatType dst;
        Bytes expected;
    };
    // Going to integers, a float is clamped to 0..1, multiplied by 255 and truncated: 0.5 gives
    // 127.5, then 127. Going to half floats there is no such clamp, so 1e6 overflows to infinity.
    // The step between halves just above 1.0 is 1/1024, so 1 + 1/2048 is an exact tie and must go
    // up to 0x3C01. What an absent alpha becomes depends on the pair of formats: 255 in A8R8G8B8,
    // 0.0 from an integer source to floats, and 1.0 from a half source to floats.
    const Case cases[] = {
        {"1.5 saturates to 255, absent alpha opaque",
         SurfaceFormat::SURFACE_R32F,
         floatBytes({1.5f}),
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x00, 0x00, 0xFF, 0xFF}},
        {"-0.1 becomes 0",
         SurfaceFormat::SURFACE_R32F,
         floatBytes({-0.1f}),
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x00, 0x00, 0x00, 0xFF}},
        {"0.5 truncates to 127",
         SurfaceFormat::SURFACE_R32F,
         floatBytes({0.5f}),
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x00, 0x00, 0x7F, 0xFF}},
        {"halves in component order R, G, B, A",
         SurfaceFormat::SURFACE_A16B16G16R16F,
         halfBytes({0x3C00, 0x3800, 0x0000, 0x4000}),
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x00, 0x7F, 0xFF, 0xFF}},
        {"integer to float divides by 255",
         SurfaceFormat::SURFACE_A8R8G8B8,
         {0x00, 0x00, 0xFF, 0x00},
         SurfaceFormat::SURFACE_R32F,
         floatBytes({255 * 0.003921569f})},
        {"integer source lacking alpha gives alpha 0.0",
         SurfaceFormat::SURFACE_R5G6B5,
         {0x00, 0xF8},
         SurfaceFormat::SURFACE_A32B32G32R32F,
         floatBytes({255 * 0.003921569f, 0.f, 0.f, 0.f})},
        {"float to half rounds", SurfaceFormat::SURFACE_R32F, floatBytes({1.0f + 1.f / 2048.f}),
         SurfaceFormat::SURFACE_R16F, halfBytes({0x3C01})},
        {"half source keeps absent alpha at 1.0", SurfaceFormat::SURFACE_G16R16F,
         halfBytes({0x3800, 0xBC00}), SurfaceFormat::SURFACE_A32B32G32R32F,
         floatBytes({0.5f, -1.f, 0.f, 1.f})},
        {"half overflow is infinity", SurfaceFormat::SURFACE_R32F, floatBytes({1e6f}),
         SurfaceFormat::SURFACE_R16F, halfBytes({0x7C00})},
    };
    // Floats are compared as bytes here, which is why the expected value is written as the product
    // 255 * 0.003921569f and not as 1.f.
    for (const Case& c : cases)
        EXPECT_EQ(convert(c.dst, c.src, c.in), c.expected) << c.what;
}

// A8R8G8B8 palette entries, stored B, G, R, A.
const uint8_t kPalette[16][4] = {
    {0, 0, 0, 255},       {0, 0, 255, 255}, {0, 255, 0, 255},  {255, 0, 0, 255},
    {255, 255, 255, 255}, {255, 0, 0, 255}, {10, 10, 10, 255}, {12, 12, 12, 255},
};

// The source palette goes in the last pair of arguments. Index 2 is green and index 1 is red,
// stored B, G, R, A.
TEST(SurfaceFormat, PalettedSourcesReadTheirPalette) {
    const SurfaceFormat argb(SurfaceFormat::SURFACE_A8R8G8B8);
    const SurfaceFormat pal(SurfaceFormat::SURFACE_A8R8G8B8);
    uint8_t out[8];

    const uint8_t p8[] = {2, 1};
    argb.copyPixels(out, SurfaceFormat(), nullptr, SurfaceFormat(SurfaceFormat::SURFACE_P8), p8,
                    pal, kPalette, 2);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0, 255, 0, 255, 0, 0, 255, 255}));

    // Two P4 pixels per byte, the high nibble first.
    const uint8_t p4[] = {0x21};
    // 0x21 yields index 2 and then index 1, the same sequence as the P8 row, so the expected
    // output is the same.
    argb.copyPixels(out, SurfaceFormat(), nullptr, SurfaceFormat(SurfaceFormat::SURFACE_P4), p4,
                    pal, kPalette, 2);
    EXPECT_EQ(Bytes(out, out + 8), (Bytes{0, 255, 0, 255, 0, 0, 255, 255}));
}

TEST(SurfaceFormat, PalettedDestinationsTakeTheNearestEntry) {
    struct Case {
        const char* what;
        Bytes color;
        uint8_t index;
    };
    // Entries 3 and 5 hold the same colour, so the search must replace its best match only on a
    // strictly smaller distance. The tie case keeps the same rule: 11 is one away from both 10
    // (entry 6) and 12 (entry 7) in each colour channel. The near-black pixel must still find
    // entry 0, although later entries are black too, with alpha 0.
    const Case cases[] = {
        {"exact colour, not the later duplicate", {255, 0, 0, 255}, 3},
        {"nearest colour", {250, 5, 0, 255}, 3},
        {"tie goes to the earliest entry", {11, 11, 11, 255}, 6},
        {"black", {1, 0, 0, 255}, 0},
    };
    // A P8 palette has 256 entries; those after the first 16 are transparent black.
    std::vector<uint8_t> palette(256 * 4, 0);
    // kPalette has just 16 entries, 64 bytes. A search over a full P8 palette would run past its
    // end, so the entries are copied into a 256-entry buffer.
    std::memcpy(palette.data(), kPalette, sizeof kPalette);
    const SurfaceFormat p8(SurfaceFormat::SURFACE_P8);
    const SurfaceFormat pal(SurfaceFormat::SURFACE_A8R8G8B8);
    for (const Case& c : cases) {
        // No case expects 0xEE, so a copy that writes nothing fails.
        uint8_t index = 0xEE;
        p8.copyPixels(&index, pal, palette.data(), SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8),
                      c.color.data(), SurfaceFormat(), nullptr, 1);
        EXPECT_EQ(index, c.index) << c.what;
    }
}

TEST(SurfaceFormat, P4DestinationWritesTheLowNibbleFirstAndKeepsTheOther) {
    const SurfaceFormat p4(SurfaceFormat::SURFACE_P4);
    const SurfaceFormat pal(SurfaceFormat::SURFACE_A8R8G8B8);
    // Red, green and black, which match palette entries 1, 2 and 0.
    const uint8_t colors[] = {0, 0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 255};
    uint8_t out[2] = {0xFF, 0xA0};
    p4.copyPixels(out, pal, kPalette, SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8), colors,
                  SurfaceFormat(), nullptr, 3);
    // Index 1 goes to the low nibble and index 2 to the high one. This is the reverse of how P4
    // sources are read above, so a row converted to P4 does not read back in the same pixel order.
    EXPECT_EQ(out[0], 0x21);
    // The third pixel uses the low nibble of the second byte; the 0xA in the high nibble belongs
    // to no converted pixel and must survive.
    EXPECT_EQ(out[1], 0xA0);
}

TEST(SurfaceFormat, EqualFormatsCopyBytesEvenWhenPaletted) {
    const SurfaceFormat p8(SurfaceFormat::SURFACE_P8);
    const uint8_t in[] = {7, 3, 9};
    uint8_t out[3] = {};
    // The two palettes are passed with different formats on purpose: with equal pixel formats
    // neither may be consulted, and the indices must come through untouched rather than being
    // looked up and matched again.
    p8.copyPixels(out, SurfaceFormat(SurfaceFormat::SURFACE_R5G6B5), kPalette, p8, in,
                  SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8), kPalette, 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{7, 3, 9}));
}

TEST(SurfaceFormat, MemoryUsage) {
    struct Case {
        SurfaceFormat::SurfaceFormatType type;
        int w, h, bytes;
    };
    // Block formats round each side up to whole blocks: DXT1 at 9 x 5 is 3 x 2 blocks of 8 bytes,
    // 48 in all. PVRTC never goes below 2 x 2 blocks, hence 32 bytes for a single pixel; at 32 x
    // 16 the 4-bit form has 8 x 4 blocks, 256 bytes. For P4, five pixels are 20 bits, rounded up
    // to 3 bytes per row before multiplying by the height, so three rows take 9 bytes and not 8.
    const Case cases[] = {
        {SurfaceFormat::SURFACE_DXT1, 1, 1, 8},
        {SurfaceFormat::SURFACE_DXT3, 1, 1, 16},
        {SurfaceFormat::SURFACE_DXT5, 1, 1, 16},
        {SurfaceFormat::SURFACE_DXT1, 9, 5, 3 * 2 * 8},
        {SurfaceFormat::SURFACE_DXT5, 16, 1, 4 * 16},
        {SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP, 1, 1, 32},
        {SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP, 1, 1, 32},
        {SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP, 1, 1, 32},
        {SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP, 1, 1, 32},
        {SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP, 32, 16, 256},
        {SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 1, 1, 8},
        {SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 8, 4, 16},
        // Whole blocks: a 6 x 6 surface is four blocks.
        {SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 6, 6, 32},
        // Rows of whole bytes: three bytes for five 4-bit pixels.
        {SurfaceFormat::SURFACE_P4, 5, 3, 9},
        {SurfaceFormat::SURFACE_P4, 5, 1, 3},
        {SurfaceFormat::SURFACE_P4, 0, 3, 0},
        {SurfaceFormat::SURFACE_R8G8B8, 3, 2, 18},
        {SurfaceFormat::SURFACE_A32B32G32R32F, 2, 2, 64},
        {SurfaceFormat::SURFACE_D24S8, 4, 1, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SurfaceFormat(c.type).getMemoryUsage(c.w, c.h), c.bytes)
            << SurfaceFormat(c.type).toString() << " " << c.w << "x" << c.h;
}

// Sizes whose byte count does not fit an int are refused rather than wrapped.
TEST(SurfaceFormat, MemoryUsageRefusesSizesOverTheLimit) {
    struct Case {
        SurfaceFormat::SurfaceFormatType type;
        int w, h;
    };
    // Several of these would look harmless after wrapping to 32 bits: 32768 x 32769 x 4 is 2^32 +
    // 131072 and would come out as 131072, while 65536 x 65536 x 4 and 16384 x 16384 x 16 would
    // both come out as 0. The product therefore has to be checked in a wider type or before
    // multiplying. Negative sides are refused in the same way.
    const Case cases[] = {
        {SurfaceFormat::SURFACE_A8R8G8B8, 32768, 32769},
        {SurfaceFormat::SURFACE_A8R8G8B8, 65536, 65536},
        {SurfaceFormat::SURFACE_R8G8B8, 0x7FFFFFFF, 1},
        {SurfaceFormat::SURFACE_A32B32G32R32F, 16384, 16384},
        {SurfaceFormat::SURFACE_DXT5, 0x7FFFFFFF, 0x7FFFFFFF},
        {SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP, 0x7FFFFFFF, 8},
        {SurfaceFormat::SURFACE_A8, -1, 1},
        {SurfaceFormat::SURFACE_A8, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_THROW(SurfaceFormat(c.type).getMemoryUsage(c.w, c.h), gr::GraphicsException)
            << SurfaceFormat(c.type).toString() << " " << c.w << "x" << c.h;
    // The limit is inclusive: a byte count equal to the largest int is still accepted.
    EXPECT_EQ(SurfaceFormat(SurfaceFormat::SURFACE_A8).getMemoryUsage(0x7FFFFFFF, 1), 0x7FFFFFFF);
}

// Same-format rows copy every pixel, the last nibble of an odd 4-bit row too.
TEST(SurfaceFormat, SameFormatCopyKeepsTheLastNibbleOfAnOddRow) {
    const SurfaceFormat p4(SurfaceFormat::SURFACE_P4);
    // Three 4-bit pixels are 12 bits, so two bytes must be copied. Rounding down to one byte would
    // lose the third pixel, the 3 in the high nibble of 0x30.
    const uint8_t src[2] = {0x12, 0x30};
    uint8_t dst[2] = {0, 0};
    p4.copyPixels(dst, SurfaceFormat(), nullptr, p4, src, SurfaceFormat(), nullptr, 3);
    EXPECT_EQ(dst[0], 0x12);
    // The low nibble lies beyond the third pixel, so its value is left open.
    EXPECT_EQ(dst[1] & 0xF0, 0x30);
}

TEST(SurfaceFormat, DescribesItsFormats) {
    struct Case {
        SurfaceFormat::SurfaceFormatType type;
        const char* name;
        int bits;
        bool alpha;
        bool compressed;
    };
    // DXT1 reports 0 bits per pixel while PVRTC and ETC1 report their real rate, so bitsPerPixel
    // cannot be used to work out the size of any compressed surface; getMemoryUsage can. D24S8 and
    // R16F show that a format without an alpha channel reports none, whatever its width.
    const Case cases[] = {
        {SurfaceFormat::SURFACE_UNKNOWN, "UNKNOWN", 0, false, false},
        {SurfaceFormat::SURFACE_A8R8G8B8, "A8R8G8B8", 32, true, false},
        {SurfaceFormat::SURFACE_X8R8G8B8, "X8R8G8B8", 32, false, false},
        {SurfaceFormat::SURFACE_R5G5B5A1, "R5G5B5A1", 16, true, false},
        {SurfaceFormat::SURFACE_A8R3G2B3, "A8R3G2B3", 16, true, false},
        {SurfaceFormat::SURFACE_DXT1, "DXT1", 0, true, true},
        {SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP, "RGB_PVRTC_GL_2BPP", 2, false, true},
        {SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP, "RGBA_PVRTC_GL_4BPP", 4, true, true},
        {SurfaceFormat::SURFACE_ETC1_RGB_4BPP, "ETC1_RGB_4BPP", 4, false, true},
        {SurfaceFormat::SURFACE_R16F, "R16F", 16, false, false},
        {SurfaceFormat::SURFACE_D24S8, "D24S8", 32, false, false},
    };
    for (const Case& c : cases) {
        const SurfaceFormat f(c.type);
        EXPECT_STREQ(f.toString(), c.name);
        EXPECT_EQ(f.type(), c.type) << c.name;
        EXPECT_EQ(f.bitsPerPixel(), c.bits) << c.name;
        EXPECT_EQ(f.hasAlpha(), c.alpha) << c.name;
        EXPECT_EQ(f.compressed(), c.compressed) << c.name;
    }
    EXPECT_EQ(SurfaceFormat().type(), SurfaceFormat::SURFACE_UNKNOWN);
    // Valid types run below this value, and the death test further down passes 44 as the first
    // invalid one. Adding a format means changing both places.
    EXPECT_EQ(SurfaceFormat::SURFACE_LAST, 44);
    EXPECT_TRUE(SurfaceFormat(SurfaceFormat::SURFACE_P8) ==
                SurfaceFormat(SurfaceFormat::SURFACE_P8));
    EXPECT_FALSE(SurfaceFormat(SurfaceFormat::SURFACE_P8) ==
                 SurfaceFormat(SurfaceFormat::SURFACE_P4));
}

// Each source row has 4 bytes of pixels and 2 of 0xAA padding, and each destination row 8 bytes of
// pixels and 4 of padding. Source padding read as pixels would shift the second row, blue and
// white, out of place.
TEST(SurfaceFormat, RectangleConversionFollowsPitches) {
    // 2 x 2 R5G6B5 with a 6-byte source pitch into A8R8G8B8 with a 12-byte pitch.
    const uint8_t src[] = {0x00, 0xF8, 0xE0, 0x07, 0xAA, 0xAA, 0x1F, 0x00, 0xFF, 0xFF, 0xAA, 0xAA};
    uint8_t dst[24];
    // The fill makes the destination padding recognisable: those bytes must still be 0xCD
    // afterwards, so the conversion may write pixels but not the whole pitch.
    std::memset(dst, 0xCD, sizeof dst);
    SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8)
        .copyPixels(dst, 12, SurfaceFormat(), nullptr, SurfaceFormat(SurfaceFormat::SURFACE_R5G6B5),
                    src, 6, SurfaceFormat(), nullptr, 2, 2);
    const Bytes expected = {0,   0, 255, 255, 0,   255, 0,   255, 0xCD, 0xCD, 0xCD, 0xCD,
                            255, 0, 0,   255, 255, 255, 255, 255, 0xCD, 0xCD, 0xCD, 0xCD};
    EXPECT_EQ(Bytes(dst, dst + 24), expected);
}

TEST(SurfaceFormat, RectangleConversionDecodesDxtBlocks) {
    // Two DXT1 blocks side by side: solid red (all indices 0) and solid blue (all 1).
    const uint8_t blocks[] = {0x00, 0xF8, 0x1F, 0x00, 0,    0,    0,    0,
                              0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
    // Six pixels take all four columns of the red block and two of the blue one, and a height of 1
    // takes just the top row of each. The output must be cropped to that, since the array has room
    // for exactly 18 bytes.
    uint8_t dst[6 * 1 * 3];
    // The source pitch of a DXT surface counts one row of blocks, here 2 * 8 = 16 bytes. Each
    // block starts with the endpoints 0xF800 and 0x001F; index bytes of 0x55 hold four 2-bit ones,
    // which select the second endpoint.
    SurfaceFormat(SurfaceFormat::SURFACE_R8G8B8)
        .copyPixels(dst, 18, SurfaceFormat(), nullptr, SurfaceFormat(SurfaceFormat::SURFACE_DXT1),
                    blocks, 16, SurfaceFormat(), nullptr, 6, 1);
    const Bytes expected = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0};
    EXPECT_EQ(Bytes(dst, dst + sizeof dst), expected);
}

// One ETC1 block in individual mode whose pixels are all (172, 53, 255) or
// similar; the exact colours are checked with the decoder's own tests.
const uint8_t kEtcBlock[8] = {0xA5, 0x3C, 0xF0, 0x1C, 0xCC, 0xCC, 0xAA, 0xAA};

TEST(SurfaceFormat, RectangleConversionDecodesEtcIntoAnyFormat) {
    const SurfaceFormat etc(SurfaceFormat::SURFACE_ETC1_RGB_4BPP);
    uint8_t rgba[4 * 4 * 4];
    // The source pitch is 0 in both ETC1 calls. The surface is a single block high, so there is no
    // second row of blocks to step to.
    SurfaceFormat(SurfaceFormat::SURFACE_A8B8G8R8)
        .copyPixels(rgba, 16, SurfaceFormat(), nullptr, etc, kEtcBlock, 0, SurfaceFormat(), nullptr,
                    4, 4);
    // ETC1 carries no alpha, so the fourth byte must come out opaque.
    EXPECT_EQ(Bytes(rgba, rgba + 4), (Bytes{172, 53, 255, 255}));

    // A 3 x 3 target is smaller than the 4 x 4 block and has three bytes per pixel, so the decoded
    // block has to be both cropped and converted.
    uint8_t bgr[3 * 3 * 3];
    std::memset(bgr, 0, sizeof bgr);
    SurfaceFormat(SurfaceFormat::SURFACE_B8G8R8)
        .copyPixels(bgr, 9, SurfaceFormat(), nullptr, etc, kEtcBlock, 0, SurfaceFormat(), nullptr,
                    3, 3);
    // B8G8R8 is stored R, G, B. Pixel (2, 0) lies in the second sub-block.
    EXPECT_EQ(Bytes(bgr, bgr + 3), (Bytes{172, 53, 255}));
    // Pixel (2, 0) starts at byte 2 * 3 = 6.
    EXPECT_EQ(Bytes(bgr + 6, bgr + 9), (Bytes{132, 251, 47}));
}

TEST(SurfaceFormat, RectangleConversionReportsBadPvrtcSizes) {
    // 1024 bytes is more than a 12 x 8 surface at 4 bits per pixel needs, so the size itself is
    // what gets refused: 12 pixels are three blocks across, not a power of two.
    std::vector<uint8_t> data(1024);
    std::vector<uint8_t> out(12 * 8 * 4);
    EXPECT_THROW(SurfaceFormat(SurfaceFormat::SURFACE_A8B8G8R8)
                     .copyPixels(out.data(), 48, SurfaceFormat(), nullptr,
                                 SurfaceFormat(SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP),
                                 data.data(), 0, SurfaceFormat(), nullptr, 12, 8),
                 gr::GraphicsException);
}

// Each call runs in a child process that must die with a message matching the given text, so buf
// can serve as source and destination without one case affecting the next.
TEST(SurfaceFormatDeath, ProgrammingErrorsStop) {
    uint8_t buf[16] = {};
    EXPECT_DEATH(SurfaceFormat(static_cast<SurfaceFormat::SurfaceFormatType>(44)), "FORMATDESC");
    // Compressed formats can be decoded by the rectangle form, but they are no valid destination
    // for a row of pixels.
    EXPECT_DEATH(SurfaceFormat(SurfaceFormat::SURFACE_DXT1)
                     .copyPixels(buf, SurfaceFormat(), nullptr,
                                 SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8), buf,
                                 SurfaceFormat(), nullptr, 1),
                 "compressed");
    EXPECT_DEATH(SurfaceFormat(SurfaceFormat::SURFACE_A8R8G8B8)
                     .copyPixels(buf, SurfaceFormat(), nullptr, SurfaceFormat(), buf,
                                 SurfaceFormat(), nullptr, 1),
                 "SURFACE_UNKNOWN");
    // The same DXT1 source decodes into R8G8B8 above; a 4-bit paletted destination is refused even
    // though the rectangle form is used.
    EXPECT_DEATH(SurfaceFormat(SurfaceFormat::SURFACE_P4)
                     .copyPixels(buf, 1, SurfaceFormat(), nullptr,
                                 SurfaceFormat(SurfaceFormat::SURFACE_DXT1), buf, 8,
                                 SurfaceFormat(), nullptr, 1, 1),
                 "bitsPerPixel");
}

} // namespace
