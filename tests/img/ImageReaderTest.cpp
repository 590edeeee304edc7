/*
 * Checks what ImageReader does alike for its file formats, and its static helpers for raw bytes.
 * The helpers are called directly on small in-memory streams, while the other tests construct a
 * reader on a fixture and compare its reported format, its pixels or its failure message. Reading
 * consumes the stream and moves on to the next surface, so a test that wants the same picture in
 * two formats opens two readers. Pixel comparisons go through A8B8G8R8, which lies in memory as
 * red, green, blue, alpha.
 */
#include "img/ImageReader.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace imgtest;
using img::ImageReader;
using SF = gr::SurfaceFormat;

namespace {

// The stream holds a valid PNG in each case, so the refusal must come from the format argument and
// not from the content.
TEST(ImageReaderTest, RefusesFileFormatsWithoutReader) {
    const io::FileFormat formats[] = {io::FileFormat::UNKNOWN, io::FileFormat::DDS,
                                      io::FileFormat::PSD,     io::FileFormat::GIF,
                                      io::FileFormat::TIF,     io::FileFormat::RAW};
    for (io::FileFormat f : formats) {
        EXPECT_EQ(ioMessageOf([&] { ImageReader r(memoryStream(fixtureBytes("png_rgb.png")), f); }),
                  "Unsupported image file format while reading mem.img")
            << io::toString(f);
    }
}

TEST(ImageReaderTest, ReadFullyWantsEveryByteInOneRead) {
    const Bytes data = {1, 2, 3, 4, 5};
    lang::Ptr<io::InputStream> in = memoryStream(data);
    uint8_t buffer[8] = {};
    ImageReader::readFully(*in, buffer, 3);
    EXPECT_EQ(0, std::memcmp(buffer, data.data(), 3));
    // Three of five bytes are gone, so 2 remain when 8 are wanted. A short read counts as a
    // failure, and the message quotes the full request.
    EXPECT_EQ(ioMessageOf([&] { ImageReader::readFully(*in, buffer, 8); }),
              "Failed to read 8 bytes from mem.img");
}

// Entries are stored blue first and come out red first, four bytes apiece. Channels an entry is
// too short to hold become 0: size 2 supplies blue and green, size 1 only blue. A fourth byte is
// kept as it is, and is 0 when the entry has three.
TEST(ImageReaderTest, ColorMapEntriesBecomeRedGreenBlueFourth) {
    struct Case {
        int entrySize;
        Bytes file;
        Bytes palette;
    };
    const Case cases[] = {
        {3, {0x30, 0x20, 0x10, 0x33, 0x22, 0x11}, {0x10, 0x20, 0x30, 0, 0x11, 0x22, 0x33, 0}},
        {4, {0x30, 0x20, 0x10, 0x99}, {0x10, 0x20, 0x30, 0x99}},
        {2, {0x30, 0x20}, {0, 0x20, 0x30, 0}},
        {1, {0x30}, {0, 0, 0x30, 0}},
    };
    for (const Case& c : cases) {
        lang::Ptr<io::InputStream> in = memoryStream(c.file);
        const int entries = static_cast<int>(c.palette.size() / 4);
        // The 0xEE filling is in none of the expected palettes, so a byte that readColorMap leaves
        // unwritten shows as a mismatch.
        Bytes palette(c.palette.size(), 0xEE);
        ImageReader::readColorMap(*in, c.entrySize, entries, palette.data());
        EXPECT_EQ(palette, c.palette) << "entry size " << c.entrySize;
    }
}

// The first 3-byte entry fits into the four bytes and the second finds one. The message says 3 and
// not 6, so entries are read one at a time.
TEST(ImageReaderTest, ColorMapCutShortFails) {
    lang::Ptr<io::InputStream> in = memoryStream({1, 2, 3, 4});
    uint8_t palette[8];
    EXPECT_EQ(ioMessageOf([&] { ImageReader::readColorMap(*in, 3, 2, palette); }),
              "Failed to read 3 bytes from mem.img");
}

// Odd offsets rule out reads that need aligned addresses. The 0x84 in the top byte has its high
// bit set, so a sign-extended byte would spoil the result.
TEST(ImageReaderTest, LittleEndianValuesAtAnyOffset) {
    const uint8_t data[] = {0xFF, 0x01, 0x02, 0x03, 0x84};
    EXPECT_EQ(ImageReader::getUInt16LE(data, 1), 0x0201u);
    EXPECT_EQ(ImageReader::getUInt16LE(data, 3), 0x8403u);
    EXPECT_EQ(ImageReader::getUInt32LE(data, 1), 0x84030201u);
    EXPECT_EQ(ImageReader::getUInt32LE(data, 0), 0x030201FFu);
}

// The native formats differ in byte order as well as size: R8G8B8 from BMP has blue first in
// memory, B8G8R8 from JPEG red first. A caller that wants the stored bytes has to ask format() and
// not assume one.
TEST(ImageReaderTest, SingleSurfaceFormatsReportOneLevel) {
    struct Case {
        const char* file;
        io::FileFormat format;
        SF::SurfaceFormatType type;
    };
    const Case cases[] = {
        {"bmp24.bmp", io::FileFormat::BMP, SF::SURFACE_R8G8B8},
        {"tga32.tga", io::FileFormat::TGA, SF::SURFACE_A8R8G8B8},
        {"jpg_rgb.jpg", io::FileFormat::JPG, SF::SURFACE_B8G8R8},
        {"png_rgba.png", io::FileFormat::PNG, SF::SURFACE_A8B8G8R8},
    };
    for (const Case& c : cases) {
        ImageReader r(fixtureStream(c.file), c.format);
        EXPECT_EQ(r.mipLevels(), 1) << c.file;
        EXPECT_EQ(r.format().type(), c.type) << c.file;
    }
}

// Headers announcing more than the reader takes are refused before any pixel
// buffer is made, whatever the file format.
TEST(ImageReaderTest, RefusesSizesOverTheLimits) {
    struct Case {
        const char* file;
        io::FileFormat format;
        int width, height;
    };
    // Some cases exceed the limit on one side, others are large in area. 32768 x 32769 at four
    // bytes a pixel is 4295098368 bytes, 131072 more than 2^32, so a size computed in 32 bits
    // would wrap to 131072 and look small.
    const Case cases[] = {
        {"bmp24.bmp", io::FileFormat::BMP, ImageReader::MAX_DIMENSION + 1, 1},
        {"bmp24.bmp", io::FileFormat::BMP, 1, ImageReader::MAX_DIMENSION + 1},
        {"bmp32.bmp", io::FileFormat::BMP, 8192, 8192},
        {"tga32.tga", io::FileFormat::TGA, 32768, 32769},
        {"tga24.tga", io::FileFormat::TGA, ImageReader::MAX_DIMENSION + 1, 2},
        {"tga32.tga", io::FileFormat::TGA, 16384, 16384},
        {"jpg_rgb.jpg", io::FileFormat::JPG, ImageReader::MAX_DIMENSION + 1, 16},
        {"jpg_rgb.jpg", io::FileFormat::JPG, 12000, 12000},
    };
    for (const Case& c : cases) {
        Bytes file = fixtureBytes(c.file);
        // Only the size fields are patched and the pixel data stays tiny, so the refusal has to
        // come from the header alone. TGA and JPEG hold 16-bit sizes, so their cases must stay
        // below 65536 or the message would show other numbers.
        switch (c.format) {
        case io::FileFormat::BMP:
            putU32(file, 18, static_cast<uint32_t>(c.width));
            putU32(file, 22, static_cast<uint32_t>(c.height));
            break;
        case io::FileFormat::TGA:
            putU16(file, 12, static_cast<uint32_t>(c.width));
            putU16(file, 14, static_cast<uint32_t>(c.height));
            break;
        default: {
            // The baseline frame header: marker, length, precision, height, width.
            size_t sof = 2;
            // The search starts behind the two-byte start marker. Its bound is sof + 8 because
            // that is the last byte patched below.
            while (sof + 8 < file.size() && !(file[sof] == 0xFF && file[sof + 1] == 0xC0))
                ++sof;
            // Without a baseline frame header the patch would land on unrelated bytes or past the
            // end, so the test stops here.
            ASSERT_LT(sof + 8, file.size()) << c.file;
            file[sof + 5] = static_cast<uint8_t>(c.height >> 8);
            file[sof + 6] = static_cast<uint8_t>(c.height);
            file[sof + 7] = static_cast<uint8_t>(c.width >> 8);
            file[sof + 8] = static_cast<uint8_t>(c.width);
            break;
        }
        }
        EXPECT_EQ(ioMessageOf([&] { ImageReader r(memoryStream(file), c.format); }),
                  "Image too large (" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                      ") while loading \"mem.img\"")
            << c.file << " " << c.width << "x" << c.height;
    }
}

// Each destination row starts one pitch after the last; bytes past the row stay.
TEST(ImageReaderTest, RowsLandOnePitchApart) {
    const char* files[] = {"bmp24.bmp", "tga32.tga", "png_rgb.png"};
    const io::FileFormat formats[] = {io::FileFormat::BMP, io::FileFormat::TGA,
                                      io::FileFormat::PNG};
    for (int i = 0; i < 3; ++i) {
        ImageReader r(fixtureStream(files[i]), formats[i]);
        const SF abgr(SF::SURFACE_A8B8G8R8);
        // Twelve bytes of pixels and five spare ones: the second row starts at byte 17, which is
        // not a multiple of the pixel size.
        const int pitch = 3 * 4 + 5;
        Bytes out(pitch * 2, 0xCD);
        r.readSurface(out.data(), pitch, 3, 2, abgr, nullptr, SF());
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                const uint8_t* p = out.data() + y * pitch + x * 4;
                // Alpha is left out by putting 255 in its place, because tga32.tga has an alpha
                // channel and RGB_3X2 is opaque throughout.
                EXPECT_EQ((Rgba{p[0], p[1], p[2], 255}), RGB_3X2[y][x]) << files[i];
            }
            // Bytes 12 to 16 of a row must still hold the 0xCD filling. For the last row this also
            // catches a write past the end of the pixels.
            for (int k = 12; k < pitch; ++k)
                EXPECT_EQ(out[y * pitch + k], 0xCD) << files[i];
        }
    }
}

