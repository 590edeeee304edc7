/*
 * Reads TGA files in two steps: readHeader_tga checks the header, fills the palette and leaves the
 * stream at the first pixel, then readScanline_tgaRLE unpacks one row per call for run-length
 * coded images. The second step relies on the m_width and m_bitsPerPixel set by the first.
 */
#include "img/ImageReader.h"

#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <algorithm>
#include <cstring>

namespace img {

namespace {

constexpr int HEADER_SIZE = 18;

[[noreturn]] void refuse(const io::InputStream& in, const char* pattern) {
    lang::throwError(io::IOException(lang::Format(pattern, in.toString())));
}

} // namespace

void ImageReader::readHeader_tga() {
    io::InputStream& in = *m_in;

    uint8_t header[HEADER_SIZE];
    readFully(in, header, HEADER_SIZE);
    const int idLength = header[0];
    const int colorMapType = header[1];
    const int imageType = header[2];
    const uint32_t colorMapFirst = getUInt16LE(header, 3);
    const int colorMapLength = static_cast<int>(getUInt16LE(header, 5));
    const int colorMapEntryBits = header[7];
    const int width = static_cast<int>(getUInt16LE(header, 12));
    const int height = static_cast<int>(getUInt16LE(header, 14));
    const int depth = header[16];
    const int descriptor = header[17];

    // Only whole-byte depths up to 32 pass, which is what lets the row decoder use a 4-byte pixel
    // buffer.
    if (colorMapType > 1 || (depth != 8 && depth != 16 && depth != 24 && depth != 32) ||
        (descriptor & 0xC0) != 0)
        refuse(in, "Invalid bits per pixel in {0}");
    checkImageSize(width, height);

    // The identification field sits between the header and the colour map, so it has to be skipped
    // before the map is read.
    skipFully(in, idLength);

    // Entries beyond the length of the colour map stay zero.
    std::memset(m_palette, 0, sizeof m_palette);
    if (colorMapLength > 0) {
        if (colorMapLength > 256 || colorMapFirst != 0)
            refuse(in, "Invalid color map length in {0}");
        // A palette entry holds at most 4 bytes.
        const int entrySize = colorMapEntryBits / 8;
        if (entrySize > 4)
            refuse(in, "Invalid color map entry size in {0}");
        readColorMap(in, entrySize, colorMapLength, m_palette);
    } else if (colorMapType == 1) {
        refuse(in, "Invalid color map type in {0}");
    } else if (depth == 8) {
        // Grey images carry no colour map: index i is grey level i.
        for (int i = 0; i < 256; ++i)
            std::memset(m_palette + 4 * i, i, 3);
    }

    m_surfaces = 1;
    m_width = width;
    m_height = height;
    m_bitsPerPixel = depth;
    m_rowBytes = width * depth / 8;
    // A set 0x20 bit means that the top row is stored first.
    m_bottomUp = (descriptor & 0x20) == 0;
    // Type 10 is run-length coded, for example, while type 2 is not.
    m_rle = imageType > 8;
    switch (depth) {
    case 8:
        m_fmt = gr::SurfaceFormat::SURFACE_P8;
        m_paletteFmt = gr::SurfaceFormat::SURFACE_X8B8G8R8;
        break;
    case 16:
        m_fmt = gr::SurfaceFormat::SURFACE_R5G5B5;
        break;
    case 24:
        m_fmt = gr::SurfaceFormat::SURFACE_R8G8B8;
        break;
    default:
        m_fmt = gr::SurfaceFormat::SURFACE_A8R8G8B8;
        break;
    }
}

void ImageReader::readScanline_tgaRLE(uint8_t* row) {
    const int n = m_bitsPerPixel / 8;
    uint8_t pixel[4];
    int x = 0;
    while (x < m_width) {
        uint8_t packet = 0;
        readFully(*m_in, &packet, 1);
        // The low 7 bits hold the count less one: 0x83 repeats one pixel 4 times, and 0x03 is
        // followed by 4 separate pixels.
        const int count = (packet & 0x7F) + 1;
        if (packet & 0x80) {
            readFully(*m_in, pixel, n);
            // A run that goes beyond the row is cut off, so nothing is written past m_width
            // pixels.
            const int end = std::min(x + count, m_width);
            for (; x < end; ++x)
                std::memcpy(row + x * n, pixel, n);
        } else {
            // Pixels past the row's end are read and dropped: packets never span rows.
            for (int i = 0; i < count; ++i, ++x) {
                // Reading goes on even when the pixel is dropped, so that the stream ends up at
                // the next packet.
                readFully(*m_in, pixel, n);
                if (x < m_width)
                    std::memcpy(row + x * n, pixel, n);
            }
        }
    }
}

} // namespace img
