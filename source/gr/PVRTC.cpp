/*
 * Decodes PVRTC surfaces into bytes of red, green, blue and alpha. decompressPVRTC checks and pads
 * the size, then decode walks over groups of 2 x 2 neighbouring blocks. For each group it locates
 * the blocks with TwiddleUV, unpacks their modulation, upscales their A and B colours with
 * interpolateColours and mixes the two by the weight from getModulationValues. Nothing is kept
 * between calls: the scratch arrays live in decode, and a group's modulation must be unpacked
 * before its weights are read.
 */
#include "gr/PVRTC.h"

#include "gr/GraphicsException.h"
#include "lang/Assert.h"
#include "lang/throwError.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gr {

namespace {

const int kWeights[4] = {0, 3, 5, 8};
// Values 1 and 2 both give an even mix; decode tells them apart by also clearing the alpha for 2.
const int kPunchThroughWeights[4] = {0, 4, 4, 8};

bool isPowerOf2(unsigned v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// The C++ remainder takes the sign of the dividend, hence the second step: wrap(-1, 4) goes from
// -1 to 3.
int wrap(int v, int size) {
    return ((v % size) + size) % size;
}

// Built byte by byte, so the result depends on neither host byte order nor alignment. The top byte
// is cast before its shift because shifting it as an int could reach the sign bit.
PVRTCWord readWord(const uint8_t* data, unsigned index) {
    const uint8_t* p = data + 8 * static_cast<size_t>(index);
    PVRTCWord word;
    word.modulationData = static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) |
                          (static_cast<uint32_t>(p[3]) << 24);
    word.colorData = static_cast<uint32_t>(p[4] | (p[5] << 8) | (p[6] << 16)) |
                     (static_cast<uint32_t>(p[7]) << 24);
    return word;
}

void decode(const uint8_t* src, bool twoBit, int width, int height, uint8_t* out) {
    const int wordW = twoBit ? 8 : 4;
    const int wordH = 4;
    const int numX = width / wordW;
    const int numY = height / wordH;
    const int bpp = twoBit ? 2 : 4;

    PVRTCModulation values;
    PVRTCModulation modes;
    Pixel128S upA[32];
    Pixel128S upB[32];
    // Each step fills the block-sized area between the centres of four blocks, so the areas lie
    // half a block off the block grid. Starting at -1 covers the left and top edges, whose
    // neighbours wrap round to the opposite side, and each pixel is written once.
    for (int wy = -1; wy < numY - 1; ++wy) {
        for (int wx = -1; wx < numX - 1; ++wx) {
            const unsigned x0 = static_cast<unsigned>(wrap(wx, numX));
            const unsigned x1 = static_cast<unsigned>(wrap(wx + 1, numX));
            const unsigned y0 = static_cast<unsigned>(wrap(wy, numY));
            const unsigned y1 = static_cast<unsigned>(wrap(wy + 1, numY));
            const unsigned nx = static_cast<unsigned>(numX);
            const unsigned ny = static_cast<unsigned>(numY);
            const PVRTCWord p = readWord(src, TwiddleUV(nx, ny, x0, y0));
            const PVRTCWord q = readWord(src, TwiddleUV(nx, ny, x1, y0));
            const PVRTCWord r = readWord(src, TwiddleUV(nx, ny, x0, y1));
            const PVRTCWord s = readWord(src, TwiddleUV(nx, ny, x1, y1));

            unpackModulations(p, 0, 0, values, modes, bpp);
            unpackModulations(q, wordW, 0, values, modes, bpp);
            unpackModulations(r, 0, wordH, values, modes, bpp);
            unpackModulations(s, wordW, wordH, values, modes, bpp);

            interpolateColours(getColourA(p.colorData), getColourA(q.colorData),
                               getColourA(r.colorData), getColourA(s.colorData), upA, bpp);
            interpolateColours(getColourB(p.colorData), getColourB(q.colorData),
                               getColourB(r.colorData), getColourB(s.colorData), upB, bpp);

            for (int y = 0; y < wordH; ++y) {
                for (int x = 0; x < wordW; ++x) {
                    // The area starts at the centre of block p. In the 2-bit format mx runs from 4
                    // to 11 and my from 2 to 5, which leaves room for the neighbours
                    // getModulationValues reads.
                    const unsigned mx = static_cast<unsigned>(x + wordW / 2);
                    const unsigned my = static_cast<unsigned>(y + wordH / 2);
                    const int mod = getModulationValues(values, modes, mx, my, bpp);
                    // Only the 4-bit format has transparent pixels of this kind: the colour is
                    // still the even mix, but alpha becomes 0.
                    const bool punchThrough = !twoBit && modes[my][mx] == 1 && values[my][mx] == 2;
                    const Pixel128S& a = upA[y * wordW + x];
                    const Pixel128S& b = upB[y * wordW + x];
                    // With 4-bit blocks and a width of 8, wx = -1 gives -2, -1, 0, 1 for x = 0 to
                    // 3, wrapped to columns 6, 7, 0, 1.
                    const int px = wrap(wx * wordW + wordW / 2 + x, width);
                    const int py = wrap(wy * wordH + wordH / 2 + y, height);
                    uint8_t* o = out + (static_cast<size_t>(py) * width + px) * 4;
                    o[0] = static_cast<uint8_t>((a.red * (8 - mod) + b.red * mod) / 8);
                    o[1] = static_cast<uint8_t>((a.green * (8 - mod) + b.green * mod) / 8);
                    o[2] = static_cast<uint8_t>((a.blue * (8 - mod) + b.blue * mod) / 8);
                    o[3] = punchThrough
                               ? 0
                               : static_cast<uint8_t>((a.alpha * (8 - mod) + b.alpha * mod) / 8);
                }
            }
        }
    }
}

} // namespace

