/*
 * Reads the headers and palette of a BMP file and leaves the stream at the first pixel row. It
 * accepts uncompressed images with info headers of 12, 40 or 64 bytes, and throws io::IOException
 * for anything else. The size, format, row length and palette it stores in the reader are what
 * ImageReader::readScanlines() later uses to fetch and convert the rows.
 */
#include "img/ImageReader.h"

#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cstring>

namespace img {

namespace {

constexpr int FILE_HEADER_SIZE = 14;
constexpr int MAX_INFO_HEADER_SIZE = 64;

// In both overloads {0} in the pattern is the stream's name; the second adds a number as {1}. A
// double holds any 32-bit field exactly.
[[noreturn]] void refuse(const io::InputStream& in, const char* pattern) {
    lang::throwError(io::IOException(lang::Format(pattern, in.toString())));
}

[[noreturn]] void refuse(const io::InputStream& in, const char* pattern, double value) {
    lang::throwError(io::IOException(lang::Format(pattern, in.toString(), value)));
}

} // namespace

void ImageReader::readHeader_bmp() {
    io::InputStream& in = *m_in;

    uint8_t fileHeader[FILE_HEADER_SIZE];
    readFully(in, fileHeader, FILE_HEADER_SIZE);
    // The file starts with the characters B and M, 0x42 and 0x4D, which read as 0x4D42 in
    // little-endian order.
    if (getUInt16LE(fileHeader, 0) != 0x4D42)
        refuse(in, "BMP {0} header corrupted, id invalid");
    const uint32_t dataOffset = getUInt32LE(fileHeader, 10);

    uint8_t info[MAX_INFO_HEADER_SIZE] = {};
    readFully(in, info, 4);
    const uint32_t infoSize = getUInt32LE(info, 0);
    // This range check must come before the next read: it keeps the rest of the header inside info
    // and the remaining length from going negative.
    if (infoSize < 12 || infoSize > MAX_INFO_HEADER_SIZE)
        refuse(in, "BMP {0} header corrupted, header wrong size");
    // Reading on at info + 4 keeps the size field in place, so the offsets below count from the
    // start of the info header.
    readFully(in, info + 4, static_cast<int>(infoSize) - 4);
    if (infoSize != 12 && infoSize != 40 && infoSize != 64)
        refuse(in, "BMP {0} header corrupted, header wrong size");

    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    uint32_t colorsUsed = 0;
    int entrySize = 0;
    gr::SurfaceFormat fmt;
    // The 12-byte header has 16-bit sizes, no compression or colour-count field, and palette
    // entries of 3 bytes instead of 4.
    if (infoSize == 12) {
        width = static_cast<int>(getUInt16LE(info, 4));
        height = static_cast<int>(getUInt16LE(info, 6));
        bitsPerPixel = static_cast<int>(getUInt16LE(info, 10));
        if (bitsPerPixel == 24) {
            fmt = gr::SurfaceFormat::SURFACE_R8G8B8;
        } else if (bitsPerPixel == 8) {
            fmt = gr::SurfaceFormat::SURFACE_P8;
            entrySize = 3;
        } else {
            refuse(in, "BMP {0} header corrupted, invalid bits per pixel ({1})", bitsPerPixel);
        }
    } else {
        // Width and height are the low 16 bits of their fields.
        width = static_cast<int>(getUInt16LE(info, 4));
        height = static_cast<int>(getUInt16LE(info, 8));
        const uint32_t planes = getUInt16LE(info, 12);
        bitsPerPixel = static_cast<int>(getUInt16LE(info, 14));
        const uint32_t compression = getUInt32LE(info, 16);
        colorsUsed = getUInt32LE(info, 32);
        switch (bitsPerPixel) {
        case 4:
            fmt = gr::SurfaceFormat::SURFACE_P4;
            entrySize = 4;
            break;
        case 8:
            fmt = gr::SurfaceFormat::SURFACE_P8;
            entrySize = 4;
            break;
        case 16:
            fmt = gr::SurfaceFormat::SURFACE_R5G5B5;
            break;
        case 24:
            fmt = gr::SurfaceFormat::SURFACE_R8G8B8;
            break;
        case 32:
            fmt = gr::SurfaceFormat::SURFACE_X8R8G8B8;
            break;
        default:
            refuse(in, "BMP {0} header corrupted, invalid bits per pixel ({1})", bitsPerPixel);
        }
        if (planes != 1)
            refuse(in, "BMP {0} header corrupted, invalid planes ({1})", planes);
        if (compression != 0)
            refuse(in, "BMP {0} header corrupted, invalid compression ({1})", compression);
    }

    // Runs before the row length is computed, so that width * bitsPerPixel works on a bounded
    // width.
    checkImageSize(width, height);

    int64_t entries = 0;
    if (entrySize > 0) {
        // A count of 0 means a full palette: 16 entries at 4 bits, 256 at 8 bits. More than 256
        // would not fit m_palette.
        entries = colorsUsed >= 1 ? int64_t(colorsUsed) : int64_t(1) << bitsPerPixel;
        if (entries > 256)
            refuse(in, "BMP {0} header corrupted, invalid no of used colors ({1})",
                   static_cast<double>(entries));
        // Entries the file does not supply stay zero, so a pixel index past the end of a short
        // palette still reads a defined colour.
        std::memset(m_palette, 0, sizeof m_palette);
        readColorMap(in, entrySize, static_cast<int>(entries), m_palette);
        m_paletteFmt = gr::SurfaceFormat::SURFACE_X8B8G8R8;
    }

    // A pixel-data offset inside the headers or the palette cannot be reached.
    const int64_t skip = int64_t(dataOffset) - FILE_HEADER_SIZE - infoSize - entrySize * entries;
    if (skip < 0)
        refuse(in, "BMP {0} header corrupted, invalid pixel data offset ({1})", dataOffset);
    skipFully(in, skip);

    m_surfaces = 1;
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes.
    m_rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
    m_bottomUp = true;
    m_fmt = fmt;
}

} // namespace img
