/*
 * Loads PVR textures of version 3 and of the older layout, with all their mip levels and faces,
 * into m_surfaceBuffer. The first word of the file selects the layout, and the chosen reader
 * continues right behind it. Both readers settle m_fmt first, then have checkPvrLayout test the
 * sizes and counts, and only then set the dimensions, allocate the entries and fill them through
 * readPvrSurface. Entries are grouped by face, with the levels of a face next to each other,
 * although version 3 files store the data level by level. Unsupported formats throw
 * lang::Exception, while bad sizes, counts and short data throw io::IOException.
 */
#include "img/ImageReader.h"

#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <algorithm>

namespace img {

namespace {

using SF = gr::SurfaceFormat;

// Read as little-endian, this is the byte sequence 50 56 52 03 at the start of the file.
constexpr uint32_t PVR3_VERSION = 0x03525650;
constexpr int PVR3_HEADER_SIZE = 52;
constexpr uint32_t LEGACY_MAX_HEADER_SIZE = 52;
// The legacy fields the reader uses end with the bits per pixel at offset 24.
constexpr uint32_t LEGACY_MIN_HEADER_SIZE = 28;
constexpr uint32_t LEGACY_CUBE_MAP = 0x1000;
constexpr uint32_t LEGACY_PVRTC_ALPHA = 0x8000;
// Levels thus run from 0 to 31 at most, which keeps the shift in levelSize within the width of a
// 32-bit int.
constexpr int64_t MAX_MIP_LEVELS = 32;

// Both words are needed to identify a format: 0x08080808 is shared by two entries that differ in
// low, and 0x626772 by two that differ in high.
struct Pvr3ChannelFormat {
    uint32_t high;
    uint32_t low;
    SF::SurfaceFormatType type;
};

const Pvr3ChannelFormat PVR3_CHANNEL_FORMATS[] = {
    {0x08, 0x61, SF::SURFACE_A8},
    {0x08, 0x6C, SF::SURFACE_L8},
    {0x0808, 0x616C, SF::SURFACE_A8L8},
    {0x050605, 0x626772, SF::SURFACE_R5G6B5},
    {0x080808, 0x626772, SF::SURFACE_B8G8R8},
    {0x01050505, 0x61626772, SF::SURFACE_R5G5B5A1},
    {0x04040404, 0x61626772, SF::SURFACE_R4G4B4A4},
    {0x08080808, 0x61726762, SF::SURFACE_A8R8G8B8},
    {0x08080808, 0x61626772, SF::SURFACE_A8B8G8R8},
};

// Used when the high format word is 0. Codes without a case give SURFACE_UNKNOWN, which the caller
// turns into an exception.
SF::SurfaceFormatType pvr3PredefinedFormat(uint32_t code) {
    switch (code) {
    case 0:
        return SF::SURFACE_RGB_PVRTC_GL_2BPP;
    case 1:
        return SF::SURFACE_RGBA_PVRTC_GL_2BPP;
    case 2:
        return SF::SURFACE_RGB_PVRTC_GL_4BPP;
    case 3:
        return SF::SURFACE_RGBA_PVRTC_GL_4BPP;
    case 6:
        return SF::SURFACE_ETC1_RGB_4BPP;
    case 7:
        return SF::SURFACE_DXT1;
    case 9:
        return SF::SURFACE_DXT3;
    case 11:
        return SF::SURFACE_DXT5;
    default:
        return SF::SURFACE_UNKNOWN;
    }
}

// The low 8 bits select the format and the higher bits are flags. The alpha flag matters for the
// two PVRTC codes only: 0x8019 gives the RGBA 4BPP format and 0x0019 the RGB one.
SF::SurfaceFormatType legacyFormat(uint32_t flags) {
    const bool alpha = (flags & LEGACY_PVRTC_ALPHA) != 0;
    switch (flags & 0xFF) {
    case 0x10:
        return SF::SURFACE_R4G4B4A4;
    case 0x11:
        return SF::SURFACE_R5G5B5A1;
    case 0x12:
        return SF::SURFACE_A8B8G8R8;
    case 0x13:
        return SF::SURFACE_R5G6B5;
    case 0x15:
        return SF::SURFACE_B8G8R8;
    case 0x16:
        return SF::SURFACE_L8;
    case 0x17:
        return SF::SURFACE_A8L8;
    case 0x18:
        return alpha ? SF::SURFACE_RGBA_PVRTC_GL_2BPP : SF::SURFACE_RGB_PVRTC_GL_2BPP;
    case 0x19:
        return alpha ? SF::SURFACE_RGBA_PVRTC_GL_4BPP : SF::SURFACE_RGB_PVRTC_GL_4BPP;
    case 0x1A:
        return SF::SURFACE_A8R8G8B8;
    case 0x20:
        return SF::SURFACE_DXT1;
    case 0x22:
        return SF::SURFACE_DXT3;
    case 0x24:
        return SF::SURFACE_DXT5;
    case 0x36:
        return SF::SURFACE_ETC1_RGB_4BPP;
    default:
        return SF::SURFACE_UNKNOWN;
    }
}

bool isPvrtc(const SF& fmt) {
    switch (fmt.type()) {
    case SF::SURFACE_RGB_PVRTC_GL_2BPP:
    case SF::SURFACE_RGBA_PVRTC_GL_2BPP:
    case SF::SURFACE_RGB_PVRTC_GL_4BPP:
    case SF::SURFACE_RGBA_PVRTC_GL_4BPP:
        return true;
    default:
        return false;
    }
}

// v & (v - 1) clears the lowest set bit, so 8 & 7 is 0 but 12 & 11 is 8. Zero would pass that test
// and is excluded first.
bool isPowerOfTwo(int64_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Halves once per level, rounding down but never below 1: size 5 gives 5, 2, 1, 1.
int levelSize(int size, int level) {
    return std::max(1, size >> level);
}

[[noreturn]] void refuse(const io::InputStream& in, const char* pattern) {
    lang::throwError(io::IOException(lang::Format(pattern, in.toString())));
}

} // namespace

void ImageReader::readHeader_pvr() {
    uint8_t first[4];
    readFully(*m_in, first, 4);
    // In the older layout this same word is the header size, so it is handed on instead of being
    // read again.
    const uint32_t word = getUInt32LE(first, 0);
    if (word == PVR3_VERSION)
        readHeader_pvr3();
    else
        readHeader_pvrLegacy(word);
}

void ImageReader::readHeader_pvr3() {
    io::InputStream& in = *m_in;
    // Each call moves the stream on by 4 bytes, so the calls below must keep the order of the
    // file, and unused fields still have to be read.
    auto field = [&in]() {
        uint8_t bytes[4];
        readFully(in, bytes, 4);
        return getUInt32LE(bytes, 0);
    };
    field(); // flags
    const uint32_t formatLow = field();
    const uint32_t formatHigh = field();
    field(); // colour space
    field(); // channel type
    const uint32_t height = field();
    const uint32_t width = field();
    const uint32_t depth = field();
    const uint32_t surfaces = field();
    const uint32_t faces = field();
    const uint32_t mipLevels = field();
    const uint32_t metadataSize = field();
    // The version word read by readHeader_pvr and the 12 fields above make up the 13 words.
    static_assert(PVR3_HEADER_SIZE == 13 * 4);

    SF::SurfaceFormatType type = SF::SURFACE_UNKNOWN;
    if (formatHigh == 0) {
        type = pvr3PredefinedFormat(formatLow);
        if (type == SF::SURFACE_UNKNOWN)
            lang::throwError(lang::Exception(
                lang::Format("Unsupported surface format {0} while reading PVR texture: {1}",
                             formatLow, in.toString())));
    } else {
        // A format is accepted only if both words match; the pairs in the table are distinct, so
        // at most one entry can.
        for (const Pvr3ChannelFormat& f : PVR3_CHANNEL_FORMATS)
            if (f.high == formatHigh && f.low == formatLow)
                type = f.type;
        if (type == SF::SURFACE_UNKNOWN)
            lang::throwError(lang::Exception(
                lang::Format("Unsupported surface format {0,x}{1,x} while reading PVR texture: {2}",
                             formatHigh, formatLow, in.toString())));
    }
    m_fmt = type;

    if (depth == 0 || surfaces == 0 || faces == 0 || faces > 6)
        refuse(in, "Invalid PVR surface count in {0}");
    // Both factors are below 2^32, so their product fits 64 unsigned bits.
    const int64_t copies =
        static_cast<int64_t>(std::min<uint64_t>(uint64_t(depth) * surfaces, MAX_IMAGE_BYTES + 1));
    // The product was capped at one above MAX_IMAGE_BYTES, which keeps an oversized count too
    // large to pass here instead of letting it wrap into a small one. faces is at least 1, so
    // multiplying by it cannot undo that.
    checkPvrLayout(width, height, mipLevels, faces, copies * faces);

    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    m_mipLevels = static_cast<int32_t>(mipLevels);
    m_cubeMap = faces == 6;
    // Array surfaces and depth slices are not counted here, since they get no entries of their
    // own.
    m_surfaces = m_mipLevels * static_cast<int32_t>(faces);
    m_bitsPerPixel = m_fmt.bitsPerPixel();
    m_paletteFmt = gr::SurfaceFormat();

    // The metadata lies between the header and the pixels, so it must be passed before the first
    // surface is read.
    skipFully(in, metadataSize);

    // Later surfaces and slices of a face and level land in the same entry.
    m_surfaceBuffer.resize(m_surfaces);
    // The loops follow the order of the data in the file, while the index groups by face: with 3
    // levels, face 2 at level 1 goes to entry 2 * 3 + 1 = 7.
    for (int m = 0; m < m_mipLevels; ++m)
        for (uint32_t s = 0; s < surfaces; ++s)
            for (uint32_t f = 0; f < faces; ++f)
                for (uint32_t d = 0; d < depth; ++d)
                    readPvrSurface(m_surfaceBuffer[f * m_mipLevels + m], m);
}

void ImageReader::readHeader_pvrLegacy(uint32_t headerSize) {
    io::InputStream& in = *m_in;
    if (headerSize < LEGACY_MIN_HEADER_SIZE || headerSize > LEGACY_MAX_HEADER_SIZE)
        lang::throwError(io::IOException(
            lang::Format("Invalid PVR header size {0} in {1}", headerSize, in.toString())));
    // The first 4 bytes are already consumed, so reading starts at header + 4 and the offsets
    // below remain offsets from the start of the file. The array has room for the largest accepted
    // header.
    uint8_t header[LEGACY_MAX_HEADER_SIZE] = {};
    readFully(in, header + 4, static_cast<int>(headerSize) - 4);

    const uint32_t height = getUInt32LE(header, 4);
    const uint32_t width = getUInt32LE(header, 8);
    const uint32_t mipCount = getUInt32LE(header, 12);
    const uint32_t flags = getUInt32LE(header, 16);
    const uint32_t bitsPerPixel = getUInt32LE(header, 24);
    // Headers that end before the surface count hold one surface.
    const uint32_t surfaces = headerSize >= 52 ? getUInt32LE(header, 48) : 1;

    const SF::SurfaceFormatType type = legacyFormat(flags);
    if (type == SF::SURFACE_UNKNOWN)
        lang::throwError(lang::Exception(
            lang::Format("Unsupported surface format {0} while reading PVR texture: {1}",
                         flags & 0xFF, in.toString())));
    m_fmt = type;

    m_cubeMap = (flags & LEGACY_CUBE_MAP) != 0;
    // A header too short for the surface count yields 1 surface, so a cube map with such a header
    // is refused here as well.
    if (m_cubeMap && surfaces != 6)
        lang::throwError(io::IOException(lang::Format(
            "PVR cube map {0} holds {1} surfaces instead of 6", in.toString(), surfaces)));
    if (surfaces == 0)
        refuse(in, "Invalid PVR surface count in {0}");
    // The file counts the levels below the top one, so 0 means a single level. The addition is
    // done in 64 bits because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits; here it stays huge and
    // fails the level limit.
    checkPvrLayout(width, height, int64_t(mipCount) + 1, surfaces, surfaces);

    m_width = static_cast<int32_t>(width);
    m_height = static_cast<int32_t>(height);
    m_mipLevels = static_cast<int32_t>(mipCount) + 1;
    m_surfaces = m_mipLevels * static_cast<int32_t>(surfaces);
    m_bitsPerPixel = static_cast<int32_t>(bitsPerPixel);
    m_paletteFmt = gr::SurfaceFormat();

    m_surfaceBuffer.resize(m_surfaces);
    // In this layout a surface is followed by its own levels, so the entries are filled in
    // ascending order.
    for (uint32_t s = 0; s < surfaces; ++s)
        for (int m = 0; m < m_mipLevels; ++m)
            readPvrSurface(m_surfaceBuffer[s * m_mipLevels + m], m);
}

// Sizes and counts come from the file: they are checked against the reader's bounds
// before anything is allocated. Each level has entriesPerLevel surfaces of its own and
// is stored copies times.
void ImageReader::checkPvrLayout(int64_t width, int64_t height, int64_t mipLevels,
                                 int64_t entriesPerLevel, int64_t copies) {
    // m_fmt must already be set, because the PVRTC rule and the level sizes depend on it.
    io::InputStream& in = *m_in;
    // This comes first because the casts to int further down rely on both sizes being within
    // MAX_DIMENSION.
    if (width < 1 || height < 1 || width > MAX_DIMENSION || height > MAX_DIMENSION)
        lang::throwError(io::IOException(lang::Format("Invalid PVR texture size {0}x{1} in {2}",
                                                      static_cast<double>(width),
                                                      static_cast<double>(height), in.toString())));
    if (mipLevels < 1 || mipLevels > MAX_MIP_LEVELS)
        lang::throwError(
            io::IOException(lang::Format("Invalid PVR mip-map count {0} in {1}",
                                         static_cast<double>(mipLevels), in.toString())));
    // The PVRTC decoders take power-of-two surfaces only.
    if (isPvrtc(m_fmt) && (!isPowerOfTwo(width) || !isPowerOfTwo(height)))
        lang::throwError(io::IOException(
            lang::Format("PVRTC texture {0} is not a power of two in size ({1}x{2})", in.toString(),
                         static_cast<double>(width), static_cast<double>(height))));

    bool fits = fitsSurfaceLimit(width, height) && mipLevels * entriesPerLevel <= MAX_SURFACES &&
                copies <= MAX_IMAGE_BYTES;
    // The byte count is worked out only after the cheaper limits hold, which bounds the values
    // that enter it. A 4x4 texture with 32 bits per pixel and 3 levels takes 64 + 16 + 4 = 84
    // bytes, and 6 copies take 504.
    if (fits) {
        int64_t levelBytes = 0;
        for (int m = 0; m < mipLevels; ++m)
            levelBytes += m_fmt.getMemoryUsage(levelSize(static_cast<int>(width), m),
                                               levelSize(static_cast<int>(height), m));
        fits = levelBytes * copies <= MAX_IMAGE_BYTES;
    }
    if (!fits)
        lang::throwError(
            io::IOException(lang::Format("PVR texture {0} is too large", in.toString())));
}

// Takes the level's size from m_width, m_height and m_fmt, which must be set beforehand, and reads
// from the current stream position. A repeated call for the same entry overwrites its bytes.
void ImageReader::readPvrSurface(Surface& s, int level) {
    s.width = levelSize(m_width, level);
    s.height = levelSize(m_height, level);
    const int bytes = m_fmt.getMemoryUsage(s.width, s.height);
    // A stream that knows its length shows a short file before the buffer is made.
    const int available = m_in->available();
    // A negative value means the length is unknown; then readFully is left to detect a short file.
    if (available >= 0 && bytes > available)
        lang::throwError(io::IOException(
            lang::Format("Failed to read {0} bytes from {1}", bytes, m_in->toString())));
    s.data.resize(static_cast<size_t>(bytes));
    readFully(*m_in, s.data.data(), bytes);
}

} // namespace img
