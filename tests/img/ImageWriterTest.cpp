/*
 * Encodes small pixel buffers with ImageWriter and inspects what reaches the output stream.
 * RecordingStream collects the bytes, which are then compared directly, decoded by libpng, walked
 * as JPEG segments or read back through ImageReader. Checking with libpng keeps a mistake shared
 * by writer and reader from cancelling itself out. Failures are provoked by impossible sizes or by
 * a stream that throws, and are compared by message.
 */
#include "img/ImageWriter.h"

#include "ImageTestSupport.h"
#include "img/ImageReader.h"
#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <numeric>

using namespace imgtest;
using img::ImageWriter;
using SF = gr::SurfaceFormat;

namespace {

// Keeps every block written, in order.
class RecordingStream : public io::OutputStream {
public:
    RecordingStream() : io::OutputStream(nullptr) {}
    // Copies the data at once, so the writer may reuse its buffer after the call. The block sizes
    // are kept apart from the bytes because joining the blocks loses where one ended.
    void write(const void* data, int count) override {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        blocks.push_back(count);
    }
    std::string toString() const override { return "out.img"; }

    Bytes bytes;
    std::vector<int> blocks;
};

// An output stream that fails at the first write. Within this unnamed namespace the name hides the
// input stream FailingStream that the using directive brings in from imgtest; outside it the plain
// name would be ambiguous.
class FailingStream : public io::OutputStream {
public:
    FailingStream() : io::OutputStream(nullptr) {}
    void write(const void*, int) override {
        lang::throwError(io::IOException(lang::Format("disk full")));
    }
    std::string toString() const override { return "full.img"; }
};

// What libpng itself makes of a file: the header's colour type and the pixels.
struct DecodedPng {
    // Stays -1 when the file is too short to hold the header, which no expected value matches.
    int colorType = -1;
    int bitDepth = -1;
    Bytes pixels;
};

// The format argument sets only the layout of the decoded pixels. libpng converts to it whatever
// the file holds, so depth and colour type are taken from the raw header. A decoding failure
// leaves the pixels empty, and the caller's comparison then fails.
DecodedPng decodeWithLibpng(const Bytes& file, png_uint_32 format) {
    DecodedPng out;
    // An 8-byte signature, 8 bytes of chunk length and type, then 4 each of width and height put
    // bit depth at 24 and colour type at 25, so 26 bytes are needed.
    if (file.size() < 26)
        return out;
    out.bitDepth = file[24];
    out.colorType = file[25];
    png_image image{};
    // libpng's simplified interface wants the structure zeroed and the version set before the
    // first call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return out;
    image.format = format;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which matches the size PNG_IMAGE_SIZE gave.
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
        out.pixels.clear();
    return out;
}

TEST(ImageWriterTest, RawIsTheSourceBytes) {
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    RecordingStream out;
    ImageWriter::write(out, io::FileFormat::RAW, pixels.data(), 2, 2, SF::SURFACE_A8B8G8R8);
    EXPECT_EQ(out.bytes, pixels);
}

TEST(ImageWriterTest, RefusesOtherFileFormats) {
    const Bytes pixels(16);
    RecordingStream out;
    for (io::FileFormat f : {io::FileFormat::BMP, io::FileFormat::TGA, io::FileFormat::PVR})
        EXPECT_EQ(ioMessageOf([&] {
                      ImageWriter::write(out, f, pixels.data(), 2, 2, SF::SURFACE_A8B8G8R8);
                  }),
                  std::string("Unsupported ImageWriter file format ") + io::toString(f));
    // The refusal must come before the first write, so that no partial file is left behind.
    EXPECT_TRUE(out.bytes.empty());
}

TEST(ImageWriterTest, PngOfA8B8G8R8IsRgbaWithTheSameBytes) {
    Bytes pixels(5 * 3 * 4);
    // The 60 bytes run from 7 to 66 without repeating, so a swapped channel, pixel or row cannot
    // go unnoticed.
    std::iota(pixels.begin(), pixels.end(), 7);
    RecordingStream out;
    ImageWriter::write(out, io::FileFormat::PNG, pixels.data(), 5, 3, SF::SURFACE_A8B8G8R8);
    const DecodedPng png = decodeWithLibpng(out.bytes, PNG_FORMAT_RGBA);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.pixels, pixels);
}

