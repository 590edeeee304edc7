#pragma once

#include "gr/SurfaceFormat.h"
#include "io/FileFormat.h"
#include "io/InputStream.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ImgJpegDecoder;

namespace img {

namespace detail {
struct StreamReader;
}

/// Decodes an image file (BMP, TGA, JPEG, PNG or PVR) into one or more surfaces, the
/// mip levels and cube faces of a texture, and hands each out converted into any
/// surface format. Malformed or unsupported files are reported as io::IOException
/// naming the stream; PVR pixel formats without a surface format as lang::Exception.
class ImageReader : public lang::Object {
public:
    /// The pixels of one surface decoded in advance, getMemoryUsage bytes of its size.
    struct Surface {
        std::vector<uint8_t> data;
        int32_t width = 0;
        int32_t height = 0;
    };

    /// Largest width or height accepted from a file's header.
    static constexpr int MAX_DIMENSION = 16384;
    /// Most pixel bytes a file may announce in all.
    static constexpr int64_t MAX_IMAGE_BYTES = int64_t(256) << 20;
    /// Most surfaces (levels times faces or surfaces) a PVR file may hold.
    static constexpr int MAX_SURFACES = 4096;

    /// Reads the file's header; PNG and PVR files are decoded whole here. The stream is
    /// kept for the reader's life.
    ImageReader(lang::Ptr<io::InputStream> in, io::FileFormat fileFormat);
    ~ImageReader() override;

    /// Size of the surface the next readSurface delivers.
    int surfaceWidth() const { return m_width; }
    int surfaceHeight() const { return m_height; }
    int mipLevels() const { return m_mipLevels; }
    gr::SurfaceFormat format() const { return m_fmt; }

    /// Writes the current surface top row first into dst, dstPitch bytes per row,
    /// converted into dstFmt (with dstPal in dstPalFmt when dstFmt is paletted), and
    /// moves on to the next surface. w and h must be the reported size.
    void readSurface(void* dst, int dstPitch, int w, int h, const gr::SurfaceFormat& dstFmt,
                     const void* dstPal, const gr::SurfaceFormat& dstPalFmt);

    /// One read of exactly bytes bytes, else io::IOException "Failed to read ...".
    static void readFully(io::InputStream& in, void* buffer, int bytes);
    /// Reads entries colour-table entries of entrySize (at most 4) bytes into 4-byte
    /// palette entries, turning blue, green, red into red, green, blue.
    static void readColorMap(io::InputStream& in, int entrySize, int entries, uint8_t* palette);
    /// Little-endian values at any byte offset.
    static uint32_t getUInt16LE(const void* data, int offset);
    static uint32_t getUInt32LE(const void* data, int offset);

private:
    struct JpegDecoderDeleter {
        void operator()(ImgJpegDecoder* decoder) const;
    };

    lang::Ptr<io::InputStream> m_in;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitsPerPixel = 0;
    int32_t m_rowBytes = 0;
    int32_t m_mipLevels = 1;
    int32_t m_surfaces = 0;
    int32_t m_surfaceIndex = 0;
    uint8_t m_palette[256 * 4] = {};
    gr::SurfaceFormat m_fmt;
    gr::SurfaceFormat m_paletteFmt;
    io::FileFormat m_fileFormat;
    bool m_bottomUp = false;
    bool m_rle = false;
    bool m_cubeMap = false;
    std::unique_ptr<detail::StreamReader> m_jpegStream;
    std::unique_ptr<ImgJpegDecoder, JpegDecoderDeleter> m_jpeg;
    std::vector<Surface> m_surfaceBuffer;
    std::vector<uint8_t> m_rowBuffer;

    void readScanlines(void* dst, int dstPitch, int w, int h, const gr::SurfaceFormat& dstFmt,
                       const void* dstPal, const gr::SurfaceFormat& dstPalFmt);
    void readSurfaceFromSurfaceBuffer(void* dst, int dstPitch, int w, int h,
                                      const gr::SurfaceFormat& dstFmt, const void* dstPal,
                                      const gr::SurfaceFormat& dstPalFmt);

    void readHeader_bmp();
    void readHeader_tga();
    void readHeader_jpg();
    void readHeader_png();
    void readHeader_pvr();
    void readHeader_pvr3();
    void readHeader_pvrLegacy(uint32_t headerSize);
    void checkPvrLayout(int64_t width, int64_t height, int64_t mipLevels, int64_t entriesPerLevel,
                        int64_t copies);
    void readPvrSurface(Surface& s, int level);

    void readScanline_jpg(uint8_t* row);
    void readScanline_tgaRLE(uint8_t* row);
    void readSurface_jpg(void* dst, int dstPitch, int w, int h, const gr::SurfaceFormat& dstFmt,
                         const void* dstPal, const gr::SurfaceFormat& dstPalFmt);
    [[noreturn]] void throwJpegFailure() const;

    /// Whether a w x h surface stays within the byte limit in any format of up to 32
    /// bits per pixel, so that its size in bytes fits an int.
    static bool fitsSurfaceLimit(int64_t w, int64_t h) { return w * h * 4 < MAX_IMAGE_BYTES; }
    /// Refuses a BMP, TGA, JPEG or PNG header's size over MAX_DIMENSION or the byte
    /// limit with io::IOException naming the stream.
    void checkImageSize(int64_t w, int64_t h) const;
    /// Skips count bytes of the stream; a count outside it is io::IOException.
    static void skipFully(io::InputStream& in, int64_t count);
};

} // namespace img
