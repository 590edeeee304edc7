/*
 * Describes pixel formats by a table of sizes and channel masks, and converts pixels between them.
 * The surface form of copyPixels first decodes DXT, PVRTC and ETC sources to 32-bit pixels, then
 * passes each row to the run form. That one turns each pixel into a Color, from masks, a palette
 * entry or float components, and writes it in the destination's layout. The format and name tables
 * are indexed by type, so their order must follow the enumeration.
 */
#include "gr/SurfaceFormat.h"

#include "gr/DXT.h"
#include "gr/ETC.h"
#include "gr/GraphicsException.h"
#include "gr/HalfFloat.h"
#include "gr/PVRTC.h"
#include "lang/Assert.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gr {

namespace {

// type, bits per pixel, then the red, green, blue and alpha masks of one pixel read
// as a little-endian integer.
const uint32_t FORMATDESC[SurfaceFormat::SURFACE_LAST][6] = {
    {0, 0, 0, 0, 0, 0},
    {1, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {2, 24, 0xFF, 0xFF00, 0xFF0000, 0},
    {3, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {4, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {5, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {6, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {7, 16, 0xF800, 0x7E0, 0x1F, 0},
    {8, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {9, 32, 0x3F000, 0xFC0, 0x3F, 0},
    {10, 4, 0, 0, 0, 0},
    {11, 8, 0, 0, 0, 0},
    {12, 8, 0xFF, 0xFF, 0xFF, 0},
    {13, 16, 0xFF, 0xFF, 0xFF, 0xFF00},
    {14, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {15, 16, 0xF00, 0xF0, 0xF, 0},
    {16, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {17, 16, 0xF, 0xF0, 0xF00, 0xF000},
    {18, 16, 0xF000, 0xF00, 0xF0, 0xF},
    {19, 16, 0x1F, 0x3E0, 0x7C00, 0x8000},
    {20, 16, 0xF800, 0x7C0, 0x3E, 0x1},
    {21, 8, 0xE0, 0x1C, 0x3, 0},
    {22, 8, 0xE0, 0x18, 0x7, 0},
    {23, 8, 0, 0, 0, 0xFF},
    {24, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {25, 16, 0xE0, 0x18, 0x7, 0xFF00},
    {26, 0, 0, 0, 0, 0},
    {27, 0, 0, 0, 0, 0},
    {28, 0, 0, 0, 0, 0},
    {29, 2, 0, 0, 0, 0},
    {30, 2, 0, 0, 0, 0},
    {31, 4, 0, 0, 0, 0},
    {32, 4, 0, 0, 0, 0},
    {33, 4, 0, 0, 0, 0},
    {34, 16, 0, 0, 0, 0},
    {35, 32, 0, 0, 0, 0},
    {36, 64, 0, 0, 0, 0},
    {37, 32, 0, 0, 0, 0},
    {38, 64, 0, 0, 0, 0},
    {39, 128, 0, 0, 0, 0},
    {40, 32, 0, 0, 0, 0},
    {41, 24, 0, 0, 0, 0},
    {42, 16, 0, 0, 0, 0},
    {43, 32, 0, 0, 0, 0},
};

const char* const NAMES[SurfaceFormat::SURFACE_LAST] = {
    "UNKNOWN",
    "R8G8B8",
    "B8G8R8",
    "A8R8G8B8",
    "X8R8G8B8",
    "X8B8G8R8",
    "A8B8G8R8",
    "R5G6B5",
    "R5G5B5",
    "R6G6B6",
    "P4",
    "P8",
    "L8",
    "A8L8",
    "A1R5G5B5",
    "X4R4G4B4",
    "A4R4G4B4",
    "A4B4G4R4",
    "R4G4B4A4",
    "A1B5G5R5",
    "R5G5B5A1",
    "R3G3B2",
    "R3G2B3",
    "A8",
    "A8R3G3B2",
    "A8R3G2B3",
    "DXT1",
    "DXT3",
    "DXT5",
    "RGB_PVRTC_GL_2BPP",
    "RGBA_PVRTC_GL_2BPP",
    "RGB_PVRTC_GL_4BPP",
    "RGBA_PVRTC_GL_4BPP",
    "ETC1_RGB_4BPP",
    "R16F",
    "G16R16F",
    "A16B16G16R16F",
    "R32F",
    "G32R32F",
    "A32B32G32R32F",
    "D32",
    "D24",
    "D16",
    "D24S8",
};

// Half and float formats: bits per component, then the component index of red,
// green, blue and alpha (-1 when absent).
struct FloatDesc {
    int bits;
    int channel[4];
};

// One row per type from SURFACE_R16F to SURFACE_A32B32G32R32F, in that order; floatDesc subtracts
// the first type to get the index.
const FloatDesc FLOATDESC[] = {
    {16, {0, -1, -1, -1}}, {16, {0, 1, -1, -1}}, {16, {0, 1, 2, 3}},
    {32, {0, -1, -1, -1}}, {32, {0, 1, -1, -1}}, {32, {0, 1, 2, 3}},
};

using Type = SurfaceFormat::SurfaceFormatType;

bool isPaletted(int t) {
    return t == SurfaceFormat::SURFACE_P4 || t == SurfaceFormat::SURFACE_P8;
}

// Relies on the six half and float types being consecutive in the enumeration.
bool isFloat(int t) {
    return t >= SurfaceFormat::SURFACE_R16F && t <= SurfaceFormat::SURFACE_A32B32G32R32F;
}

// Valid only for a type that passes isFloat; anything else indexes outside the table.
const FloatDesc& floatDesc(int t) {
    return FLOATDESC[t - SurfaceFormat::SURFACE_R16F];
}

// A zero mask means the format lacks the channel; bits and shift are then 0.
struct Channel {
    uint32_t mask;
    int bits;
    int shift;
};

// Mask analysis of a colour format, done once per conversion.
struct Layout {
    int type;
    int bytes;
    Channel ch[4];
};

// Finds each channel's position by scanning its mask: green of R5G6B5, 0x7E0, has five zero bits
// and then six ones, so shift is 5 and bits is 6. A mask must be one unbroken run of ones.
Layout layoutOf(int type) {
    Layout l{type, static_cast<int>(FORMATDESC[type][1]) / 8, {}};
    for (int c = 0; c < 4; ++c) {
        const uint32_t mask = FORMATDESC[type][2 + c];
        int shift = 0;
        int bits = 0;
        if (mask != 0) {
            while (((mask >> shift) & 1) == 0)
                ++shift;
            // The limit matters for a mask that reaches bit 31, such as 0xFF000000: a shift by 32
            // is undefined.
            while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0)
                ++bits;
        }
        l.ch[c] = {mask, bits, shift};
    }
    return l;
}

// At most four bytes are read. Wider float pixels are cut short here, but copyPixels takes their
// components through readComponent instead.
uint32_t readLE(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes && i < 4; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void writeLE(uint8_t* p, int bytes, uint32_t v) {
    for (int i = 0; i < bytes && i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Widens a channel of 1 to 8 bits to 8 bits by repeating its bit pattern.
uint32_t widen(uint32_t v, int bits) {
    if (bits >= 8)
        return v;
    // Two copies are enough from 4 bits up: the 5-bit 19 (10011) gives 152 | 4 = 156 (10011100).
    if (bits >= 4)
        return ((v << (8 - bits)) | (v >> (2 * bits - 8))) & 0xFF;
    // Narrower values need more copies, the last one cut off on the right: the 3-bit 5 (101) gives
    // 160 + 20 + 2 = 182 (10110110).
    uint32_t out = 0;
    for (int pos = 8 - bits; pos > -bits; pos -= bits)
        out |= pos >= 0 ? v << pos : v >> -pos;
    return out & 0xFF;
}

// Halves are assembled low byte first; floats are copied in host byte order. memcpy is used
// because p need not be aligned for a float.
float readComponent(const uint8_t* p, int bits, int index) {
    if (bits == 16) {
        const uint16_t h = static_cast<uint16_t>(p[2 * index] | (p[2 * index + 1] << 8));
        return halfToFloat(h);
    }
    float f;
    std::memcpy(&f, p + 4 * index, 4);
    return f;
}

void writeComponent(uint8_t* p, int bits, int index, float f) {
    if (bits == 16) {
        const uint16_t h = floatToHalf(f);
        p[2 * index] = static_cast<uint8_t>(h);
        p[2 * index + 1] = static_cast<uint8_t>(h >> 8);
        return;
    }
    std::memcpy(p + 4 * index, &f, 4);
}

// Clamping first keeps values outside 0 to 1, infinities included, from leaving the 8-bit range
// that the callers expect.
uint32_t floatTo8(float f) {
    if (f < 0.f)
        return 0;
    if (f > 1.f)
        return 255;
    return static_cast<uint32_t>(lang::toInt32(static_cast<double>(f * 255.f)));
}

// One pixel on its way: 8-bit channels for integer sources, floats for half and
// float sources.
struct Color {
    bool isFloat;
    // v and f are both filled for either kind of source, so the writer can take the form its
    // destination needs.
    uint32_t v[4];
    float f[4];
    // False where the source format lacks the channel; an integer destination then fills it with
    // ones, unless the source is a half or float format.
    bool present[4];
};

} // namespace

// The last check compares the type with the number stored in its table row, which catches a row
// out of order.
SurfaceFormat::SurfaceFormat(SurfaceFormatType type) : m_type(type) {
    LANG_ASSERT(type >= 0 && type < SURFACE_LAST &&
                static_cast<SurfaceFormatType>(FORMATDESC[type][0]) == type);
}

int SurfaceFormat::bitsPerPixel() const {
    return static_cast<int>(FORMATDESC[m_type][1]);
}

// Compressed formats have no masks in the table, so those with alpha are named one by one; other
// types are judged by their alpha mask.
bool SurfaceFormat::hasAlpha() const {
    switch (m_type) {
    case SURFACE_DXT1:
    case SURFACE_DXT3:
    case SURFACE_DXT5:
    case SURFACE_RGBA_PVRTC_GL_2BPP:
    case SURFACE_RGBA_PVRTC_GL_4BPP:
        return true;
    default:
        return FORMATDESC[m_type][5] != 0;
    }
}

// A range test, so the compressed types must stay consecutive in the enumeration.
bool SurfaceFormat::compressed() const {
    return m_type >= SURFACE_DXT1 && m_type <= SURFACE_ETC1_RGB_4BPP;
}

const char* SurfaceFormat::toString() const {
    LANG_ASSERT(m_type >= 0 && m_type < SURFACE_LAST);
    return NAMES[m_type];
}

// Works in 64 bits and compares with the limit before narrowing to int. Negative sizes and results
// over the limit throw a GraphicsException. A zero size gives 0 except in PVRTC, whose minimum
// still applies.
int SurfaceFormat::getMemoryUsage(int w, int h) const {
    if (w < 0 || h < 0)
        lang::throwError(GraphicsException(
            lang::Format("Invalid surface size {0}x{1} ({2})", w, h, toString())));
    const int64_t w64 = w;
    const int64_t h64 = h;
    // Partial blocks count in full: 5 x 5 pixels make 2 * 2 = 4 blocks, 32 bytes in DXT1.
    const int64_t blocks = ((w64 + 3) / 4) * ((h64 + 3) / 4);
    int64_t bytes = 0;
    switch (m_type) {
    case SURFACE_DXT1:
        bytes = blocks * 8;
        break;
    case SURFACE_DXT3:
    case SURFACE_DXT5:
        bytes = blocks * 16;
        break;
    case SURFACE_RGB_PVRTC_GL_2BPP:
    case SURFACE_RGBA_PVRTC_GL_2BPP:
        // Uses the same minimum size as the padding in decompressPVRTC, so the result matches the
        // bytes read there.
        bytes = std::max<int64_t>(w64, 16) * std::max<int64_t>(h64, 8) * 2 / 8;
        break;
    case SURFACE_RGB_PVRTC_GL_4BPP:
    case SURFACE_RGBA_PVRTC_GL_4BPP:
        bytes = std::max<int64_t>(w64, 8) * std::max<int64_t>(h64, 8) * 4 / 8;
        break;
    case SURFACE_ETC1_RGB_4BPP:
        // Whole 4 x 4 blocks, also where the size is not a multiple of 4.
        bytes = blocks * 8;
        break;
    default:
        // Rows of whole bytes, also for 4-bit pixels at an odd width.
        bytes = (w64 * bitsPerPixel() + 7) / 8 * h64;
        break;
    }
    if (bytes > MAX_MEMORY_USAGE)
        lang::throwError(
            GraphicsException(lang::Format("Surface too large: {0}x{1} ({2})", w, h, toString())));
    return static_cast<int>(bytes);
}

void SurfaceFormat::copyPixels(void* dst, const SurfaceFormat& dstpalfmt, const void* dstPal,
                               const SurfaceFormat& srcfmt, const void* src,
                               const SurfaceFormat& srcpalfmt, const void* srcPal,
                               int count) const {
    LANG_ASSERT(!compressed());
    LANG_ASSERT(!srcfmt.compressed());
    LANG_ASSERT(srcfmt.m_type != SURFACE_UNKNOWN);
    LANG_ASSERT(srcpalfmt.m_type != SURFACE_P4 && srcpalfmt.m_type != SURFACE_P8);
    LANG_ASSERT(dstpalfmt.m_type != SURFACE_P4 && dstpalfmt.m_type != SURFACE_P8);

    if (count <= 0)
        return;
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    // Equal formats are copied raw with the palettes ignored, so indices stay as they are even if
    // the two palettes differ.
    if (srcfmt.m_type == m_type) {
        std::memcpy(d, s, (static_cast<size_t>(count) * bitsPerPixel() + 7) / 8);
        return;
    }

    const bool srcIndexed = isPaletted(srcfmt.m_type) && srcPal != nullptr;
    const bool dstIndexed = isPaletted(m_type) && dstPal != nullptr;
    // For indexed pixels the layout is that of the palette's entries, while srcBits and dstBits
    // still step over the indices.
    const Layout in = layoutOf(srcIndexed ? srcpalfmt.m_type : srcfmt.m_type);
    const Layout out = layoutOf(dstIndexed ? dstpalfmt.m_type : m_type);
    const int srcBits = srcfmt.bitsPerPixel();
    const int dstBits = bitsPerPixel();
    const int paletteSize = m_type == SURFACE_P4 ? 16 : 256;
    const auto* srcPalette = static_cast<const uint8_t*>(srcPal);
    const auto* dstPalette = static_cast<const uint8_t*>(dstPal);

    // Positions are counted in bits because two 4-bit pixels share a byte.
    size_t srcBit = 0;
    size_t dstBit = 0;
    for (int i = 0; i < count; ++i, srcBit += srcBits, dstBit += dstBits) {
        // Read the source colour.
        const uint8_t* sp = s + srcBit / 8;
        const uint8_t* colorBytes = sp;
        uint32_t pixel;
        if (srcIndexed) {
            const uint32_t index =
                srcfmt.m_type == SURFACE_P8 ? *sp : (srcBit % 8 == 0 ? *sp >> 4 : *sp & 15u);
            colorBytes = srcPalette + index * static_cast<uint32_t>(in.bytes);
            pixel = readLE(colorBytes, in.bytes);
        } else if (srcBits < 8) {
            pixel = srcBit % 8 == 0 ? *sp >> 4 : *sp & 15u;
        } else {
            pixel = readLE(sp, in.bytes);
        }

        Color c{};
        if (isFloat(in.type)) {
            c.isFloat = true;
            const FloatDesc& fd = floatDesc(in.type);
            for (int k = 0; k < 4; ++k) {
                c.present[k] = fd.channel[k] >= 0;
                // Missing colours read as 0 and missing alpha as 1, fully opaque.
                c.f[k] = c.present[k] ? readComponent(colorBytes, fd.bits, fd.channel[k])
                                      : (k == 3 ? 1.f : 0.f);
                c.v[k] = floatTo8(c.f[k]);
            }
        } else {
            for (int k = 0; k < 4; ++k) {
                const Channel& ch = in.ch[k];
                c.present[k] = ch.mask != 0;
                // Formats whose colour masks coincide, such as L8, yield the same value for red,
                // green and blue.
                c.v[k] = ch.mask ? widen((pixel & ch.mask) >> ch.shift, ch.bits) : 0;
                c.f[k] = static_cast<float>(c.v[k]) * 0.003921569f;
            }
        }

        // Write the destination.
        uint8_t* dp = d + dstBit / 8;
        if (isFloat(out.type)) {
            const FloatDesc& fd = floatDesc(out.type);
            for (int k = 0; k < 4; ++k)
                if (fd.channel[k] >= 0)
                    writeComponent(dp, fd.bits, fd.channel[k], c.f[k]);
        } else if (dstIndexed) {
            // Linear search for the entry with the smallest sum of squared channel differences.
            // The strict comparison keeps the lowest index among equals, and an exact match ends
            // the search.
            int best = 0;
            uint32_t bestDistance = UINT32_MAX;
            for (int e = 0; e < paletteSize; ++e) {
                const uint32_t entry =
                    readLE(dstPalette + e * static_cast<size_t>(out.bytes), out.bytes);
                uint32_t distance = 0;
                for (int k = 0; k < 4; ++k) {
                    const Channel& ch = out.ch[k];
                    const uint32_t v =
                        ch.mask ? (((entry & ch.mask) >> ch.shift) << (8 - ch.bits)) & 0xFF : 0;
                    const int diff = static_cast<int>(v) - static_cast<int>(c.v[k]);
                    distance += static_cast<uint32_t>(diff * diff);
                }
                if (distance < bestDistance) {
                    best = e;
                    bestDistance = distance;
                    if (distance == 0)
                        break;
                }
            }
            if (m_type == SURFACE_P8)
                *dp = static_cast<uint8_t>(best);
            else if (dstBit % 8 == 0)
                *dp = static_cast<uint8_t>((*dp & 0xF0) | best);
            else
                *dp = static_cast<uint8_t>((*dp & 0x0F) | (best << 4));
        } else {
            // Starts with ones outside the red mask. Each channel then replaces its own bits, so
            // bits that belong to none stay set, such as the top byte of X8R8G8B8.
            uint32_t value = ~out.ch[0].mask;
            for (int k = 0; k < 4; ++k) {
                const Channel& ch = out.ch[k];
                if (ch.mask == 0)
                    continue;
                // Narrowing drops the low bits, which undoes widen: 156 >> 3 is 19 again. A
                // channel missing from an integer source gets all ones, so R8G8B8 to A8R8G8B8
                // gives alpha 255.
                const uint32_t v =
                    c.isFloat || c.present[k] ? c.v[k] >> (8 - ch.bits) : ch.mask >> ch.shift;
                value = (value & ~ch.mask) | ((v << ch.shift) & ch.mask);
            }
            writeLE(dp, out.bytes, value);
        }
    }
}

void SurfaceFormat::copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPalFmt,
                               const void* dstPal, const SurfaceFormat& srcfmt, const void* src,
                               int srcPitch, const SurfaceFormat& srcPalFmt, const void* srcPal,
                               int w, int h) const {
    LANG_ASSERT(!compressed());
    LANG_ASSERT(bitsPerPixel() >= 8 || !srcfmt.compressed());
    auto* d = static_cast<uint8_t*>(dst);
    const auto* s = static_cast<const uint8_t*>(src);
    if (w <= 0 || h <= 0)
        return;

    switch (srcfmt.m_type) {
    case SURFACE_DXT1:
    case SURFACE_DXT3:
    case SURFACE_DXT5: {
        const SurfaceFormat argb(SURFACE_A8R8G8B8);
        std::vector<uint32_t> row(static_cast<size_t>(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const unsigned px = srcfmt.m_type == SURFACE_DXT1 ? getPixelDXT1(x, y, s, srcPitch)
                                    : srcfmt.m_type == SURFACE_DXT3
                                        ? getPixelDXT3(x, y, s, srcPitch)
                                        : getPixelDXT5(x, y, s, srcPitch);
                uint8_t bytes[4];
                // Little-endian bytes match how readLE takes A8R8G8B8 apart, whatever the host
                // byte order.
                writeLE(bytes, 4, px);
                std::memcpy(&row[static_cast<size_t>(x)], bytes, 4);
            }
            copyPixels(d + static_cast<size_t>(y) * dstPitch, dstPalFmt, dstPal, argb, row.data(),
                       SurfaceFormat(), nullptr, w);
        }
        return;
    }
    case SURFACE_RGB_PVRTC_GL_2BPP:
    case SURFACE_RGBA_PVRTC_GL_2BPP:
    case SURFACE_RGB_PVRTC_GL_4BPP:
    case SURFACE_RGBA_PVRTC_GL_4BPP:
    case SURFACE_ETC1_RGB_4BPP: {
        const size_t rowBytes = static_cast<size_t>(w) * 4;
        // Decoded pixels are taken as tightly packed A8B8G8R8 rows, so a destination of that type
        // without row padding receives them directly and needs no second buffer.
        const bool direct = m_type == SURFACE_A8B8G8R8 && static_cast<size_t>(dstPitch) == rowBytes;
        std::vector<uint8_t> decoded(direct ? 0 : rowBytes * h);
        uint8_t* target = direct ? d : decoded.data();
        if (srcfmt.m_type == SURFACE_ETC1_RGB_4BPP) {
            const unsigned uw = static_cast<unsigned>(w);
            const unsigned uh = static_cast<unsigned>(h);
            decompressETC(s, uw, uh, target);
        } else {
            const bool twoBit = srcfmt.m_type == SURFACE_RGB_PVRTC_GL_2BPP ||
                                srcfmt.m_type == SURFACE_RGBA_PVRTC_GL_2BPP;
            // srcPitch plays no part for these formats. A padded size that is not a power-of-two
            // number of blocks each way throws here.
            decompressPVRTC(s, twoBit ? 1 : 0, w, h, target);
        }
        if (direct)
            return;
        const SurfaceFormat abgr(SURFACE_A8B8G8R8);
        for (int y = 0; y < h; ++y)
            copyPixels(d + static_cast<size_t>(y) * dstPitch, dstPalFmt, dstPal, abgr,
                       target + y * rowBytes, SurfaceFormat(), nullptr, w);
        return;
    }
    default:
        // Pitches are in bytes and w pixels of each row are converted, so padding between rows
        // keeps its contents.
        for (int y = 0; y < h; ++y)
            copyPixels(d + static_cast<size_t>(y) * dstPitch, dstPalFmt, dstPal, srcfmt,
                       s + static_cast<size_t>(y) * srcPitch, srcPalFmt, srcPal, w);
    }
}

} // namespace gr
