/*
 * Opens an image stream and delivers its surfaces in the pixel format the caller asks for. The
 * constructor parses the header for the given file format, which sets the size, format and
 * palette; readSurface() then hands the pixels over by one of three routes. BMP and TGA rows are
 * read from the stream as they are needed, PNG and PVR surfaces come from m_surfaceBuffer, and JPG
 * has its own routine. Reading moves the stream or the surface index forward, so surfaces come in
 * order and cannot be read twice. The static helpers turn short reads and skips into
 * io::IOException.
 */
#include "img/ImageReader.h"

#include "img/StreamBridge.h"
#include "io/IOException.h"
#include "lang/Assert.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace img {

// A header that fails to parse throws out of the constructor, so no half-initialised reader
// exists.
ImageReader::ImageReader(lang::Ptr<io::InputStream> in, io::FileFormat fileFormat)
    : m_in(in), m_fileFormat(fileFormat) {
    switch (fileFormat) {
    case io::FileFormat::BMP:
        readHeader_bmp();
        break;
    case io::FileFormat::TGA:
        readHeader_tga();
        break;
    case io::FileFormat::JPG:
        readHeader_jpg();
        break;
    case io::FileFormat::PNG:
        readHeader_png();
        break;
    case io::FileFormat::PVR:
        readHeader_pvr();
        break;
    default:
        lang::throwError(io::IOException(
            lang::Format("Unsupported image file format while reading {0}", m_in->toString())));
    }
}

ImageReader::~ImageReader() = default;

// The caller must pass exactly the current surface's size; nothing is scaled or cropped here.
void ImageReader::readSurface(void* dst, int dstPitch, int w, int h,
                              const gr::SurfaceFormat& dstFmt, const void* dstPal,
                              const gr::SurfaceFormat& dstPalFmt) {
    LANG_ASSERT(w == surfaceWidth());
    LANG_ASSERT(h == surfaceHeight());
    switch (m_fileFormat) {
    case io::FileFormat::JPG:
        readSurface_jpg(dst, dstPitch, w, h, dstFmt, dstPal, dstPalFmt);
        break;
    case io::FileFormat::PNG:
    case io::FileFormat::PVR:
        readSurfaceFromSurfaceBuffer(dst, dstPitch, w, h, dstFmt, dstPal, dstPalFmt);
        break;
    default:
        readScanlines(dst, dstPitch, w, h, dstFmt, dstPal, dstPalFmt);
        break;
    }
}

// Reads one source row at a time into m_rowBuffer, then copies or converts it into place. The
// stream must stand at the first row, where the header reader left it.
void ImageReader::readScanlines(void* dst, int dstPitch, int w, int h,
                                const gr::SurfaceFormat& dstFmt, const void* dstPal,
                                const gr::SurfaceFormat& dstPalFmt) {
    LANG_ASSERT(w == m_width);
    LANG_ASSERT(h == m_height);
    // Never empty, so that rows of width 0 still have a buffer to point at.
    m_rowBuffer.assign(std::max<size_t>(2 * static_cast<size_t>(m_rowBytes), 1), 0);
    uint8_t* row = m_rowBuffer.data();
    // The bytes that hold pixels, without row padding: 3 pixels of 24 bits are 9 bytes even if the
    // file row has 12. Copying the padding too could write past the end of a tight destination.
    const size_t copyBytes = (static_cast<size_t>(w) * m_fmt.bitsPerPixel() + 7) / 8;

    for (int r = 0; r < h; ++r) {
        if (m_fileFormat == io::FileFormat::JPG)
            readScanline_jpg(row);
        else if (m_rle)
            readScanline_tgaRLE(row);
        else
            readFully(*m_in, row, m_rowBytes);

        // In a bottom-up file the first row read is the lowest one: with h = 4, row 0 goes to
        // destination row 3.
        const int dstRow = m_bottomUp ? h - 1 - r : r;
        uint8_t* out = static_cast<uint8_t*>(dst) + static_cast<ptrdiff_t>(dstRow) * dstPitch;
        if (dstFmt == m_fmt) {
            // A surface of width 0 may have no destination at all.
            if (copyBytes > 0)
                std::memcpy(out, row, copyBytes);
        } else {
            dstFmt.copyPixels(out, dstPalFmt, dstPal, m_fmt, row, m_paletteFmt, m_palette, w);
        }
    }
}

