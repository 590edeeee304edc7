/*
 * Checks the decoding of DXT1, DXT3 and DXT5 blocks to 32-bit colours with alpha in the top byte.
 * Some tests look at the four-entry palette that getBlockColorsA8R8G8B8 derives from a block's two
 * end points; the others go through the per-pixel functions, which find the block, read the
 * pixel's index and look up its colour and alpha. The blocks are written out byte by byte, so the
 * expected values follow from the bit layout.
 */
#include "gr/DXT.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// End points are stored low byte first, so 0xF800 becomes 0x00, 0xF8. The same index byte is used
// for the four rows; the default 0 selects the first end point for each pixel.
gr::DXTColBlock colorBlock(uint16_t c0, uint16_t c1, uint8_t rows = 0) {
    return {{static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8)},
            {static_cast<uint8_t>(c1), static_cast<uint8_t>(c1 >> 8)},
            {rows, rows, rows, rows}};
}

// The first end point is numerically larger, which selects four-colour mode. Entry 2 lies a third
// of the way to the second end point: red is 2 * 255 / 3 = 170 (0xAA) and blue 255 / 3 = 85
// (0x55). Entry 3 mirrors it.
TEST(DXT, BlockColorsInterpolateThirdsWithRounding) {
    const gr::DXTColBlock block = colorBlock(0xF800, 0x001F);
    unsigned colors[4];
    gr::getBlockColorsA8R8G8B8(&block, colors);
    EXPECT_EQ(colors[0], 0xFFFF0000u);
    EXPECT_EQ(colors[1], 0xFF0000FFu);
    EXPECT_EQ(colors[2], 0xFFAA0055u);
    EXPECT_EQ(colors[3], 0xFF5500AAu);
}

// The division separates this widening from bit replication, which would turn the five-bit value
// 16 into 132 instead of 131.
TEST(DXT, EndPointsWidenByIntegerDivision) {
    struct Case {
        uint16_t c0, c1;
        unsigned color0, color1;
    };
    const Case cases[] = {
        // 16/31*255 = 131.6 -> 131; 32/63*255 = 129.5 -> 129; 1/31*255 = 8.2 -> 8.
        {0x8401, 0x0000, 0xFF838108u, 0xFF000000u},
        {0xFFFF, 0x0821, 0xFFFFFFFFu, 0xFF080408u},
    };
    for (const Case& c : cases) {
        const gr::DXTColBlock block = colorBlock(c.c0, c.c1);
        unsigned colors[4];
        gr::getBlockColorsA8R8G8B8(&block, colors);
        EXPECT_EQ(colors[0], c.color0) << std::hex << c.c0;
        EXPECT_EQ(colors[1], c.color1) << std::hex << c.c1;
    }
}

// A first end point that is not larger than the second selects three-colour mode: entry 2 is the
// average and entry 3 is zero in all channels, alpha included.
TEST(DXT, Dxt1ThreeColourModeHalvesAndMakesIndex3Transparent) {
    struct Case {
        uint16_t c0, c1;
        unsigned color2;
    };
    const Case cases[] = {
        {0x001F, 0xF800, 0xFF7F007Fu}, // (255 + 0) / 2 rounds down
        {0x1234, 0x1234, 0xFF1044A4u}, // equal end points: R 2, G 17, B 20
    };
    for (const Case& c : cases) {
        const gr::DXTColBlock block = colorBlock(c.c0, c.c1);
        unsigned colors[4];
        gr::getBlockColorsA8R8G8B8(&block, colors);
        EXPECT_EQ(colors[2], c.color2) << std::hex << c.c0;
        EXPECT_EQ(colors[3], 0u) << std::hex << c.c0;
    }
}

