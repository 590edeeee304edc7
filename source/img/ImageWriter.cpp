/*
 * Encodes a block of pixels as PNG or JPEG, or copies it out raw. write picks the path; both
 * encoders first convert the caller's format, PNG one row at a time through a callback and JPEG
 * into one whole buffer, and then hand a StreamWriter to the C codec. Once the codec returns, a
 * failure of the stream is rethrown before the result code is turned into an io::IOException.
 */
#include "img/ImageWriter.h"

#include "img/JpegCodec.h"
#include "img/PngCodec.h"
#include "img/StreamBridge.h"
#include "io/IOException.h"
#include "lang/Assert.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cstdint>
#include <vector>

namespace img {

namespace {

// Converts the source one row at a time into the row format libpng receives.
struct PngRowSource {
    const uint8_t* pixels;
    int width;
    int srcPitch;
    gr::SurfaceFormat srcFmt;
    gr::SurfaceFormat rowFmt;
    // Holds one converted row and is reused, so its contents last until the next pngRow call.
    std::vector<uint8_t> row;
};

// The caller is C code, which an exception must not unwind, hence noexcept. Row y is found by
// offset: with 4-byte pixels and a width of 10, row 3 starts at byte 120.
extern "C" const unsigned char* pngRow(void* user, uint32_t y) noexcept {
    auto* source = static_cast<PngRowSource*>(user);
    const gr::SurfaceFormat none;
    source->rowFmt.copyPixels(source->row.data(), none, nullptr, source->srcFmt,
                              source->pixels + static_cast<size_t>(y) * source->srcPitch, none,
                              nullptr, source->width);
    return source->row.data();
}

} // namespace

void ImageWriter::write(io::OutputStream& out, io::FileFormat fileFormat, const void* pixels,
                        int width, int height, const gr::SurfaceFormat& pixelFormat,
                        const gr::SurfaceFormat&) {
    switch (fileFormat) {
    case io::FileFormat::JPG:
        writeJPG(out, pixels, width, height, pixelFormat, 100);
        break;
    case io::FileFormat::PNG:
        writePNG(out, pixels, width, height, pixelFormat);
        break;
    case io::FileFormat::RAW:
        // RAW carries no header, so whoever loads it has to know size and format from elsewhere.
        out.write(pixels, pixelFormat.getMemoryUsage(width, height));
        break;
    default:
        lang::throwError(io::IOException(
            lang::Format("Unsupported ImageWriter file format {0}", io::toString(fileFormat))));
    }
}

void ImageWriter::writePNG(io::OutputStream& out, const void* pixels, int width, int height,
                           const gr::SurfaceFormat& pixelFormat) {
    LANG_ASSERT(width >= 0 && height >= 0);
    // Both row formats are blue first in memory, because imgPngWrite has libpng swap each pixel to
    // PNG's red-first order.
    const bool alpha = pixelFormat.hasAlpha();
    PngRowSource source{static_cast<const uint8_t*>(pixels),
                        width,
                        pixelFormat.getMemoryUsage(width, 1),
                        pixelFormat,
                        alpha ? gr::SurfaceFormat::SURFACE_A8R8G8B8
                              : gr::SurfaceFormat::SURFACE_R8G8B8,
                        {}};
    source.row.assign(static_cast<size_t>(source.rowFmt.getMemoryUsage(width, 1)), 0);

    detail::StreamWriter sink;
    sink.out = &out;
    char message[IMG_PNG_MESSAGE_SIZE];
    const int result =
        imgPngWrite(detail::writeToStream, &sink, static_cast<uint32_t>(width),
                    static_cast<uint32_t>(height), alpha, pngRow, &source, message, sizeof message);
    // Goes before the switch, so an exception raised by the stream itself reaches the caller
    // instead of the codec's general message about a failed write.
    sink.rethrowFailure();
    switch (result) {
    case IMG_CODEC_OK:
        return;
    case IMG_CODEC_CREATE_FAILED:
        lang::throwError(io::IOException(lang::Format(
            "png_create_write_struct failed while saving \"{0}\" ({1}x{2}, srcformat {3})",
            out.toString(), width, height, pixelFormat.toString())));
    case IMG_CODEC_INFO_FAILED:
        lang::throwError(io::IOException(
            lang::Format("png_create_info_struct failed while saving \"{0}\" ({1}x{2}, format {3})",
                         out.toString(), width, height, pixelFormat.toString())));
    default:
        lang::throwError(io::IOException(
            lang::Format("PNG writing failed while saving \"{0}\": {1}", out.toString(), message)));
    }
}

void ImageWriter::writeJPG(io::OutputStream& out, const void* pixels, int width, int height,
                           const gr::SurfaceFormat& pixelFormat, int quality) {
    LANG_ASSERT(width >= 0 && height >= 0);
    // Red first in memory, as the encoder expects, the reverse of the PNG row format.
    const gr::SurfaceFormat rgb(gr::SurfaceFormat::SURFACE_B8G8R8);
    const gr::SurfaceFormat none;
    // Widened to size_t before multiplying, so the product is not computed in int; 640 x 480 takes
    // 921600 bytes.
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 3, 0);
    rgb.copyPixels(buffer.data(), width * 3, none, nullptr, pixelFormat, pixels,
                   pixelFormat.getMemoryUsage(width, 1), none, nullptr, width, height);

    detail::StreamWriter sink;
    sink.out = &out;
    char message[IMG_JPEG_MESSAGE_SIZE];
    const int result = imgJpegEncode(detail::writeToStream, &sink, static_cast<uint32_t>(width),
                                     static_cast<uint32_t>(height), buffer.data(), quality, message,
                                     sizeof message);
    sink.rethrowFailure();
    if (result != IMG_CODEC_OK)
        lang::throwError(
            io::IOException(lang::Format("JPEG {0} writing failed: {1}", out.toString(), message)));
}

} // namespace img
