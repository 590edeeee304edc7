#pragma once

#include <cstdint>

namespace gr {

/// One 64-bit PVRTC block: modulation data first, colour data second, each a
/// little-endian 32-bit word.
struct PVRTCWord {
    uint32_t modulationData;
    uint32_t colorData;
};

/// A colour of the block's low-resolution images: 5 bits of red, green and blue,
/// 4 bits of alpha (or 8 bits each after upscaling).
struct Pixel32 {
    uint8_t red, green, blue, alpha;
};

/// Working colour of the interpolation.
struct Pixel128S {
    int32_t red, green, blue, alpha;
};

/// The modulation weights and modes of a 2 x 2 neighbourhood of blocks, [y][x].
using PVRTCModulation = int[8][16];

/// Decodes a w x h PVRTC surface (do2bitMode 1: 2 bits per pixel, blocks of 8 x 4;
/// 0: 4 bits per pixel, blocks of 4 x 4) into w x h pixels of the bytes red, green,
/// blue, alpha. Surfaces smaller than 16 x 8 (2-bit) or 8 x 8 (4-bit) are decoded
/// padded and cropped. The padded size must be a power-of-two number of blocks
/// each way, else gr::GraphicsException. Returns the compressed bytes read.
int decompressPVRTC(const void* src, int do2bitMode, int w, int h, unsigned char* out);

/// Index of block (xPos, yPos) in twiddled order: the bits of y and x interleaved
/// (y in the even bits) up to the smaller dimension, the rest of the larger
/// coordinate above them. Sizes must be powers of two and positions inside.
unsigned TwiddleUV(unsigned xSize, unsigned ySize, unsigned xPos, unsigned yPos);

/// Colour A (bits 1-15) and colour B (bits 16-31) of a block's colour data.
Pixel32 getColourA(uint32_t colorData);
Pixel32 getColourB(uint32_t colorData);

/// Stores the modulation of one block at (offsetX, offsetY) of the neighbourhood
/// arrays: raw 2-bit values and the block's mode (2-bit format: 0 direct,
/// 1 averaged, 2 horizontal, 3 vertical; 4-bit format: 0 normal, 1 punch-through).
void unpackModulations(const PVRTCWord& word, int offsetX, int offsetY, PVRTCModulation& values,
                       PVRTCModulation& modes, int bpp);

/// The weight of colour B (0 to 8) at (xPos, yPos) of the neighbourhood.
int getModulationValues(const PVRTCModulation& values, const PVRTCModulation& modes, unsigned xPos,
                        unsigned yPos, int bpp);

/// Bilinear upscaling of the four block colours P (top left), Q (top right),
/// R (bottom left) and S (bottom right) over the block-sized area between their
/// centres, into 8-bit channels.
void interpolateColours(const Pixel32& P, const Pixel32& Q, const Pixel32& R, const Pixel32& S,
                        Pixel128S* pixels, int bpp);

} // namespace gr
