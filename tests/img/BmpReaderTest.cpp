/*
 * Feeds BMP files to ImageReader and checks either the pixels that come back or the message of the
 * failure. The input is a fixture file as it stands, fixture bytes patched at fixed header
 * offsets, or a file built field by field. Header faults surface in the constructor, so those
 * tests construct the reader inside ioMessageOf. Missing pixel bytes surface only when a surface
 * is read, so those tests construct first and read inside it. Patched bytes go through
 * memoryStream, whose default name mem.img is the one the expected messages carry.
 */
#include "img/ImageReader.h"

#include "ImageTestSupport.h"
#include "lang/Format.h"

#include <gtest/gtest.h>

#include <functional>

using namespace imgtest;
using img::ImageReader;
using SF = gr::SurfaceFormat;

namespace {

// The colours make_fixtures.py gives its 9 x 2 and 20 x 2 pictures.
const Rgba FIVE[5] = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 0, 0, 255}};

// The second row starts two colours further on, so swapped rows are noticed: (0, 0) is red but (0,
// 1) is FIVE[2], blue.
Rgba fivePattern(int x, int y) {
    return FIVE[(x + 2 * y) % 5];
}

// Stays within 0 to 255 only for the 20 columns it serves: x = 19 gives {190, 65, 76} in the top
// row and {228, 100, 22} in the bottom one.
Rgba manyPattern(int x, int y) {
    return y == 0 ? Rgba{x * 10, 255 - x * 10, x * 4, 255} : Rgba{x * 12, 100, 250 - x * 12, 255};
}

// The table is indexed row first, so the arguments swap places here.
Rgba picture(int x, int y) {
    return RGB_3X2[y][x];
}

// The caller owns the returned reader and has to put it in a unique_ptr. If the constructor
// throws, nothing is returned and the new expression frees the memory itself.
ImageReader* openBmp(const Bytes& bytes) {
    return new ImageReader(memoryStream(bytes), io::FileFormat::BMP);
}

// One table covers both header kinds and the 4, 8, 24 and 32-bit depths. Converting to A8B8G8R8
// lets one pixel comparison serve them all, palettes included.
TEST(BmpReaderTest, ToolFilesArriveTopRowFirst) {
    struct Case {
        const char* file;
        SF::SurfaceFormatType type;
        int width, height;
        std::function<Rgba(int, int)> expected;
    };
    const Case cases[] = {
        {"bmp24.bmp", SF::SURFACE_R8G8B8, 3, 2, picture},
        {"bmp32.bmp", SF::SURFACE_X8R8G8B8, 3, 2, picture},
        {"bmp8.bmp", SF::SURFACE_P8, 3, 2, picture},
        {"bmp24core.bmp", SF::SURFACE_R8G8B8, 3, 2, picture},
        {"bmp4.bmp", SF::SURFACE_P4, 9, 2, fivePattern},
        {"bmp8core.bmp", SF::SURFACE_P8, 20, 2, manyPattern},
    };
    for (const Case& c : cases) {
        ImageReader r(fixtureStream(c.file), io::FileFormat::BMP);
        // These are ASSERTs because pixelAt below computes its index from the expected width and
        // height; with another size it could index outside the buffer.
        ASSERT_EQ(r.format().type(), c.type) << c.file;
        ASSERT_EQ(r.surfaceWidth(), c.width) << c.file;
        ASSERT_EQ(r.surfaceHeight(), c.height) << c.file;
        const Bytes abgr = readAs(r, SF::SURFACE_A8B8G8R8);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(pixelAt(abgr, c.width, x, y), c.expected(x, y))
                    << c.file << " at " << x << "," << y;
    }
}

// Rows of 12 stored bytes (9 of pixels) are copied as stored, blue first, the fourth
// byte of 32-bit pixels included but never taken as alpha.
TEST(BmpReaderTest, OwnFormatCopiesStoredBytes) {
    ImageReader rgb(fixtureStream("bmp24.bmp"), io::FileFormat::BMP);
    // The padding is dropped, leaving 18 bytes for two rows. Red comes out as 0, 0, 255, and the
    // picture's {10, 20, 30} as 30, 20, 10.
    EXPECT_EQ(readNative(rgb), (Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0, //
                                      255, 255, 255, 30, 20, 10, 0, 0, 0}));

    ImageReader x8(fixtureStream("bmp32.bmp"), io::FileFormat::BMP);
    const Bytes stored = readNative(x8);
    // The fourth byte of pixel (1, 1) is at (1 * 3 + 1) * 4 + 3 = 19. The fixture keeps the
    // picture's alphas there, so a reader that cleared or filled the byte would fail.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(stored[(y * 3 + x) * 4 + 3], ALPHA_3X2[y][x]);
}

