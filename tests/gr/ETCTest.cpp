#include "gr/ETC.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

// Individual mode, not flipped: base colours (0xA, 0x3, 0xF) -> (170, 51, 255) on
// the left half and (0x5, 0xC, 0x0) -> (85, 204, 0) on the right, tables 0 (2, 8)
// and 7 (47, 183). Pixel index values run 0, 1, 2, 3 down each column, so row y
// takes +a, +b, -a, -b; sums are clamped to 0..255.
const uint8_t kIndividual[8] = {0xA5, 0x3C, 0xF0, 0x1C, 0xCC, 0xCC, 0xAA, 0xAA};
const Rgb kIndividualColors[4][4] = {
    {{172, 53, 255}, {172, 53, 255}, {132, 251, 47}, {132, 251, 47}},
    {{178, 59, 255}, {178, 59, 255}, {255, 255, 183}, {255, 255, 183}},
    {{168, 49, 253}, {168, 49, 253}, {38, 157, 0}, {38, 157, 0}},
    {{162, 43, 247}, {162, 43, 247}, {0, 21, 0}, {0, 21, 0}},
};

// Differential mode, flipped: base (20, 8, 31) -> (165, 66, 255) on the top half,
// deltas (-3, +3, 0) give (17, 11, 31) -> (140, 90, 255) on the bottom; tables 2
// (9, 29) and 5 (24, 80). Pixel index values run 0, 1, 2, 3 across each row.
const uint8_t kDifferential[8] = {0xA5, 0x43, 0xF8, 0x57, 0xFF, 0x00, 0xF0, 0xF0};
const Rgb kDifferentialColors[4][4] = {
    {{174, 75, 255}, {194, 95, 255}, {156, 57, 246}, {136, 37, 226}},
    {{174, 75, 255}, {194, 95, 255}, {156, 57, 246}, {136, 37, 226}},
    {{164, 114, 255}, {220, 170, 255}, {116, 66, 231}, {60, 10, 175}},
    {{164, 114, 255}, {220, 170, 255}, {116, 66, 231}, {60, 10, 175}},
};

std::vector<uint8_t> decode(const std::vector<uint8_t>& blocks, unsigned w, unsigned h,
                            int* consumed = nullptr) {
    // A guard band after the w x h pixels catches writes past the output.
    const size_t size = static_cast<size_t>(w) * h * 4;
    std::vector<uint8_t> out(size + 64, 0xCD);
    const int n = gr::decompressETC(blocks.data(), w, h, out.data());
    if (consumed)
        *consumed = n;
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + static_cast<long>(size), out.end()),
              std::vector<uint8_t>(64, 0xCD))
        << "written past " << w << "x" << h;
    out.resize(size);
    return out;
}

Rgb pixel(const std::vector<uint8_t>& out, unsigned w, unsigned x, unsigned y) {
    const uint8_t* p = &out[(y * w + x) * 4];
    return {p[0], p[1], p[2]};
}

TEST(ETC, DecodesBothModesToTheDefinedColours) {
    struct Case {
        const char* mode;
        const uint8_t* block;
        const Rgb (*colors)[4];
    };
    const Case cases[] = {{"individual", kIndividual, kIndividualColors},
                          {"differential, flipped", kDifferential, kDifferentialColors}};
    for (const Case& c : cases) {
        int consumed = 0;
        const auto out = decode(std::vector<uint8_t>(c.block, c.block + 8), 4, 4, &consumed);
        EXPECT_EQ(consumed, 8) << c.mode;
        for (unsigned y = 0; y < 4; ++y) {
            for (unsigned x = 0; x < 4; ++x) {
                EXPECT_EQ(pixel(out, 4, x, y), c.colors[y][x]) << c.mode << " " << x << "," << y;
                EXPECT_EQ(out[(y * 4 + x) * 4 + 3], 255) << c.mode;
            }
        }
    }
}

TEST(ETC, RawDecoderWritesOpaqueXrgbValues) {
    uint32_t out[16] = {};
    EXPECT_EQ(gr::ETCTextureDecompress(kIndividual, 4, 4, out), 8);
    EXPECT_EQ(out[0], 0xFFAC35FFu);
    EXPECT_EQ(out[15], 0xFF001500u);
}

TEST(ETC, BlocksFollowInRasterOrder) {
    // An 8 x 8 surface: blocks 0 and 3 individual, 1 and 2 differential.
    std::vector<uint8_t> blocks;
    for (const uint8_t* b : {kIndividual, kDifferential, kDifferential, kIndividual})
        blocks.insert(blocks.end(), b, b + 8);
    int consumed = 0;
    const auto out = decode(blocks, 8, 8, &consumed);
    EXPECT_EQ(consumed, 32);
    EXPECT_EQ(pixel(out, 8, 0, 0), kIndividualColors[0][0]);
    EXPECT_EQ(pixel(out, 8, 5, 2), kDifferentialColors[2][1]);
    EXPECT_EQ(pixel(out, 8, 3, 7), kDifferentialColors[3][3]);
    EXPECT_EQ(pixel(out, 8, 6, 5), kIndividualColors[1][2]);
}

TEST(ETC, SizesBelowOneBlockTakeItsTopLeftCorner) {
    const std::vector<uint8_t> block(kIndividual, kIndividual + 8);
    const auto one = decode(block, 1, 1);
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(pixel(one, 1, 0, 0), kIndividualColors[0][0]);

    const auto strip = decode(block, 3, 2);
    ASSERT_EQ(strip.size(), 24u);
    EXPECT_EQ(pixel(strip, 3, 2, 1), kIndividualColors[1][2]);
}

TEST(ETC, EdgeBlocksAreClippedToTheSurface) {
    // 6 x 5 pixels need 2 x 2 blocks; only the visible part of the right and
    // bottom blocks is written, and nothing past the w x h output (the sanitizer
    // build checks the exact-size buffer).
    std::vector<uint8_t> blocks;
    for (const uint8_t* b : {kIndividual, kDifferential, kDifferential, kIndividual})
        blocks.insert(blocks.end(), b, b + 8);
    int consumed = 0;
    const auto out = decode(blocks, 6, 5, &consumed);
    EXPECT_EQ(consumed, 32);
    EXPECT_EQ(out.size(), 6u * 5 * 4);
    EXPECT_EQ(pixel(out, 6, 5, 0), kDifferentialColors[0][1]);
    EXPECT_EQ(pixel(out, 6, 0, 4), kDifferentialColors[0][0]);
    EXPECT_EQ(pixel(out, 6, 5, 4), kIndividualColors[0][1]);
    EXPECT_EQ(pixel(out, 6, 3, 3), kIndividualColors[3][3]);
}

} // namespace
