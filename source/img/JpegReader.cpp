/*
 * Connects ImageReader to the JPEG decoder. The header step creates the decoder, starts it and
 * records the image's layout; rows are decoded later, one per call, while the surface is being
 * read. Both members stay in use between these steps, and a failure at any of them goes through
 * throwJpegFailure.
 */
#include "img/ImageReader.h"

#include "img/JpegCodec.h"
#include "img/StreamBridge.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/OutOfMemoryException.h"
#include "lang/throwError.h"

namespace img {

namespace {

// libjpeg's working memory (whole-image buffers of multi-scan files) stays below this.
constexpr long MAX_DECODER_MEMORY = 256L << 20;

} // namespace

void ImageReader::JpegDecoderDeleter::operator()(ImgJpegDecoder* decoder) const {
    imgJpegDecoderDestroy(decoder);
}

void ImageReader::throwJpegFailure() const {
    // Stream failures become the reader's own report, as libjpeg errors do; anything
    // that is not an engine exception passes unchanged.
    if (m_jpegStream && m_jpegStream->error) {
        try {
            std::rethrow_exception(m_jpegStream->error);
        } catch (const lang::Exception&) {
        }
    }
    lang::throwError(io::IOException(lang::Format("JPEG {0} reading failed", m_in->toString())));
}

void ImageReader::readHeader_jpg() {
    m_jpegStream = std::make_unique<detail::StreamReader>();
    m_jpegStream->in = m_in.ptr();
    // The decoder keeps a raw pointer to the StreamReader. m_jpegStream is declared before m_jpeg
    // and so is destroyed after it.
    m_jpeg.reset(imgJpegDecoderCreate(detail::readFromStream, m_jpegStream.get()));
    if (!m_jpeg)
        lang::throw_OutOfMemoryException();

    ImgJpegInfo info;
    if (imgJpegDecoderStart(m_jpeg.get(), MAX_DECODER_MEMORY, &info) != IMG_CODEC_OK)
        throwJpegFailure();

    m_width = static_cast<int32_t>(info.width);
    m_height = static_cast<int32_t>(info.height);
    m_bitsPerPixel = info.components * 8;
    // A 640-pixel row of 3 components takes 1920 bytes.
    m_rowBytes = m_width * info.components;
    m_surfaces = 1;
    m_bottomUp = false;
    m_fmt = gr::SurfaceFormat::SURFACE_B8G8R8;
    m_paletteFmt = gr::SurfaceFormat();

    // m_fmt describes three-byte pixels, so any other component count is refused before a row is
    // read.
    if (info.components != 3)
        lang::throwError(io::IOException(
            lang::Format("Grayscale JPG ({0}) is not supported", m_in->toString())));
    checkImageSize(m_width, m_height);
}

void ImageReader::readScanline_jpg(uint8_t* row) {
    if (imgJpegDecoderReadRow(m_jpeg.get(), row) != IMG_CODEC_OK)
        throwJpegFailure();
}

void ImageReader::readSurface_jpg(void* dst, int dstPitch, int w, int h,
                                  const gr::SurfaceFormat& dstFmt, const void* dstPal,
                                  const gr::SurfaceFormat& dstPalFmt) {
    readScanlines(dst, dstPitch, w, h, dstFmt, dstPal, dstPalFmt);
    // Comes after the rows, since libjpeg refuses to finish early. It also destroys the libjpeg
    // object, so another row request would fail.
    if (imgJpegDecoderFinish(m_jpeg.get()) != IMG_CODEC_OK)
        throwJpegFailure();
}

} // namespace img