TEST(DXT, Dxt3AndDxt5ColourBlocksAlwaysUseFourColours) {
    // Equal end points 0x1234 (R 2, G 17, B 20 -> 16, 68, 164), every index 3.
    uint8_t block[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                         0x34, 0x12, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(gr::getPixelDXT3(0, 0, block, 16), 0xFF1044A4u);
    // DXT5 end points 255, 255: index 7 of the eight-value ramp is still 255.
    EXPECT_EQ(gr::getPixelDXT5(3, 3, block, 16), 0xFF1044A4u);

    // The same colour bytes as above read as DXT1, where equal end points do mean three-colour
    // mode and index 3 is transparent.
    const uint8_t dxt1[8] = {0x34, 0x12, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(gr::getPixelDXT1(0, 0, dxt1, 8), 0u);
}

TEST(DXT, Dxt1PixelsPickTheirIndexByRowAndColumn) {
    // Row y holds index y in every column, except row 3: indices 0, 1, 2, 3.
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xE4};
    const unsigned red = 0xFFFF0000u, blue = 0xFF0000FFu, c2 = 0xFFAA0055u, c3 = 0xFF5500AAu;
    const unsigned expected[4][4] = {
        {red, red, red, red}, {blue, blue, blue, blue}, {c2, c2, c2, c2}, {red, blue, c2, c3}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(gr::getPixelDXT1(x, y, block, 8), expected[y][x]) << x << "," << y;
}

// Times 17 maps the nibble range 0 to 15 exactly onto 0 to 255. The colour half has a white first
// end point and zero indices, so only the alpha varies.
TEST(DXT, Dxt3AlphaIsTheNibbleTimes17) {
    // Alpha rows: 0x3210 (nibbles 0, 1, 2, 3 left to right), then 0xF000.
    uint8_t block[16] = {0x10, 0x32, 0x00, 0xF0, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0};
    const unsigned expectedAlpha[2][4] = {{0, 17, 34, 51}, {0, 0, 0, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(gr::getPixelDXT3(x, y, block, 16), (expectedAlpha[y][x] << 24) | 0xFFFFFFu)
                << x << "," << y;
}

// If the first end point is larger, six values are interpolated in sevenths and rounded: index 2
// of 255, 0 is 6 * 255 / 7 = 218.6, giving 219. Otherwise four values are interpolated in fifths,
// and indices 6 and 7 are fixed at 0 and 255.
TEST(DXT, Dxt5AlphaRamps) {
    struct Case {
        uint8_t a0, a1;
        unsigned alphas[8];
    };
    const Case cases[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
        {100, 100, {100, 100, 100, 100, 100, 100, 0, 255}},
    };
    for (const Case& c : cases) {
        // Pixel i of the first two rows takes alpha index i % 8: the 24 bits of
        // the first group hold indices 0..7 in order.
        uint32_t group = 0;
        // Places index i at bit 3 * i, which gives 0xFAC688. Its bytes are stored lowest first
        // after the two end points.
        for (unsigned i = 0; i < 8; ++i)
            group |= i << (3 * i);
        uint8_t block[16] = {c.a0,
                             c.a1,
                             static_cast<uint8_t>(group),
                             static_cast<uint8_t>(group >> 8),
                             static_cast<uint8_t>(group >> 16),
                             0,
                             0,
                             0,
                             0xFF,
                             0xFF,
                             0xFF,
                             0xFF,
                             0,
                             0,
                             0,
                             0};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(gr::getPixelDXT5(i % 4, i / 4, block, 16) >> 24, c.alphas[i])
                << int(c.a0) << "/" << int(c.a1) << " index " << i;
        // The second group starts at row 2.
        EXPECT_EQ(gr::getPixelDXT5(0, 2, block, 16) >> 24, c.a0);
    }
}

// The pitch counts bytes per row of blocks, here two blocks of 8. Pixel (5, 6) lies in block (1,
// 1), at byte 16 + 8 = 24. Pixel (3, 6) falls into the zeroed block at byte 16, whose index 0 is
// opaque black.
TEST(DXT, PixelsAddressBlocksThroughThePitch) {
    // A 2 x 2 grid of DXT1 blocks, pitch 16: the block at (1, 1) is solid blue.
    uint8_t surface[32] = {};
    const uint8_t blue[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        surface[24 + i] = blue[i];
    EXPECT_EQ(gr::getPixelDXT1(5, 6, surface, 16), 0xFF0000FFu);
    EXPECT_EQ(gr::getPixelDXT1(3, 6, surface, 16), 0xFF000000u);
}

} // namespace
