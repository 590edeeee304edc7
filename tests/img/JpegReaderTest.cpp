/*
 * Tests JPEG decoding through ImageReader, from colour files to refused, damaged and cut ones and
 * streams that fail. A test opens a fixture or an edited copy of its bytes, then compares pixels
 * or the exception text. The constructor parses the header, so header errors are expected there,
 * while errors in the rows appear only when the surface is read. The two offset helpers find the
 * bytes to change or the place to cut.
 */
#include "img/ImageReader.h"

#include "ImageTestSupport.h"
#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace imgtest;
using img::ImageReader;
using SF = gr::SurfaceFormat;

namespace {

// make_fixtures.py's 16 x 16 picture: red and green on top, blue and white below.
const Rgba QUADRANTS[4] = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

// Integer division picks the cell of the 2 x 2 grid: (9, 3) gives 0 * 2 + 1, green. Both
// coordinates must lie in 0..15.
Rgba quadrant(int x, int y) {
    return QUADRANTS[(y / 8) * 2 + x / 8];
}

// Quality 100 without chroma subsampling keeps flat 8 x 8 blocks within a few steps.
constexpr int TOLERANCE = 4;

ImageReader* openJpeg(const Bytes& bytes) {
    return new ImageReader(memoryStream(bytes), io::FileFormat::JPG);
}

// Offset of the first byte after the start-of-scan header.
size_t scanDataOffset(const Bytes& jpeg) {
    // The search starts behind the start-of-image marker. The two bytes after FF DA are a
    // big-endian length that counts itself, so a marker at 100 with length 12 gives 114.
    for (size_t i = 2; i + 3 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            return i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
    // ADD_FAILURE records the failure without leaving the function, so a value still has to be
    // returned.
    ADD_FAILURE() << "no start of scan";
    return 0;
}

size_t markerOffset(const Bytes& jpeg, uint8_t marker) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

TEST(JpegReaderTest, ColourFilesGiveRedGreenBlueRowsTopFirst) {
    for (const char* file : {"jpg_rgb.jpg", "jpg_progressive.jpg"}) {
        ImageReader r(fixtureStream(file), io::FileFormat::JPG);
        ASSERT_EQ(r.format().type(), SF::SURFACE_B8G8R8) << file;
        ASSERT_EQ(r.surfaceWidth(), 16);
        ASSERT_EQ(r.surfaceHeight(), 16);
        EXPECT_EQ(r.mipLevels(), 1);
        const Bytes rgb = readNative(r);
        // 768 bytes, so rows are not padded. The assertion is fatal because the loops below index
        // without checks.
        ASSERT_EQ(rgb.size(), 16u * 16 * 3);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* p = rgb.data() + (y * 16 + x) * 3;
                EXPECT_TRUE(near(Rgba{p[0], p[1], p[2], 255}, quadrant(x, y), TOLERANCE))
                    << file << " at " << x << "," << y;
            }
    }
}

TEST(JpegReaderTest, ConvertsRowsIntoOtherFormats) {
    ImageReader r(fixtureStream("jpg_rgb.jpg"), io::FileFormat::JPG);
    const Bytes abgr = readAs(r, SF::SURFACE_A8B8G8R8);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_TRUE(near(pixelAt(abgr, 16, x, y), quadrant(x, y), TOLERANCE));
}

TEST(JpegReaderTest, RefusesGreyAndFourChannelFiles) {
    for (const char* file : {"jpg_grey.jpg", "jpg_cmyk.jpg"}) {
        lang::Ptr<io::InputStream> in = fixtureStream(file);
        EXPECT_EQ(ioMessageOf([&] { ImageReader r(in, io::FileFormat::JPG); }),
                  "Grayscale JPG (" + in->toString() + ") is not supported");
    }
}

TEST(JpegReaderTest, BrokenDataFailsWithTheStreamsName) {
    Bytes lossless = fixtureBytes("jpg_rgb.jpg");
    // 0xC0 announces a baseline frame, 0xC3 a lossless one; nothing but the coding process
    // changes.
    lossless[markerOffset(lossless, 0xC0) + 1] = 0xC3;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty stream", {}},
        {"not a JPEG", fixtureBytes("png_rgb.png")},
        {"start of image only", {0xFF, 0xD8}},
        {"lossless process", lossless},
    };
    for (const Case& c : cases) {
        // Opening and reading share the lambda because either may throw; unique_ptr frees a reader
        // that did open.
        EXPECT_EQ(ioMessageOf([&] {
                      std::unique_ptr<ImageReader> r(openJpeg(c.bytes));
                      readNative(*r);
                  }),
                  "JPEG mem.img reading failed")
            << c.what;
    }
}

// The reader offers an end-of-image marker where the data stop, so the rows before the
// cut decode and the rest are filled in by libjpeg.
TEST(JpegReaderTest, FileCutShortStillDecodes) {
    Bytes file = fixtureBytes("jpg_rgb.jpg");
    const size_t scan = scanDataOffset(file);
    // The header stays whole and half of the scan data is kept: 600 bytes would become 300.
    file.resize(scan + (file.size() - scan) / 2);
    std::unique_ptr<ImageReader> r(openJpeg(file));
    const Bytes rgb = readNative(*r);
    const uint8_t* p = rgb.data();
    // Only the first pixel is checked, as the compressed data decide how many rows survive.
    EXPECT_TRUE(near(Rgba{p[0], p[1], p[2], 255}, QUADRANTS[0], TOLERANCE));
}

TEST(JpegReaderTest, StreamFailureInTheHeaderBecomesReadingFailure) {
    lang::Ptr<io::InputStream> in =
        new FailingStream(fixtureBytes("jpg_rgb.jpg"), 20, "failing.jpg");
    EXPECT_EQ(ioMessageOf([&] { ImageReader r(in, io::FileFormat::JPG); }),
              "JPEG failing.jpg reading failed");
}

// A decoder that failed while reading rows is released once; later reads fail again.
TEST(JpegReaderTest, StreamFailureInTheRowsBecomesReadingFailure) {
    const Bytes file = fixtureBytes("jpg_rgb.jpg");
    // The header and eight bytes of scan data arrive, so the constructor succeeds and the first
    // read fails.
    ImageReader r(new FailingStream(file, scanDataOffset(file) + 8, "failing.jpg"),
                  io::FileFormat::JPG);
    EXPECT_EQ(ioMessageOf([&] { readNative(r); }), "JPEG failing.jpg reading failed");
    EXPECT_EQ(ioMessageOf([&] { readNative(r); }), "JPEG failing.jpg reading failed");
}

// A reader whose surface is never read releases its decoder too (the sanitizer build
// checks for leaks).
TEST(JpegReaderTest, UnreadReaderReleasesItsDecoder) {
    ImageReader unread(fixtureStream("jpg_rgb.jpg"), io::FileFormat::JPG);
    EXPECT_EQ(unread.surfaceWidth(), 16);
}

} // namespace