// For 8 x 4 blocks and position (5, 2), the loop takes two bits of each coordinate and gives 2 + 4
// = 6. The remaining x bit, 5 >> 2 = 1, then goes to bit 4, so the index is 22.
unsigned TwiddleUV(unsigned XSize, unsigned YSize, unsigned XPos, unsigned YPos) {
    LANG_ASSERT(YPos < YSize);
    LANG_ASSERT(XPos < XSize);
    LANG_ASSERT(isPowerOf2(XSize));
    LANG_ASSERT(isPowerOf2(YSize));
    const unsigned minDim = std::min(XSize, YSize);
    unsigned twiddled = 0;
    unsigned shift = 0;
    for (unsigned bit = 1; bit < minDim; bit <<= 1, ++shift) {
        if (YPos & bit)
            twiddled |= 1u << (2 * shift);
        if (XPos & bit)
            twiddled |= 2u << (2 * shift);
    }
    const unsigned rest = (XSize > YSize ? XPos : YPos) >> shift;
    return twiddled | (rest << (2 * shift));
}

// Bit 0 of the word is the modulation mode, so blue starts at bit 1 and is one bit shorter than in
// colour B. Shorter channels are widened to 5 bits by repeating their top bits: a 4-bit 9 (1001)
// becomes 19 (10011).
Pixel32 getColourA(uint32_t c) {
    Pixel32 p;
    if (c & 0x8000) {
        // Opaque: R5 G5 B4.
        p.red = static_cast<uint8_t>((c >> 10) & 31);
        p.green = static_cast<uint8_t>((c >> 5) & 31);
        const unsigned b = (c >> 1) & 15;
        p.blue = static_cast<uint8_t>((b << 1) | (b >> 3));
        p.alpha = 15;
    } else {
        // Translucent: A3 R4 G4 B3.
        const unsigned r = (c >> 8) & 15;
        const unsigned g = (c >> 4) & 15;
        const unsigned b = (c >> 1) & 7;
        p.red = static_cast<uint8_t>((r << 1) | (r >> 3));
        p.green = static_cast<uint8_t>((g << 1) | (g >> 3));
        p.blue = static_cast<uint8_t>((b << 2) | (b >> 1));
        // Three bits doubled give at most 14, so a translucent colour never reaches the opaque 15.
        p.alpha = static_cast<uint8_t>(((c >> 12) & 7) << 1);
    }
    return p;
}

