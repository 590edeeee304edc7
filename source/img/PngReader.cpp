/*
 * Decodes a complete PNG image during the header step, so one filled surface is ready when
 * readHeader_png returns. The signature is checked on the stream directly; after that the codec
 * pulls its bytes through a StreamReader and answers with a result code. checkResult turns that
 * code, or an exception kept by the StreamReader, into a throw. The surface format has to be
 * settled before the rows are laid out, because the buffer size is derived from it.
 */
#include "img/ImageReader.h"

#include "img/PngCodec.h"
#include "img/StreamBridge.h"
#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <png.h>

#include <cstring>

namespace img {

namespace {

// Releases libpng's structures on every way out of the reader.
class PngReaderCloser {
public:
    explicit PngReaderCloser(ImgPngReader& reader) : m_reader(reader) {}
    ~PngReaderCloser() { imgPngReadClose(&m_reader); }
    PngReaderCloser(const PngReaderCloser&) = delete;
    PngReaderCloser& operator=(const PngReaderCloser&) = delete;

private:
    ImgPngReader& m_reader;
};

[[noreturn]] void refuse(const io::InputStream& in, const char* pattern) {
    lang::throwError(io::IOException(lang::Format(pattern, in.toString())));
}

// Stream failures pass unchanged; libpng's own errors carry its message.
void checkResult(int result, const detail::StreamReader& stream, const ImgPngReader& reader,
                 const io::InputStream& in) {
    // The kept exception goes first: a failed callback hands the codec only -1, so the result code
    // alone would hide the real cause.
    stream.rethrowFailure();
    switch (result) {
    case IMG_CODEC_OK:
        return;
    case IMG_CODEC_CREATE_FAILED:
        refuse(in, "png_create_read_struct failed while loading \"{0}\"");
    case IMG_CODEC_INFO_FAILED:
        refuse(in, "png_create_info_struct failed while loading \"{0}\"");
    default:
        lang::throwError(io::IOException(lang::Format(
            "PNG reading failed while loading \"{0}\": {1}", in.toString(), reader.message)));
    }
}

} // namespace

void ImageReader::readHeader_png() {
    io::InputStream& in = *m_in;

    uint8_t signature[8] = {};
    // A stream with fewer than 8 bytes leaves zeros in the array, which cannot match a PNG
    // signature, so the count read need not be looked at.
    in.read(signature, 8);
    if (png_sig_cmp(signature, 0, 8) != 0)
        refuse(in, "png_check_sig failed while loading \"{0}\". File is not png?");

    detail::StreamReader stream;
    stream.in = &in;
    ImgPngReader reader{};
    // Declared after stream and reader, so it is destroyed before them and closes the codec while
    // both still exist. It also runs when reading the header fails.
    PngReaderCloser closer(reader);
    ImgPngHeader header;
    checkResult(imgPngReadHeader(&reader, detail::readFromStream, &stream, MAX_DIMENSION, &header),
                stream, reader, in);

    gr::SurfaceFormat fmt;
    switch (header.colorType) {
    case PNG_COLOR_TYPE_GRAY:
        fmt = gr::SurfaceFormat::SURFACE_L8;
        break;
    case PNG_COLOR_TYPE_RGB:
        fmt = gr::SurfaceFormat::SURFACE_B8G8R8;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        fmt = gr::SurfaceFormat::SURFACE_P8;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        fmt = gr::SurfaceFormat::SURFACE_A8L8;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        fmt = gr::SurfaceFormat::SURFACE_A8B8G8R8;
        break;
    default:
        refuse(in, "Unsupported colour type while loading \"{0}\"");
    }

    if (header.colorType == PNG_COLOR_TYPE_PALETTE) {
        // Alpha starts at 255, and only the entries in the transparency table replace it further
        // down: with 3 of them, bytes 3, 7 and 11 change.
        std::memset(m_palette, 0xFF, sizeof m_palette);
        for (int i = 0; i < header.paletteSize; ++i) {
            m_palette[4 * i] = header.palette[i][2];
            m_palette[4 * i + 1] = header.palette[i][1];
            m_palette[4 * i + 2] = header.palette[i][0];
        }
        m_paletteFmt = gr::SurfaceFormat::SURFACE_A8R8G8B8;
    }

    // RGB with 8 bits per channel gives 8 * 3 = 24 and passes; with 16 bits it gives 48 and is
    // refused.
    if (fmt.bitsPerPixel() != header.bitDepth * header.channels)
        refuse(in, "16 bits per channel not supported while loading \"{0}\"");

    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    checkImageSize(width, height);
    const int rowBytes = fmt.getMemoryUsage(width, 1);
    // The row pointers below lie rowBytes apart, so a codec row of another length would not fit
    // its slot.
    if (header.rowBytes != static_cast<size_t>(rowBytes))
        lang::throwError(io::IOException(lang::Format(
            "Image too large ({1}x{2}) while loading \"{0}\"", in.toString(), width, height)));

    m_width = width;
    m_height = height;
    m_bitsPerPixel = fmt.bitsPerPixel();
    m_rowBytes = rowBytes;
    m_mipLevels = 1;
    m_surfaces = 1;
    m_fmt = fmt;

    // The single transparent colour of grey and RGB images gives no alpha.
    if (header.colorType == PNG_COLOR_TYPE_PALETTE)
        for (int i = 0; i < header.transparencySize; ++i)
            m_palette[4 * i + 3] = header.transparency[i];

    m_surfaceBuffer.resize(1);
    Surface& s = m_surfaceBuffer[0];
    s.width = width;
    s.height = height;
    s.data.assign(static_cast<size_t>(rowBytes) * height, 0);
    // These pointers go straight into s.data, which must not be resized until the codec has filled
    // it.
    std::vector<unsigned char*> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = s.data.data() + static_cast<size_t>(y) * rowBytes;
    checkResult(imgPngReadImage(&reader, rows.data()), stream, reader, in);
}

} // namespace img
