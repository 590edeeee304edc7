#include "gr/PVRTC.h"

#include "gr/GraphicsException.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Rgba = std::array<int, 4>;

struct Block {
    uint32_t modulation;
    uint32_t color;
};

// Blocks listed in raster order, stored in twiddled order, words little-endian.
std::vector<uint8_t> surface(const std::vector<Block>& raster, unsigned blocksX, unsigned blocksY) {
    std::vector<uint8_t> data(raster.size() * 8);
    for (unsigned y = 0; y < blocksY; ++y) {
        for (unsigned x = 0; x < blocksX; ++x) {
            const Block& b = raster[y * blocksX + x];
            uint8_t* p = &data[8 * gr::TwiddleUV(blocksX, blocksY, x, y)];
            for (int i = 0; i < 4; ++i) {
                p[i] = static_cast<uint8_t>(b.modulation >> (8 * i));
                p[4 + i] = static_cast<uint8_t>(b.color >> (8 * i));
            }
        }
    }
    return data;
}

std::vector<uint8_t> decode(const std::vector<uint8_t>& data, bool twoBit, int w, int h,
                            int* consumed = nullptr) {
    // A guard band after the w x h pixels catches writes past the output.
    const size_t size = static_cast<size_t>(w) * h * 4;
    std::vector<uint8_t> out(size + 64, 0xCD);
    const int n = gr::decompressPVRTC(data.data(), twoBit ? 1 : 0, w, h, out.data());
    if (consumed)
        *consumed = n;
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + static_cast<long>(size), out.end()),
              std::vector<uint8_t>(64, 0xCD))
        << "written past " << w << "x" << h;
    out.resize(size);
    return out;
}