Pixel32 getColourB(uint32_t c) {
    Pixel32 p;
    if (c & 0x80000000u) {
        // Opaque: R5 G5 B5.
        p.red = static_cast<uint8_t>((c >> 26) & 31);
        p.green = static_cast<uint8_t>((c >> 21) & 31);
        p.blue = static_cast<uint8_t>((c >> 16) & 31);
        p.alpha = 15;
    } else {
        // Translucent: A3 R4 G4 B4.
        const unsigned r = (c >> 24) & 15;
        const unsigned g = (c >> 20) & 15;
        const unsigned b = (c >> 16) & 15;
        p.red = static_cast<uint8_t>((r << 1) | (r >> 3));
        p.green = static_cast<uint8_t>((g << 1) | (g >> 3));
        p.blue = static_cast<uint8_t>((b << 1) | (b >> 3));
        p.alpha = static_cast<uint8_t>(((c >> 28) & 7) << 1);
    }
    return p;
}

void unpackModulations(const PVRTCWord& word, int offsetX, int offsetY, PVRTCModulation& values,
                       PVRTCModulation& modes, int bpp) {
    int mode = static_cast<int>(word.colorData & 1);
    uint32_t bits = word.modulationData;
    if (bpp == 2) {
        if (mode) {
            // Interpolated: 2-bit values on the checkerboard. The low bit of the
            // first value selects averaged (0) or one-direction interpolation; then
            // the low bit of the value at bits 20-21 selects vertical (1) or
            // horizontal (0). Both flag bits are replaced by their value's high bit.
            if (bits & 1) {
                // Bit 20 must be read here, before the next lines overwrite it. It belongs to the
                // eleventh stored value, at x = 4, y = 2 of the block.
                mode = (bits & (1u << 20)) ? 3 : 2;
                if (bits & (1u << 21))
                    bits |= 1u << 20;
                else
                    bits &= ~(1u << 20);
            }
            // After this the first value is 0 or 3, weight 0 or 8, since both of its bits are
            // equal.
            if (bits & 2)
                bits |= 1;
            else
                bits &= ~1u;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // The mode goes to every cell, but values only to those with x + y even. The
                    // other cells keep whatever was there, and getModulationValues does not read
                    // them in these modes. The block offsets are even, so the checkerboard
                    // continues across blocks.
                    modes[y + offsetY][x + offsetX] = mode;
                    if (((x ^ y) & 1) == 0) {
                        values[y + offsetY][x + offsetX] = static_cast<int>(bits & 3);
                        bits >>= 2;
                    }
                }
            }
        } else {
            // Direct: one bit per pixel, colour A or colour B.
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 8; ++x) {
                    modes[y + offsetY][x + offsetX] = 0;
                    values[y + offsetY][x + offsetX] = (bits & 1) ? 3 : 0;
                    bits >>= 1;
                }
            }
        }
    } else {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                modes[y + offsetY][x + offsetX] = mode;
                values[y + offsetY][x + offsetX] = static_cast<int>(bits & 3);
                bits >>= 2;
            }
        }
    }
}

int getModulationValues(const PVRTCModulation& values, const PVRTCModulation& modes, unsigned xPos,
                        unsigned yPos, int bpp) {
    const int mode = modes[yPos][xPos];
    if (bpp != 2)
        return mode == 0 ? kWeights[values[yPos][xPos]] : kPunchThroughWeights[values[yPos][xPos]];
    if (mode == 0 || ((xPos ^ yPos) & 1) == 0)
        return kWeights[values[yPos][xPos]];
    // An odd cell takes the weights of its neighbours, which are even cells and so hold values,
    // also when they lie in the next block. The position must not be on the border of the arrays.
    const int left = kWeights[values[yPos][xPos - 1]];
    const int right = kWeights[values[yPos][xPos + 1]];
    const int up = kWeights[values[yPos - 1][xPos]];
    const int down = kWeights[values[yPos + 1][xPos]];
    // Adding half the divisor rounds to nearest: weights 3, 5, 8 and 8 give 26 / 4 = 6.
    if (mode == 1)
        return (left + right + up + down + 2) / 4;
    if (mode == 2)
        return (left + right + 1) / 2;
    return (up + down + 1) / 2;
}

