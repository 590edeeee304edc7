#pragma once

#include <cstdint>

namespace gr {

/// The 8-byte colour block of S3TC: two little-endian R5G6B5 end points, then one
/// byte of 2-bit indices per row, the lowest bits for the leftmost pixel.
struct DXTColBlock {
    uint8_t col0[2];
    uint8_t col1[2];
    uint8_t row[4];

    uint16_t color0() const { return static_cast<uint16_t>(col0[0] | (col0[1] << 8)); }
    uint16_t color1() const { return static_cast<uint16_t>(col1[0] | (col1[1] << 8)); }
};

/// The four colours of a DXT1 block as A8R8G8B8. When the first end point is not
/// greater than the second, colour 2 is their half and colour 3 transparent black.
void getBlockColorsA8R8G8B8(const DXTColBlock* block, unsigned* colors);

/// The four colours of the colour block of a DXT3 or DXT5 block, which always
/// interpolates two thirds, all opaque.
void getBlockColorsOpaqueA8R8G8B8(const DXTColBlock* block, unsigned* colors);

/// Pixel (x, y) of a surface of 8-byte DXT1 blocks, pitch bytes per row of blocks,
/// as A8R8G8B8.
unsigned getPixelDXT1(int x, int y, const void* data, int pitch);

/// Pixel (x, y) of a surface of 16-byte DXT3 blocks (explicit 4-bit alpha).
unsigned getPixelDXT3(int x, int y, const void* data, int pitch);

/// Pixel (x, y) of a surface of 16-byte DXT5 blocks (interpolated alpha).
unsigned getPixelDXT5(int x, int y, const void* data, int pitch);

} // namespace gr