// Nine 4-bit pixels are 36 bits, so 5 bytes hold them, and BMP pads stored rows to a multiple of
// 4, here 8. The returned surface has the 5 bytes without the padding.
TEST(BmpReaderTest, FourBitRowsOfNinePixelsTakeEightBytes) {
    Bytes file = fixtureBytes("bmp4.bmp");
    ImageReader r(memoryStream(file), io::FileFormat::BMP);
    const Bytes indices = readNative(r);
    // Five whole bytes a row: the ninth pixel's high nibble ends each one.
    ASSERT_EQ(indices.size(), 2u * 5);
    // Offset 10 of the file header holds where the pixel data starts; taking it from the file
    // avoids assuming a palette size.
    const size_t data = ImageReader::getUInt32LE(file.data(), 10);
    // BMP stores the bottom row first, so the top row returned is the second one stored, 8 bytes
    // in.
    EXPECT_EQ(Bytes(indices.begin(), indices.begin() + 5),
              Bytes(file.begin() + data + 8, file.begin() + data + 13));
    EXPECT_EQ(Bytes(indices.begin() + 5, indices.end()),
              Bytes(file.begin() + data, file.begin() + data + 5));
    // One byte short of two 8-byte rows fails, so each row takes all eight.
    file.pop_back();
    // Constructed outside ioMessageOf on purpose: the header is intact and must still be accepted,
    // so the failure can come only from reading pixels.
    std::unique_ptr<ImageReader> cut(openBmp(file));
    EXPECT_EQ(ioMessageOf([&] { readNative(*cut); }), "Failed to read 8 bytes from mem.img");
}