void interpolateColours(const Pixel32& P, const Pixel32& Q, const Pixel32& R, const Pixel32& S,
                        Pixel128S* pixels, int bpp) {
    const int wordW = bpp == 2 ? 8 : 4;
    const int wordH = 4;
    // Left undivided so that no fraction is lost before the final shifts.
    auto channel = [&](int p, int q, int r, int s, int x, int y) {
        const int top = p * wordW + (q - p) * x;
        const int bottom = r * wordW + (s - r) * x;
        return top * wordH + (bottom - top) * y;
    };
    for (int y = 0; y < wordH; ++y) {
        for (int x = 0; x < wordW; ++x) {
            // The sums are 32 (2-bit) or 16 (4-bit) times the 5- or 4-bit value;
            // the two shifts widen it to 8 bits by bit replication.
            const int r = channel(P.red, Q.red, R.red, S.red, x, y);
            const int g = channel(P.green, Q.green, R.green, S.green, x, y);
            const int b = channel(P.blue, Q.blue, R.blue, S.blue, x, y);
            const int a = channel(P.alpha, Q.alpha, R.alpha, S.alpha, x, y);
            Pixel128S& o = pixels[y * wordW + x];
            if (bpp == 2) {
                // A constant 5-bit 31 sums to 992, and 7 + 248 = 255; a constant alpha of 15 sums
                // to 480, and 15 + 240 = 255.
                o.red = (r >> 7) + (r >> 2);
                o.green = (g >> 7) + (g >> 2);
                o.blue = (b >> 7) + (b >> 2);
                o.alpha = (a >> 5) + (a >> 1);
            } else {
                o.red = (r >> 6) + (r >> 1);
                o.green = (g >> 6) + (g >> 1);
                o.blue = (b >> 6) + (b >> 1);
                o.alpha = (a >> 4) + a;
            }
        }
    }
}

int decompressPVRTC(const void* src, int do2bitMode, int w, int h, unsigned char* out) {
    const bool twoBit = do2bitMode != 0;
    const int wordW = twoBit ? 8 : 4;
    const int paddedW = std::max(w, twoBit ? 16 : 8);
    const int paddedH = std::max(h, 8);
    // A 4-bit surface 24 pixels wide has 6 blocks across and is refused; TwiddleUV relies on this
    // check.
    if (paddedW % wordW != 0 || paddedH % 4 != 0 ||
        !isPowerOf2(static_cast<unsigned>(paddedW / wordW)) ||
        !isPowerOf2(static_cast<unsigned>(paddedH / 4)))
        lang::throwError(GraphicsException(
            lang::Format("PVRTC texture of {0}x{1} pixels is not a power of two blocks wide and "
                         "high",
                         w, h)));

    const auto* data = static_cast<const uint8_t*>(src);
    if (paddedW == w && paddedH == h) {
        decode(data, twoBit, w, h, out);
    } else {
        // decode writes the whole padded surface, which would overrun out, so it goes to a scratch
        // buffer and the top-left w x h pixels are copied row by row.
        std::vector<uint8_t> padded(static_cast<size_t>(paddedW) * paddedH * 4);
        decode(data, twoBit, paddedW, paddedH, padded.data());
        for (int y = 0; y < std::max(h, 0); ++y)
            std::memcpy(out + static_cast<size_t>(y) * w * 4,
                        padded.data() + static_cast<size_t>(y) * paddedW * 4,
                        static_cast<size_t>(std::max(w, 0)) * 4);
    }
    // Counts the padded size: a 4 x 4 surface at 4 bits per pixel takes 8 * 8 * 4 / 8 = 32 bytes.
    return paddedW * paddedH * (twoBit ? 2 : 4) / 8;
}

} // namespace gr
