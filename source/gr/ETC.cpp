/*
 * Decodes whole ETC1 surfaces to 32-bit pixels. ETCTextureDecompress walks the 8-byte blocks in
 * raster order, has each decoded into a local 4 x 4 array and copies the part inside the surface
 * to the output. A block's pixel is the base colour of its half of the block plus one signed
 * brightness offset from a table. decompressETC runs the same decoder, then swaps red and blue in
 * place.
 */
#include "gr/ETC.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gr {

namespace {

// Modifier sets by table codeword; pixel index values 0 and 1 pick +a and +b,
// 2 and 3 pick -a and -b.
const int kModifiers[8][2] = {{2, 8},   {5, 17},  {9, 29},   {13, 42},
                              {18, 60}, {24, 80}, {33, 106}, {47, 183}};

int extend4(unsigned v) {
    return static_cast<int>((v << 4) | v);
}

// Repeating the top bits at the bottom makes 31 reach 255; 16 becomes 132.
int extend5(unsigned v) {
    return static_cast<int>((v << 3) | (v >> 2));
}

int clamp255(int v) {
    return std::clamp(v, 0, 255);
}

// Base colours of both sub-blocks, 8 bits per channel.
void baseColors(const uint8_t* b, int rgb[2][3]) {
    const bool differential = (b[3] & 2) != 0;
    for (int c = 0; c < 3; ++c) {
        const unsigned byte = b[c];
        if (differential) {
            const unsigned base = byte >> 3;
            // The low three bits are a two's complement offset from -4 to 3, so 7 means -1. It is
            // added before widening, and the mask keeps the sum within five bits.
            int delta = static_cast<int>(byte & 7);
            if (delta >= 4)
                delta -= 8;
            rgb[0][c] = extend5(base);
            rgb[1][c] = extend5(static_cast<unsigned>(static_cast<int>(base) + delta) & 31u);
        } else {
            rgb[0][c] = extend4(byte >> 4);
            rgb[1][c] = extend4(byte & 15u);
        }
    }
}

void decodeBlock(const uint8_t* b, uint32_t* out, int stride, int cols, int rows) {
    int rgb[2][3];
    baseColors(b, rgb);
    // Byte 3 holds both table numbers, three bits each, above the differential and flip bits.
    const int table[2] = {b[3] >> 5, (b[3] >> 2) & 7};
    const bool flip = (b[3] & 1) != 0;
    const unsigned msb = (static_cast<unsigned>(b[4]) << 8) | b[5];
    const unsigned lsb = (static_cast<unsigned>(b[6]) << 8) | b[7];
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            // Index bits run down the columns, not along the rows: pixel x = 1, y = 2 uses bit 6
            // of both halves. The msb half gives the sign, the lsb half the size of the offset.
            const int i = x * 4 + y;
            // With flip set the halves are stacked, two rows each; otherwise they stand side by
            // side, two columns each.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const unsigned index = (((msb >> i) & 1u) << 1) | ((lsb >> i) & 1u);
            int mod = kModifiers[table[sub]][index & 1u];
            if (index & 2u)
                mod = -mod;
            const uint32_t r = static_cast<uint32_t>(clamp255(rgb[sub][0] + mod));
            const uint32_t g = static_cast<uint32_t>(clamp255(rgb[sub][1] + mod));
            const uint32_t bl = static_cast<uint32_t>(clamp255(rgb[sub][2] + mod));
            out[y * stride + x] = 0xFF000000u | (r << 16) | (g << 8) | bl;
        }
    }
}

} // namespace

int ETCTextureDecompress(const void* src, const int& w, const int& h, const void* out) {
    if (w <= 0 || h <= 0)
        return 0;
    const auto* in = static_cast<const uint8_t*>(src);
    // The caller's buffer may be byte-aligned only: decode each block into a local
    // array and copy its visible part.
    auto* dst = static_cast<uint8_t*>(const_cast<void*>(out));
    const int blocksX = (w + 3) / 4;
    const int blocksY = (h + 3) / 4;
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            uint32_t block[16];
            // Edge blocks fill just cols x rows entries of the local array; the rest stays
            // uninitialised, so the copy below must use the same limits. The input still advances
            // by a full 8 bytes.
            const int cols = std::min(4, w - bx * 4);
            const int rows = std::min(4, h - by * 4);
            decodeBlock(in, block, 4, cols, rows);
            in += 8;
            for (int y = 0; y < rows; ++y)
                std::memcpy(dst + ((by * 4 + y) * static_cast<size_t>(w) + bx * 4) * 4,
                            block + y * 4, static_cast<size_t>(cols) * 4);
        }
    }
    // Clipped blocks count in full: a 5 x 5 surface has 2 x 2 blocks and returns 32.
    return blocksX * blocksY * 8;
}

int decompressETC(const void* src, const unsigned& w, const unsigned& h, void* out) {
    // Sizes above the int range turn negative here and return 0 before the output is touched.
    const int iw = static_cast<int>(w);
    const int ih = static_cast<int>(h);
    if (iw <= 0 || ih <= 0)
        return 0;
    const int consumed = ETCTextureDecompress(src, iw, ih, out);
    // 0xFFRRGGBB lies in memory as B, G, R, A: swap to R, G, B, A.
    auto* p = static_cast<uint8_t*>(out);
    const size_t pixels = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < pixels; ++i)
        std::swap(p[4 * i], p[4 * i + 2]);
    return consumed;
}

} // namespace gr