// Hands out the surface at m_surfaceIndex and then steps to the next one.
void ImageReader::readSurfaceFromSurfaceBuffer(void* dst, int dstPitch, int w, int h,
                                               const gr::SurfaceFormat& dstFmt, const void* dstPal,
                                               const gr::SurfaceFormat& dstPalFmt) {
    LANG_ASSERT(m_surfaceIndex >= 0 && m_surfaceIndex < static_cast<int>(m_surfaceBuffer.size()));
    const Surface& s = m_surfaceBuffer[m_surfaceIndex];
    LANG_ASSERT(s.width == w);
    LANG_ASSERT(s.height == h);

    // Blocks in the same format are copied whole and dstPitch is not used, so dst must have room
    // for all of the surface's data.
    if (m_fmt.compressed() && dstFmt == m_fmt) {
        std::memcpy(dst, s.data.data(), s.data.size());
    } else {
        // One row of 4x4 blocks for DXT sources, one row of pixels otherwise.
        const int srcPitch = m_fmt.getMemoryUsage(s.width, 1);
        dstFmt.copyPixels(dst, dstPitch, dstPalFmt, dstPal, m_fmt, s.data.data(), srcPitch,
                          m_paletteFmt, m_palette, w, h);
    }

    // The reader's size follows the next surface, for example a smaller mip level. After the last
    // surface the size stays as it is, and a further call fails the index assertion above.
    ++m_surfaceIndex;
    if (m_surfaceIndex < static_cast<int>(m_surfaceBuffer.size())) {
        m_width = m_surfaceBuffer[m_surfaceIndex].width;
        m_height = m_surfaceBuffer[m_surfaceIndex].height;
    }
}

// Takes 64-bit sizes so that large unsigned header fields arrive without wrapping to negative.
// Each side is limited on its own before the two are checked together.
void ImageReader::checkImageSize(int64_t w, int64_t h) const {
    if (w > MAX_DIMENSION || h > MAX_DIMENSION || !fitsSurfaceLimit(w, h))
        lang::throwError(io::IOException(
            lang::Format("Image too large ({1}x{2}) while loading \"{0}\"", m_in->toString(),
                         static_cast<double>(w), static_cast<double>(h))));
}

// One read has to deliver everything; a short count is an error and is not retried.
void ImageReader::readFully(io::InputStream& in, void* buffer, int bytes) {
    if (in.read(buffer, bytes) != bytes)
        lang::throwError(io::IOException(
            lang::Format("Failed to read {0} bytes from {1}", bytes, in.toString())));
}

void ImageReader::skipFully(io::InputStream& in, int64_t count) {
    // File streams skip past their end without complaint, so a known length is checked too.
    const int available = in.available();
    if (count < 0 || count > INT_MAX || (available >= 0 && count > available) ||
        in.skip(static_cast<int>(count)) != count)
        lang::throwError(io::IOException(lang::Format("Failed to skip {0} bytes in {1}",
                                                      static_cast<double>(count), in.toString())));
}

// Turns file entries in blue, green, red order into 4-byte entries in red, green, blue order. The
// 3-byte entry 10 20 30 becomes 30 20 10 0, its fourth byte coming from the zeroed word.
void ImageReader::readColorMap(io::InputStream& in, int entrySize, int entries, uint8_t* palette) {
    LANG_ASSERT(entrySize >= 0 && entrySize <= 4);
    LANG_ASSERT(entries >= 0 && entries <= 256);
    for (int i = 0; i < entries; ++i) {
        uint8_t word[4] = {};
        readFully(in, word, entrySize);
        palette[4 * i] = word[2];
        palette[4 * i + 1] = word[1];
        palette[4 * i + 2] = word[0];
        palette[4 * i + 3] = word[3];
    }
}

// Builds the value byte by byte, so neither the host's byte order nor the alignment of data
// matters.
uint32_t ImageReader::getUInt16LE(const void* data, int offset) {
    const uint8_t* p = static_cast<const uint8_t*>(data) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// The bytes are widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t ImageReader::getUInt32LE(const void* data, int offset) {
    const uint8_t* p = static_cast<const uint8_t*>(data) + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace img
