/*
 * Reads single pixels out of S3TC-compressed surfaces without decoding the rest. The pixel
 * functions find the 4 x 4 block that holds (x, y), build its four-colour table and pick from it
 * with the pixel's 2-bit index. DXT3 and DXT5 blocks begin with eight alpha bytes, so their colour
 * block starts at byte 8 and the picked colour's alpha is replaced. Nothing is kept between calls:
 * the table is rebuilt for each pixel.
 */
#include "gr/DXT.h"

namespace gr {

namespace {

struct Rgb {
    unsigned r, g, b;
};

// Scales with truncation: 31 and 63 reach exactly 255, while a 5-bit 16 gives 131, not the 132 of
// bit replication.
Rgb widen565(uint16_t c) {
    return {((c >> 11) & 31u) * 255 / 31, ((c >> 5) & 63u) * 255 / 63, (c & 31u) * 255 / 31};
}

unsigned pack(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void blockColors(const DXTColBlock* block, unsigned* colors, bool allowTransparent) {
    const uint16_t c0 = block->color0();
    const uint16_t c1 = block->color1();
    const Rgb a = widen565(c0);
    const Rgb b = widen565(c1);
    colors[0] = pack(255, a.r, a.g, a.b);
    colors[1] = pack(255, b.r, b.g, b.b);
    // The raw 16-bit values are compared, and equal end points count as transparent mode where
    // that is allowed. The + 1 rounds thirds to nearest: channels 10 and 0 give 7 and 3.
    if (c0 > c1 || !allowTransparent) {
        colors[2] =
            pack(255, (2 * a.r + b.r + 1) / 3, (2 * a.g + b.g + 1) / 3, (2 * a.b + b.b + 1) / 3);
        colors[3] =
            pack(255, (a.r + 2 * b.r + 1) / 3, (a.g + 2 * b.g + 1) / 3, (a.b + 2 * b.b + 1) / 3);
    } else {
        colors[2] = pack(255, (a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2);
        colors[3] = 0;
    }
}

const uint8_t* blockAt(int x, int y, const void* data, int pitch, int blockBytes) {
    return static_cast<const uint8_t*>(data) + (y / 4) * pitch + (x / 4) * blockBytes;
}

unsigned colorIndex(const DXTColBlock* block, int x, int y) {
    return (block->row[y % 4] >> (2 * (x % 4))) & 3u;
}

} // namespace

void getBlockColorsA8R8G8B8(const DXTColBlock* block, unsigned* colors) {
    blockColors(block, colors, true);
}

void getBlockColorsOpaqueA8R8G8B8(const DXTColBlock* block, unsigned* colors) {
    blockColors(block, colors, false);
}

unsigned getPixelDXT1(int x, int y, const void* data, int pitch) {
    const auto* block = reinterpret_cast<const DXTColBlock*>(blockAt(x, y, data, pitch, 8));
    unsigned colors[4];
    getBlockColorsA8R8G8B8(block, colors);
    return colors[colorIndex(block, x, y)];
}

unsigned getPixelDXT3(int x, int y, const void* data, int pitch) {
    const uint8_t* p = blockAt(x, y, data, pitch, 16);
    const auto* block = reinterpret_cast<const DXTColBlock*>(p + 8);
    unsigned colors[4];
    getBlockColorsOpaqueA8R8G8B8(block, colors);
    const unsigned alphaRow = p[2 * (y % 4)] | (p[2 * (y % 4) + 1] << 8);
    // Times 17 maps 0 to 15 exactly onto 0 to 255.
    const unsigned alpha = ((alphaRow >> (4 * (x % 4))) & 15u) * 17;
    return (colors[colorIndex(block, x, y)] & 0x00FFFFFFu) | (alpha << 24);
}

unsigned getPixelDXT5(int x, int y, const void* data, int pitch) {
    const uint8_t* p = blockAt(x, y, data, pitch, 16);
    const auto* block = reinterpret_cast<const DXTColBlock*>(p + 8);
    unsigned colors[4];
    getBlockColorsOpaqueA8R8G8B8(block, colors);

    const unsigned a0 = p[0];
    const unsigned a1 = p[1];
    unsigned alphas[8] = {a0, a1};
    if (a0 > a1) {
        // Steps run from a0 towards a1, k = 6 filling alphas[2] and k = 1 alphas[7]. With a0 = 70
        // and a1 = 0, alphas[2] is 423 / 7 = 60.
        for (unsigned k = 6; k >= 1; --k)
            alphas[8 - k] = (k * a0 + (7 - k) * a1 + 3) / 7;
    } else {
        for (unsigned k = 4; k >= 1; --k)
            alphas[6 - k] = (k * a0 + (5 - k) * a1 + 2) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    // The 3-bit codes cross byte boundaries, so the six bytes are joined lowest first. 64 bits are
    // needed: the last pixel shifts by 45.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(p[2 + i]) << (8 * i);
    const int pixel = (y % 4) * 4 + (x % 4);
    const unsigned alpha = alphas[(bits >> (3 * pixel)) & 7u];
    return (colors[colorIndex(block, x, y)] & 0x00FFFFFFu) | (alpha << 24);
}

} // namespace gr
