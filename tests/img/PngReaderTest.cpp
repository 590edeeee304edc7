/*
 * Tests PNG decoding through ImageReader: the surface format and pixels of intact files, and the
 * exception text for damaged, oversized or unsupported ones. The functions returning Rgba give the
 * expected colour of one pixel and serve as references in the table of the first test. Bad files
 * are mostly made by editing a copy of a good one, with the header checksum recomputed where
 * header fields change. Errors in the pixel data are expected from the constructor too, so it
 * reads the image data as well as the header.
 */
#include "img/ImageReader.h"

#include "ImageTestSupport.h"
#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

using namespace imgtest;
using img::ImageReader;
using SF = gr::SurfaceFormat;

namespace {

const int PALETTE_ALPHA[3] = {0, 100, 200};

Rgba picture(int x, int y) {
    return RGB_3X2[y][x];
}

Rgba pictureWithAlpha(int x, int y) {
    Rgba c = RGB_3X2[y][x];
    c.a = ALPHA_3X2[y][x];
    return c;
}

// Palette index y * 3 + x; the first three entries carry the tRNS alphas.
Rgba pictureWithPaletteAlpha(int x, int y) {
    Rgba c = RGB_3X2[y][x];
    // (2, 0) is entry 2 with alpha 200; (0, 1) is entry 3, past the listed alphas and therefore
    // opaque.
    const int index = y * 3 + x;
    c.a = index < 3 ? PALETTE_ALPHA[index] : 255;
    return c;
}

Rgba grey(int x, int y) {
    const int g = GREY_3X2[y][x];
    return {g, g, g, 255};
}

Rgba greyWithAlpha(int x, int y) {
    const int g = GREY_3X2[y][x];
    return {g, g, g, ALPHA_3X2[y][x]};
}

// make_fixtures.py sets pixels (0, 0) and (2, 1) of its 1-bit file.
Rgba oneBit(int x, int y) {
    // A set bit is expected as 255, not 1, since the file is read as SURFACE_L8.
    const int v = (x == 0 && y == 0) || (x == 2 && y == 1) ? 255 : 0;
    return {v, v, v, 255};
}

ImageReader* openPng(const Bytes& bytes) {
    return new ImageReader(memoryStream(bytes), io::FileFormat::PNG);
}

uint32_t getU32BE(const Bytes& b, size_t offset) {
    // The high bytes are widened before the shift: as a plain int, a byte of 128 or more shifted
    // by 24 would not fit.
    return uint32_t(b[offset]) << 24 | uint32_t(b[offset + 1]) << 16 |
           uint32_t(b[offset + 2]) << 8 | b[offset + 3];
}

void putU32BE(Bytes& b, size_t offset, uint32_t v) {
    // The most significant byte goes first: 20000 is stored as 00 00 4E 20.
    for (int i = 0; i < 4; ++i)
        b[offset + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Offset of the first chunk of the given type.
size_t chunkOffset(const Bytes& png, const char* type) {
    // Chunks start behind the eight-byte signature and take 12 bytes for length, type and checksum
    // plus their data. The 13-byte header chunk at 8 is thus followed by one at 33. The result
    // points at the length, so the data begin eight bytes later.
    for (size_t at = 8; at + 8 <= png.size(); at += 12 + getU32BE(png, at))
        if (std::memcmp(png.data() + at + 4, type, 4) == 0)
            return at;
    ADD_FAILURE() << "no chunk " << type;
    return 0;
}

// Gives the header a new size and a checksum that matches it.
void resizeHeader(Bytes& png, uint32_t width, uint32_t height) {
    putU32BE(png, 16, width);
    putU32BE(png, 20, height);
    // The checksum covers the type at 12 and the 13 data bytes after it, 17 in all, and is stored
    // right behind them at 29. Left stale, it would be refused before the size is looked at.
    putU32BE(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
}

TEST(PngReaderTest, ToolFilesDecodeIntoTheirFormats) {
    expectToolFiles(io::FileFormat::PNG,
                    {
                        {"png_rgb.png", SF::SURFACE_B8G8R8, picture},
                        {"png_rgba.png", SF::SURFACE_A8B8G8R8, pictureWithAlpha},
                        {"png_l.png", SF::SURFACE_L8, grey},
                        {"png_la.png", SF::SURFACE_A8L8, greyWithAlpha},
                        {"png_p8.png", SF::SURFACE_P8, picture},
                        {"png_p8trns.png", SF::SURFACE_P8, pictureWithPaletteAlpha},
                        {"png_p4.png", SF::SURFACE_B8G8R8, picture},
                        {"png_p4trns.png", SF::SURFACE_A8B8G8R8, pictureWithPaletteAlpha},
                        {"png_l1.png", SF::SURFACE_L8, oneBit},
                        {"png_rgbtrns.png", SF::SURFACE_B8G8R8, picture},
                        {"png_interlaced.png", SF::SURFACE_A8B8G8R8, pictureWithAlpha},
                    });
}

TEST(PngReaderTest, OwnFormatKeepsFileByteOrder) {
    ImageReader rgba(fixtureStream("png_rgba.png"), io::FileFormat::PNG);
    // Red lies at the lowest address although the format names start with another channel, and the
    // rows follow each other without padding, as the nine-byte rows below show.
    EXPECT_EQ(readNative(rgba), (Bytes{255, 0,   0,   255, 0,  255, 0,  128, 0, 0, 255, 0, //
                                       255, 255, 255, 64,  10, 20,  30, 255, 0, 0, 0,   1}));
    ImageReader rgb(fixtureStream("png_rgb.png"), io::FileFormat::PNG);
    EXPECT_EQ(readNative(rgb), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, //
                                      255, 255, 255, 10, 20, 30, 0, 0, 0}));
    ImageReader indices(fixtureStream("png_p8.png"), io::FileFormat::PNG);
    EXPECT_EQ(readNative(indices), (Bytes{0, 1, 2, 3, 4, 5}));
}

TEST(PngReaderTest, RefusesSixteenBitsPerChannel) {
    for (const char* file : {"png_l16.png", "png_rgb48.png"}) {
        lang::Ptr<io::InputStream> in = fixtureStream(file);
        EXPECT_EQ(ioMessageOf([&] { ImageReader r(in, io::FileFormat::PNG); }),
                  "16 bits per channel not supported while loading \"" + in->toString() + "\"");
    }
}

TEST(PngReaderTest, RefusesDamagedFilesWithLibpngsMessage) {
    const Bytes good = fixtureBytes("png_rgb.png");
    Bytes badData = good;
    // Ten bytes on is the third data byte, past length, type and the two-byte zlib header.
    badData[chunkOffset(badData, "IDAT") + 10] ^= 0x55;
    Bytes badChecksum = good;
    const size_t idat = chunkOffset(badChecksum, "IDAT");
    badChecksum[idat + 8 + getU32BE(badChecksum, idat)] ^= 0x01;
    Bytes cut = good;
    cut.resize(chunkOffset(cut, "IDAT") + 12);
    Bytes badHeader = good;
    badHeader[24] = 3; // bit depth 3
    putU32BE(badHeader, 29, static_cast<uint32_t>(crc32(0, badHeader.data() + 12, 17)));
    Bytes tooWide = good;
    resizeHeader(tooWide, 20000, 2);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"damaged data checksum", badChecksum,
         "PNG reading failed while loading \"mem.img\": IDAT: CRC error"},
        {"cut in the data", cut,
         "PNG reading failed while loading \"mem.img\": unexpected end of file"},
        {"bit depth 3", badHeader,
         "PNG reading failed while loading \"mem.img\": Invalid IHDR data"},
        {"wider than the reader takes", tooWide,
         "PNG reading failed while loading \"mem.img\": Invalid IHDR data"},
        {"no signature", fixtureBytes("jpg_rgb.jpg"),
         "png_check_sig failed while loading \"mem.img\". File is not png?"},
        {"shorter than a signature",
         {0x89, 'P', 'N'},
         "png_check_sig failed while loading \"mem.img\". File is not png?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openPng(c.bytes)); }), c.message)
            << c.what;

    // zlib's complaint depends on where the damage lands.
    const std::string message =
        ioMessageOf([&] { std::unique_ptr<ImageReader> r(openPng(badData)); });
    // rfind limited to position 0 tests for a prefix.
    EXPECT_EQ(message.rfind("PNG reading failed while loading \"mem.img\": IDAT: ", 0), 0u)
        << message;
}

// A header announcing more pixels than the reader takes is refused before the
// surface is allocated.
TEST(PngReaderTest, RefusesHugeImagesBeforeAllocating) {
    Bytes file = fixtureBytes("png_rgba.png");
    // Each side is just within the limit, but 16384 x 16384 pixels of four bytes would need 1 GiB.
    resizeHeader(file, ImageReader::MAX_DIMENSION, ImageReader::MAX_DIMENSION);
    EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openPng(file)); }),
              "Image too large (16384x16384) while loading \"mem.img\"");
}

TEST(PngReaderTest, StreamExceptionsPassUnchanged) {
    const Bytes file = fixtureBytes("png_rgb.png");
    // The stream fails right behind the signature, inside the header chunk and two bytes into the
    // image data. Its own message must come through, without the PNG prefix.
    for (size_t good : {size_t(8), size_t(20), chunkOffset(file, "IDAT") + 10}) {
        lang::Ptr<io::InputStream> in = new FailingStream(file, good, "failing.png");
        EXPECT_EQ(ioMessageOf([&] { ImageReader r(in, io::FileFormat::PNG); }), "device lost")
            << "after " << good << " bytes";
    }
}

} // namespace