// Paletted pixels stay indices in the reader's own format and become the palette's
// colours in any other.
TEST(ImageReaderTest, PalettedPixelsExpandOnlyWhenConverted) {
    ImageReader native(fixtureStream("tga8p.tga"), io::FileFormat::TGA);
    EXPECT_EQ(native.format().type(), SF::SURFACE_P8);
    // The six pixels use six palette entries in order, so the indices also confirm the row order.
    EXPECT_EQ(readNative(native), (Bytes{0, 1, 2, 3, 4, 5}));

    ImageReader converted(fixtureStream("tga8p.tga"), io::FileFormat::TGA);
    const Bytes abgr = readAs(converted, SF::SURFACE_A8B8G8R8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixelAt(abgr, 3, x, y), RGB_3X2[y][x]);
}

// The picture is 3 wide and the call says 4. The 64-byte buffer would hold 4 x 2 pixels, 32 bytes,
// so the size check is what ends the process, not an overrun.
TEST(ImageReaderDeathTest, SizeOtherThanReportedIsProgrammingError) {
    // In this style the child process runs the test anew from the start and does not go on from a
    // fork, so the statement opens its own reader.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ImageReader r(fixtureStream("png_rgb.png"), io::FileFormat::PNG);
            Bytes out(64);
            r.readSurface(out.data(), 16, 4, 2, SF::SURFACE_A8B8G8R8, nullptr, SF());
        },
        "w == surfaceWidth\\(\\)");
}

} // namespace