// Formats without alpha give colour type 2; each source row is read at the format's
// own pixel size.
TEST(ImageWriterTest, PngWithoutAlphaIsRgb) {
    struct Case {
        SF::SurfaceFormatType type;
        Bytes source; // 2 x 2 pixels
        Bytes rgb;
    };
    // The sources are given in memory order. X8R8G8B8 stores 3, 2, 1, 0 for the colour 1, 2, 3 and
    // loses its fourth byte. In R5G6B5 the bytes 0x00, 0xF8 form 0xF800, full red, which widens to
    // 255. B8G8R8 already has red first and passes unchanged.
    const Case cases[] = {
        {SF::SURFACE_X8R8G8B8,
         {3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {SF::SURFACE_R5G6B5,
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF},
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
        {SF::SURFACE_B8G8R8,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        RecordingStream out;
        ImageWriter::writePNG(out, c.source.data(), 2, 2, c.type);
        const DecodedPng png = decodeWithLibpng(out.bytes, PNG_FORMAT_RGB);
        EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB) << SF(c.type).toString();
        EXPECT_EQ(png.pixels, c.rgb) << SF(c.type).toString();
    }
}

// The alpha bytes vary as well, so colours multiplied by alpha on either side would break the
// equality.
TEST(ImageWriterTest, PngReadsBackThroughTheReader) {
    Bytes pixels(4 * 3 * 4);
    std::iota(pixels.begin(), pixels.end(), 100);
    RecordingStream out;
    ImageWriter::writePNG(out, pixels.data(), 4, 3, SF::SURFACE_A8B8G8R8);
    img::ImageReader r(memoryStream(out.bytes), io::FileFormat::PNG);
    EXPECT_EQ(r.format().type(), SF::SURFACE_A8B8G8R8);
    EXPECT_EQ(readNative(r), pixels);
}

TEST(ImageWriterTest, EncodingFailuresNameTheStream) {
    // Large enough for one row of the widest case, 70000 pixels of four bytes.
    const Bytes pixels(70000 * 4);
    RecordingStream out;
    struct Case {
        const char* what;
        std::function<void()> write;
        const char* message;
    };
    // These errors arise inside libpng and libjpeg. They must come out as exceptions that carry
    // the library's own text together with the stream's name.
    const Case cases[] = {
        {"PNG of width 0",
         [&] { ImageWriter::writePNG(out, pixels.data(), 0, 2, SF::SURFACE_A8B8G8R8); },
         "PNG writing failed while saving \"out.img\": Invalid IHDR data"},
        {"JPEG of width 0",
         [&] { ImageWriter::writeJPG(out, pixels.data(), 0, 2, SF::SURFACE_A8B8G8R8, 90); },
         "JPEG out.img writing failed: Empty JPEG image (DNL not supported)"},
        {"JPEG wider than libjpeg takes",
         [&] { ImageWriter::writeJPG(out, pixels.data(), 70000, 1, SF::SURFACE_A8B8G8R8, 90); },
         "JPEG out.img writing failed: Maximum supported image dimension is 65500 pixels"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ioMessageOf(c.write), c.message) << c.what;
}

// The stream is called from within the encoders, yet its exception must arrive as thrown. The bare
// text shows that no "writing failed" prefix was wrapped around it.
TEST(ImageWriterTest, StreamExceptionsPassUnchanged) {
    const Bytes pixels(8 * 8 * 4, 0x40);
    FailingStream out;
    for (io::FileFormat f : {io::FileFormat::PNG, io::FileFormat::JPG, io::FileFormat::RAW})
        EXPECT_EQ(ioMessageOf([&] {
                      ImageWriter::write(out, f, pixels.data(), 8, 8, SF::SURFACE_A8B8G8R8);
                  }),
                  "disk full")
            << io::toString(f);
}

// Noise keeps the compressed file larger than one 16384-byte buffer.
Bytes noise(int width, int height) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    uint32_t state = 12345;
    for (uint8_t& b : pixels) {
        // A linear congruential generator with a fixed seed, so each run gets the same pixels; the
        // unsigned arithmetic wraps at 2^32. The byte is taken from bits 16 to 23 because the
        // lowest bits of such a generator repeat after short periods and would compress well.
        state = state * 1103515245 + 12345;
        b = static_cast<uint8_t>(state >> 16);
    }
    return pixels;
}

TEST(ImageWriterTest, JpegIsWrittenInBlocksOf16384Bytes) {
    const Bytes pixels = noise(128, 128);
    RecordingStream out;
    ImageWriter::write(out, io::FileFormat::JPG, pixels.data(), 128, 128, SF::SURFACE_A8B8G8R8);
    // Two blocks are the least that shows a full buffer being flushed before the end. The ASSERT
    // also keeps back() below from being called on an empty vector.
    ASSERT_GE(out.blocks.size(), 2u);
    // The last block is left out of the loop, as it carries only what remained in the buffer.
    for (size_t i = 0; i + 1 < out.blocks.size(); ++i)
        EXPECT_EQ(out.blocks[i], 16384) << "block " << i;
    EXPECT_GT(out.blocks.back(), 0);
    EXPECT_LT(out.blocks.back(), 16384);
    EXPECT_EQ(out.bytes[0], 0xFF);
    EXPECT_EQ(out.bytes[1], 0xD8);
}

// Quality 100 makes every quantisation step 1.
TEST(ImageWriterTest, JpegThroughWriteHasQuality100) {
    const Bytes pixels = noise(16, 16);
    RecordingStream out;
    ImageWriter::write(out, io::FileFormat::JPG, pixels.data(), 16, 16, SF::SURFACE_A8B8G8R8);
    int tables = 0;
    const Bytes& b = out.bytes;
    // Walks the segments from behind the start marker and stops at 0xDA, after which compressed
    // data follows that has no segment lengths.
    for (size_t i = 2; i + 4 < b.size() && !(b[i] == 0xFF && b[i + 1] == 0xDA);) {
        ASSERT_EQ(b[i], 0xFF);
        // The length is big-endian and counts its own two bytes but not the marker, so the next
        // segment is at i + 2 + length.
        const size_t length = b[i + 2] << 8 | b[i + 3];
        if (b[i + 1] == 0xDB) {
            // A table is one byte of precision and number plus 64 steps, 65 in all, and a segment
            // may hold several. Length 67 gives one pass, 132 gives two.
            for (size_t t = i + 4; t < i + 2 + length; t += 65, ++tables) {
                ASSERT_EQ(b[t] >> 4, 0) << "8-bit table";
                for (size_t k = 1; k <= 64; ++k)
                    EXPECT_EQ(b[t + k], 1);
            }
        }
        i += 2 + length;
    }
    // One table for brightness and one for colour; the count also proves that the loop above found
    // tables to check.
    EXPECT_EQ(tables, 2);
}

TEST(ImageWriterTest, JpegReadsBackClose) {
    const Rgba quadrants[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    Bytes pixels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Integer division picks the quadrant: x = 9, y = 3 gives 0 * 2 + 1, green.
            const Rgba& c = quadrants[(y / 8) * 2 + x / 8];
            uint8_t* p = pixels.data() + (y * 16 + x) * 4;
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
            p[3] = 255;
        }
    RecordingStream out;
    ImageWriter::write(out, io::FileFormat::JPG, pixels.data(), 16, 16, SF::SURFACE_A8B8G8R8);
    img::ImageReader r(memoryStream(out.bytes), io::FileFormat::JPG);
    const Bytes abgr = readAs(r, SF::SURFACE_A8B8G8R8);
    // Chroma subsampling blurs the quadrants' borders; their middles stay close.
    for (int q = 0; q < 4; ++q) {
        // Samples 4 pixels into a quadrant, so q = 3 reads (12, 12). The tolerance of 8 allows for
        // the loss that JPEG has even at full quality.
        const int x = (q % 2) * 8 + 4, y = (q / 2) * 8 + 4;
        EXPECT_TRUE(near(pixelAt(abgr, 16, x, y), quadrants[q], 8)) << pixelAt(abgr, 16, x, y);
    }
}

} // namespace