Rgba pixel(const std::vector<uint8_t>& out, int w, int x, int y) {
    const uint8_t* p = &out[static_cast<size_t>(y * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Colour A opaque red (R5 31, G5 0, B4 0 -> 255, 0, 0), colour B opaque blue
// (B5 31 -> 0, 0, 255). A pixel with colour-B weight w of 8 is
// (255 * (8 - w) / 8, 0, 255 * w / 8), truncated.
const uint32_t kRedBlue = 0x801F0000u | 0xFC00u;
const Rgba kWeight[9] = {{255, 0, 0, 255},  {223, 0, 31, 255},  {191, 0, 63, 255},
                         {159, 0, 95, 255}, {127, 0, 127, 255}, {95, 0, 159, 255},
                         {63, 0, 191, 255}, {31, 0, 223, 255},  {0, 0, 255, 255}};

TEST(PVRTC, TwiddledBlockOrder) {
    struct Case {
        unsigned xSize, ySize, x, y, index;
    };
    const Case cases[] = {{4, 4, 1, 0, 2},  {4, 4, 0, 1, 1},  {4, 4, 3, 3, 15},
                          {8, 2, 5, 1, 11}, {2, 8, 1, 5, 11}, {1, 1, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(gr::TwiddleUV(c.xSize, c.ySize, c.x, c.y), c.index)
            << c.xSize << "x" << c.ySize << " (" << c.x << "," << c.y << ")";
}

TEST(PVRTC, FourBitModulationWeights) {
    // Every block alike: modulation value x in column x (0, 3, 5, 8 eighths of B).
    const auto data = surface(std::vector<Block>(4, {0xE4E4E4E4u, kRedBlue}), 2, 2);
    int consumed = 0;
    const auto out = decode(data, false, 8, 8, &consumed);
    EXPECT_EQ(consumed, 32);
    const int weights[4] = {0, 3, 5, 8};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(out, 8, x, y), kWeight[weights[x % 4]]) << x << "," << y;
}

TEST(PVRTC, FourBitPunchThroughAndTranslucentColours) {
    // Colour A translucent: alpha 7 -> 14 -> 238, R4 15 -> 255, G4 8 -> 17 -> 140,
    // B3 4 -> 18 -> 148. Colour B translucent: alpha 3 -> 6 -> 102, R4 0, G4 15 -> 255,
    // B4 3 -> 6 -> 49. Mode bit set: values 0, 1, 2, 3 are A, half, half with
    // alpha 0, B.
    const uint32_t color = 0x30F30000u | 0x7F88u | 1u;
    const auto data = surface(std::vector<Block>(4, {0xE4E4E4E4u, color}), 2, 2);
    const auto out = decode(data, false, 8, 8);
    const Rgba expected[4] = {
        {255, 140, 148, 238}, {127, 197, 98, 170}, {127, 197, 98, 0}, {0, 255, 49, 102}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel(out, 8, x, y), expected[x % 4]) << x << "," << y;
}

TEST(PVRTC, ColoursInterpolateBilinearlyAndWrap) {
    // Colour A only (modulation 0), red R5 of the four blocks: (0,0) 0, (1,0) 16,
    // (0,1) 8, (1,1) 24. A block's colour sits at its centre pixel (2, 2) and
    // (6, 2), ...; in between the 5-bit red is the bilinear mix, widened by bit
    // replication: v * 8 + v / 4 on the exact sixteenths.
    auto red = [](uint32_t r) { return Block{0, 0x80000000u | 0x8000u | (r << 10)}; };
    const auto data = surface({red(0), red(16), red(8), red(24)}, 2, 2);
    const auto out = decode(data, false, 8, 8);
    struct Case {
        int x, y, red;
    };
    const Case cases[] = {
        {2, 2, 0},   // block (0,0) centre
        {6, 2, 132}, // block (1,0) centre: 16 -> 132
        {2, 6, 66},  // block (0,1) centre: 8 -> 66
        {6, 6, 198}, // block (1,1) centre: 24 -> 198
        {4, 2, 66},  // half way between 0 and 16: 8
        {0, 2, 66},  // half way between block (1,0), wrapped, and (0,0)
        {3, 2, 33},  // a quarter: 4 -> 33
        {4, 4, 99},  // centre of all four: 12 -> 99
        {7, 7, 148}, // 9/16 of 24, 3/16 of 8 and of 16, wrapped: 18 -> 148
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel(out, 8, c.x, c.y), (Rgba{c.red, 0, 0, 255})) << c.x << "," << c.y;
}

TEST(PVRTC, TwoBitDirectModulation) {
    // One bit per pixel, rows of eight: the left four pixels take colour B.
    const auto data = surface(std::vector<Block>(4, {0x0F0F0F0Fu, kRedBlue}), 2, 2);
    int consumed = 0;
    const auto out = decode(data, true, 16, 8, &consumed);
    EXPECT_EQ(consumed, 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixel(out, 16, x, y), kWeight[x % 8 < 4 ? 8 : 0]) << x << "," << y;
}

TEST(PVRTC, TwoBitInterpolatedModulation) {
    // Mode bit set; 2-bit values (0, 3, 5, 8 eighths) on the pixels where x + y is
    // even, all of them 2 (5 eighths) in the data. The low bit of the first value
    // chooses the averaged mode (0) or a one-way mode (1); in a one-way mode the
    // low bit of value 10, at pixel (4, 2), chooses vertical (1) or horizontal.
    // Both flag bits are replaced by their value's high bit, so those values read
    // 3 (8 eighths). The other pixels average their neighbours, rounded.
    struct Case {
        const char* mode;
        uint32_t modulation;
        int x, y, weight;
    };
    const Case cases[] = {
        {"averaged", 0xAAAAAAAAu, 0, 0, 8},   // flag value promoted to 3
        {"averaged", 0xAAAAAAAAu, 2, 0, 5},   // stored
        {"averaged", 0xAAAAAAAAu, 4, 2, 5},   // stored, not a flag in this mode
        {"averaged", 0xAAAAAAAAu, 1, 0, 6},   // (8 + 5 + 5 + 5 + 2) / 4
        {"averaged", 0xAAAAAAAAu, 7, 0, 6},   // right neighbour from the next block
        {"averaged", 0xAAAAAAAAu, 0, 1, 6},   // top neighbour is (0, 0)
        {"averaged", 0xAAAAAAAAu, 3, 0, 5},   // (5 * 4 + 2) / 4
        {"horizontal", 0xAAAAAAABu, 4, 2, 8}, // second flag value promoted
        {"horizontal", 0xAAAAAAABu, 1, 0, 7}, // (8 + 5 + 1) / 2
        {"horizontal", 0xAAAAAAABu, 3, 2, 7}, // (5 + 8 + 1) / 2
        {"horizontal", 0xAAAAAAABu, 4, 1, 5}, // left and right are 5
        {"vertical", 0xAABAAAABu, 4, 2, 8},
        {"vertical", 0xAABAAAABu, 4, 1, 7}, // (5 + 8 + 1) / 2 from above and below
        {"vertical", 0xAABAAAABu, 1, 0, 5}, // above: (1, 3) of the block above
    };
    for (const Case& c : cases) {
        const auto data = surface(std::vector<Block>(4, {c.modulation, kRedBlue | 1u}), 2, 2);
        const auto out = decode(data, true, 16, 8);
        EXPECT_EQ(pixel(out, 16, c.x, c.y), kWeight[c.weight])
            << c.mode << " " << c.x << "," << c.y;
        EXPECT_EQ(pixel(out, 16, c.x + 8, c.y + 4), kWeight[c.weight])
            << c.mode << " same pixel of block (1,1)";
    }
}

TEST(PVRTC, SmallSurfacesDecodePaddedAndCropped) {
    const auto data = surface(std::vector<Block>(4, {0xE4E4E4E4u, kRedBlue}), 2, 2);
    int consumed = 0;
    const auto small = decode(data, false, 2, 2, &consumed);
    EXPECT_EQ(consumed, 32);
    ASSERT_EQ(small.size(), 16u);
    EXPECT_EQ(pixel(small, 2, 0, 1), kWeight[0]);
    EXPECT_EQ(pixel(small, 2, 1, 1), kWeight[3]);

    const auto strip = decode(data, true, 16, 1, &consumed);
    EXPECT_EQ(consumed, 32);
    ASSERT_EQ(strip.size(), 64u);
}

TEST(PVRTC, LargerSurfacesReadAllTheirBlocks) {
    std::vector<uint8_t> data(32 * 16 / 2, 0);
    int consumed = 0;
    decode(data, false, 32, 16, &consumed);
    EXPECT_EQ(consumed, 256);
    decode(std::vector<uint8_t>(64 * 8 / 4), true, 64, 8, &consumed);
    EXPECT_EQ(consumed, 128);
}

TEST(PVRTC, SizesOffThePowerOfTwoGridAreReported) {
    struct Case {
        bool twoBit;
        int w, h;
    };
    const Case cases[] = {{false, 12, 8}, {false, 8, 24}, {false, 10, 8},
                          {true, 24, 8},  {true, 16, 12}, {true, 20, 8}};
    const std::vector<uint8_t> data(4096);
    for (const Case& c : cases) {
        std::vector<uint8_t> out(static_cast<size_t>(c.w) * c.h * 4);
        EXPECT_THROW(gr::decompressPVRTC(data.data(), c.twoBit, c.w, c.h, out.data()),
                     gr::GraphicsException)
            << c.w << "x" << c.h;
    }
}

TEST(PVRTCDeath, TwiddleChecksItsArguments) {
    EXPECT_DEATH(gr::TwiddleUV(4, 4, 4, 0), "XPos < XSize");
    EXPECT_DEATH(gr::TwiddleUV(3, 4, 0, 0), "isPowerOf2");
}

} // namespace