// Builds the smallest file that shows the layout: a 14-byte file header, a 40-byte info header and
// one row of two pixels. Those two take 4 bytes, so the row needs no padding.
TEST(BmpReaderTest, SixteenBitPixelsAreR5G5B5) {
    Bytes file = {'B', 'M'};
    // The new bytes are zero, which leaves compression and colours used at 0 without setting them.
    file.resize(14 + 40);
    putU32(file, 10, 14 + 40);
    putU32(file, 14, 40);
    putU32(file, 18, 2);
    putU32(file, 22, 1);
    putU16(file, 26, 1);
    putU16(file, 28, 16);
    // Writing at the current end makes putU16 grow the file by two bytes a pixel. 0x7C00 sets just
    // the five red bits and 0x001F just the five blue ones, so full 5-bit values must widen to
    // 255.
    for (uint32_t pixel : {0x7C00u, 0x001Fu})
        putU16(file, file.size(), pixel);
    ImageReader r(memoryStream(file), io::FileFormat::BMP);
    EXPECT_EQ(r.format().type(), SF::SURFACE_R5G5B5);
    const Bytes abgr = readAs(r, SF::SURFACE_A8B8G8R8);
    EXPECT_EQ(pixelAt(abgr, 2, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(abgr, 2, 1, 0), (Rgba{0, 0, 255, 255}));
}

TEST(BmpReaderTest, SixtyFourByteInfoHeaderReadsAsForty) {
    Bytes file = fixtureBytes("bmp24.bmp");
    // The 40-byte header ends at 14 + 40 = 54, so 24 zero bytes there make it 64 long. The pixel
    // data moves back by as much, hence the new offset of 78 below.
    file.insert(file.begin() + 54, 24, 0);
    putU32(file, 14, 64);
    putU32(file, 10, 54 + 24);
    ImageReader r(memoryStream(file), io::FileFormat::BMP);
    const Bytes abgr = readAs(r, SF::SURFACE_A8B8G8R8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixelAt(abgr, 3, x, y), RGB_3X2[y][x]);
}

// With colours used 2 only two entries are read; the rest of the palette is black.
TEST(BmpReaderTest, PaletteBeyondColorsUsedIsZero) {
    Bytes file = fixtureBytes("bmp8.bmp");
    // Offset 46 is the colours used field. The pixel data offset stays as it was, so the indices
    // are still found behind the palette entries left unread.
    putU32(file, 46, 2);
    ImageReader r(memoryStream(file), io::FileFormat::BMP);
    const Bytes abgr = readAs(r, SF::SURFACE_A8B8G8R8);
    EXPECT_EQ(pixelAt(abgr, 3, 0, 0), RGB_3X2[0][0]);
    EXPECT_EQ(pixelAt(abgr, 3, 1, 0), RGB_3X2[0][1]);
    // White and {10, 20, 30} must turn black here. The third pixel is black in the picture anyway,
    // so it proves nothing by itself.
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(pixelAt(abgr, 3, x, 1), (Rgba{0, 0, 0, 255}));
}

TEST(BmpReaderTest, RefusesToolFilesItCannotRead) {
    struct Case {
        const char* file;
        const char* pattern;
    };
    const Case cases[] = {
        {"bmp1.bmp", "BMP {0} header corrupted, invalid bits per pixel (1)"},
        {"bmp8rle.bmp", "BMP {0} header corrupted, invalid compression (1)"},
    };
    for (const Case& c : cases) {
        // The message names the stream, which for a fixture depends on the fixture directory, so
        // the name is taken from a second stream on the same file.
        const std::string expected =
            lang::Format(c.pattern, fixtureStream(c.file)->toString()).format();
        EXPECT_EQ(ioMessageOf([&] { ImageReader r(fixtureStream(c.file), io::FileFormat::BMP); }),
                  expected);
    }
}

TEST(BmpReaderTest, RefusesDamagedHeaders) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* message;
    };
    // The byte counts show the order of reads: 14 bytes of file header, the 4-byte header size,
    // then the other 36 of 40. A file cut to 30 bytes has 12 left when 36 are wanted. With all 54
    // header bytes consumed, a data offset of 1000 leaves 946 to skip.
    const Case cases[] = {
        {"identifier", [](Bytes& b) { b[1] = 'X'; }, "BMP mem.img header corrupted, id invalid"},
        {"info header of 108 bytes", [](Bytes& b) { putU32(b, 14, 108); },
         "BMP mem.img header corrupted, header wrong size"},
        {"info header of 52 bytes", [](Bytes& b) { putU32(b, 14, 52); },
         "BMP mem.img header corrupted, header wrong size"},
        {"info header of 8 bytes", [](Bytes& b) { putU32(b, 14, 8); },
         "BMP mem.img header corrupted, header wrong size"},
        {"bits per pixel", [](Bytes& b) { putU16(b, 28, 2); },
         "BMP mem.img header corrupted, invalid bits per pixel (2)"},
        {"planes", [](Bytes& b) { putU16(b, 26, 3); },
         "BMP mem.img header corrupted, invalid planes (3)"},
        {"compression", [](Bytes& b) { putU32(b, 30, 3); },
         "BMP mem.img header corrupted, invalid compression (3)"},
        {"pixel data inside the headers", [](Bytes& b) { putU32(b, 10, 20); },
         "BMP mem.img header corrupted, invalid pixel data offset (20)"},
        {"pixel data past the end", [](Bytes& b) { putU32(b, 10, 1000); },
         "Failed to skip 946 bytes in mem.img"},
        {"file cut in the header", [](Bytes& b) { b.resize(30); },
         "Failed to read 36 bytes from mem.img"},
        {"file cut in the file header", [](Bytes& b) { b.resize(10); },
         "Failed to read 14 bytes from mem.img"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's damage does not reach the next.
        Bytes file = fixtureBytes("bmp24.bmp");
        c.damage(file);
        EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openBmp(file)); }), c.message)
            << c.what;
    }
}

// An 8-bit index can select 256 colours at most, so a larger count is refused, not cut down.
TEST(BmpReaderTest, RefusesMoreThan256Colors) {
    Bytes file = fixtureBytes("bmp8.bmp");
    putU32(file, 46, 300);
    EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openBmp(file)); }),
              "BMP mem.img header corrupted, invalid no of used colors (300)");
}

TEST(BmpReaderTest, CoreHeaderTakesOnlyEightAndTwentyFourBits) {
    Bytes file = fixtureBytes("bmp24core.bmp");
    // The core header has 16-bit width and height, which puts bits per pixel at offset 24, not 28.
    // Four bits are accepted after a 40-byte header, as bmp4.bmp shows, but not here.
    putU16(file, 24, 4);
    EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openBmp(file)); }),
              "BMP mem.img header corrupted, invalid bits per pixel (4)");
}

TEST(BmpReaderTest, PixelsCutShortFailWhileReading) {
    Bytes file = fixtureBytes("bmp24.bmp");
    // Two stored rows of 12 bytes lose 5, so the first row reads whole and the second finds only
    // 7. The message gives the bytes asked for, not the bytes missing.
    file.resize(file.size() - 5);
    std::unique_ptr<ImageReader> r(openBmp(file));
    EXPECT_EQ(ioMessageOf([&] { readNative(*r); }), "Failed to read 12 bytes from mem.img");
}

} // namespace
