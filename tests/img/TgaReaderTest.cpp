/*
 * Builds TGA files in memory, or takes fixture files, opens them with ImageReader and compares the
 * pixels or the error message that come back. TgaHeader supplies a valid header whose fields a
 * test changes before calling bytes(); operator+ then appends colour map, packets or pixels, and
 * openTga hands the result to the reader. Header and colour-map errors are expected from the
 * constructor, pixel errors only once rows are read, so ioMessageOf wraps a different call in each
 * case.
 */
#include "img/ImageReader.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace imgtest;
using img::ImageReader;
using SF = gr::SurfaceFormat;

namespace {

// Bit 5 of the descriptor byte: set when the first stored row is the top one.
constexpr int TOP_LEFT = 0x20;

// The defaults describe an uncompressed 3x2 picture of 24 bits per pixel without a colour map,
// which needs 3 * 2 * 3 = 18 bytes of pixels after the header.
struct TgaHeader {
    int imageType = 2;
    int depth = 24;
    int width = 3;
    int height = 2;
    int descriptor = TOP_LEFT;
    int colorMapType = 0;
    int colorMapFirst = 0;
    int colorMapLength = 0;
    int colorMapBits = 0;
    int idLength = 0;

    // Some 16-bit fields lie at odd offsets, so each field is placed by hand instead of copying
    // the struct. Bytes 8 to 11, the picture's origin coordinates, stay zero.
    Bytes bytes() const {
        Bytes b(18, 0);
        b[0] = static_cast<uint8_t>(idLength);
        b[1] = static_cast<uint8_t>(colorMapType);
        b[2] = static_cast<uint8_t>(imageType);
        putU16(b, 3, colorMapFirst);
        putU16(b, 5, colorMapLength);
        b[7] = static_cast<uint8_t>(colorMapBits);
        putU16(b, 12, width);
        putU16(b, 14, height);
        b[16] = static_cast<uint8_t>(depth);
        b[17] = static_cast<uint8_t>(descriptor);
        return b;
    }
};

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The caller owns the reader. Its stream goes by the name mem.img, which the expected messages
// contain.
ImageReader* openTga(const Bytes& bytes) {
    return new ImageReader(memoryStream(bytes), io::FileFormat::TGA);
}

Rgba picture(int x, int y) {
    return RGB_3X2[y][x];
}

Rgba pictureWithAlpha(int x, int y) {
    Rgba c = RGB_3X2[y][x];
    c.a = ALPHA_3X2[y][x];
    return c;
}

Rgba grey(int x, int y) {
    const int g = GREY_3X2[y][x];
    return {g, g, g, 255};
}

TEST(TgaReaderTest, ToolFilesArriveTopRowFirst) {
    // The grey file also reports SURFACE_P8, so its levels have to come out through a palette as
    // equal red, green and blue.
    expectToolFiles(io::FileFormat::TGA,
                    {
                        {"tga32.tga", SF::SURFACE_A8R8G8B8, pictureWithAlpha},
                        {"tga32top.tga", SF::SURFACE_A8R8G8B8, pictureWithAlpha},
                        {"tga32rle.tga", SF::SURFACE_A8R8G8B8, pictureWithAlpha},
                        {"tga24.tga", SF::SURFACE_R8G8B8, picture},
                        {"tga8p.tga", SF::SURFACE_P8, picture},
                        {"tga8prle.tga", SF::SURFACE_P8, picture},
                        {"tga8l.tga", SF::SURFACE_P8, grey},
                    });
}

// With the top-left origin bit the rows come out as stored; without it flipped.
TEST(TgaReaderTest, OriginBitDecidesRowOrder) {
    for (const char* file : {"tga32top.tga", "tga32.tga"}) {
        const Bytes stored = fixtureBytes(file);
        ImageReader r(fixtureStream(file), io::FileFormat::TGA);
        const Bytes rows = readNative(r);
        const bool topFirst = (stored[17] & TOP_LEFT) != 0;
        for (int y = 0; y < 2; ++y) {
            // Without the bit, row 0 of the result is stored row 1, whose 12 bytes (3 pixels of 4)
            // begin at 18 + 12 = 30. This holds only for fixtures whose pixels are unpacked and
            // directly follow the header.
            const int storedRow = topFirst ? y : 1 - y;
            EXPECT_TRUE(std::equal(rows.begin() + y * 12, rows.begin() + y * 12 + 12,
                                   stored.begin() + 18 + storedRow * 12))
                << file << " row " << y;
        }
    }
}

TEST(TgaReaderTest, SixteenBitPixelsAreR5G5B5) {
    TgaHeader h;
    h.depth = 16;
    h.width = 2;
    h.height = 1;
    Bytes file = h.bytes();
    // 0x7C00 sets the five red bits, and 31 of 31 widens to 255; 0x83E0 sets the five green bits
    // and the top bit. Both pixels must come out with alpha 255.
    putU16(file, file.size(), 0x7C00);
    putU16(file, file.size(), 0x83E0); // the attribute bit is not alpha
    ImageReader r(memoryStream(file), io::FileFormat::TGA);
    EXPECT_EQ(r.format().type(), SF::SURFACE_R5G5B5);
    const Bytes abgr = readAs(r, SF::SURFACE_A8B8G8R8);
    EXPECT_EQ(pixelAt(abgr, 2, 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(abgr, 2, 1, 0), (Rgba{0, 255, 0, 255}));
}

// Packets end with their row: what lies past the row's end is dropped and the next
// row starts with a packet header of its own.
TEST(TgaReaderTest, PackedRowsNeverSpillIntoTheNextRow) {
    TgaHeader h;
    // Type 10 is packed true colour. A packet's first byte has its high bit set for a run of one
    // repeated pixel and clear for raw pixels; the low seven bits hold the count minus one.
    h.imageType = 10;
    const Bytes A = {1, 2, 3}, B = {4, 5, 6}, C = {7, 8, 9}, D = {10, 11, 12};
    const Bytes P = {20, 21, 22}, Q = {23, 24, 25}, R = {26, 27, 28}, S = {29, 30, 31},
                T = {32, 33, 34}, U = {35, 36, 37};
    struct Case {
        const char* what;
        Bytes packets;
        Bytes rows;
    };
    // Rows hold 3 pixels, so of the run of 8 that 0x87 starts, 5 are dropped. 0x04 announces 5 raw
    // pixels: S and T must still be consumed, or the first byte of S would be taken for the next
    // row's packet header.
    const Case cases[] = {
        {"run 5 pixels past the end", Bytes{0x87} + A + Bytes{0x02} + B + C + D,
         A + A + A + B + C + D},
        {"raw packet past the end", Bytes{0x04} + P + Q + R + S + T + Bytes{0x82} + U,
         P + Q + R + U + U + U},
        {"rows of several packets",
         Bytes{0x80} + A + Bytes{0x81} + B + Bytes{0x00} + C + Bytes{0x01} + D + P,
         A + B + B + C + D + P},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ImageReader> r(openTga(h.bytes() + c.packets));
        EXPECT_EQ(readNative(*r), c.rows) << c.what;
    }
}

TEST(TgaReaderTest, PackedRowCutShortFails) {
    TgaHeader h;
    h.imageType = 10;
    // 0x82 fills the first row. The second row's 0x80 promises one pixel of 3 bytes, but only one
    // byte is left.
    std::unique_ptr<ImageReader> r(openTga(h.bytes() + Bytes{0x82, 1, 2, 3, 0x80, 4}));
    EXPECT_EQ(ioMessageOf([&] { readNative(*r); }), "Failed to read 3 bytes from mem.img");
}

TEST(TgaReaderTest, ColorMapEntriesBecomeRedGreenBlue) {
    TgaHeader h;
    h.imageType = 1;
    h.depth = 8;
    h.colorMapType = 1;
    h.colorMapLength = 2;
    h.colorMapBits = 24;
    h.width = 3;
    h.height = 1;
    // Index 5 lies past the map's two entries: the palette starts cleared.
    std::unique_ptr<ImageReader> r(
        openTga(h.bytes() + Bytes{30, 20, 10, 0, 0, 255} + Bytes{0, 1, 5}));
    EXPECT_EQ(r->format().type(), SF::SURFACE_P8);
    const Bytes abgr = readAs(*r, SF::SURFACE_A8B8G8R8);
    // Map entries are stored blue first, so 30, 20, 10 reads back as red 10, green 20, blue 30.
    EXPECT_EQ(pixelAt(abgr, 3, 0, 0), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(pixelAt(abgr, 3, 1, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(abgr, 3, 2, 0), (Rgba{0, 0, 0, 255}));
}

TEST(TgaReaderTest, IdentificationFieldIsSkipped) {
    TgaHeader h;
    h.idLength = 5;
    h.width = 1;
    h.height = 1;
    std::unique_ptr<ImageReader> r(openTga(h.bytes() + Bytes{'h', 'e', 'l', 'l', 'o', 3, 2, 1}));
    EXPECT_EQ(readNative(*r), (Bytes{3, 2, 1}));
}

TEST(TgaReaderTest, RefusesDamagedHeaders) {
    struct Case {
        const char* what;
        std::function<void(TgaHeader&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"depth 15", [](TgaHeader& h) { h.depth = 15; }, "Invalid bits per pixel in mem.img"},
        {"depth 40", [](TgaHeader& h) { h.depth = 40; }, "Invalid bits per pixel in mem.img"},
        {"descriptor bit 6", [](TgaHeader& h) { h.descriptor = 0x40; },
         "Invalid bits per pixel in mem.img"},
        {"descriptor bit 7", [](TgaHeader& h) { h.descriptor = 0x80; },
         "Invalid bits per pixel in mem.img"},
        {"colour-map type 2", [](TgaHeader& h) { h.colorMapType = 2; },
         "Invalid bits per pixel in mem.img"},
        {"colour map of 257 entries",
         [](TgaHeader& h) {
             h.colorMapType = 1;
             h.colorMapLength = 257;
             h.colorMapBits = 24;
         },
         "Invalid color map length in mem.img"},
        {"colour map not starting at 0",
         [](TgaHeader& h) {
             h.colorMapType = 1;
             h.colorMapLength = 2;
             h.colorMapFirst = 1;
             h.colorMapBits = 24;
         },
         "Invalid color map length in mem.img"},
        {"colour map without entries", [](TgaHeader& h) { h.colorMapType = 1; },
         "Invalid color map type in mem.img"},
        {"colour-map entries of 40 bits",
         [](TgaHeader& h) {
             h.colorMapType = 1;
             h.colorMapLength = 2;
             h.colorMapBits = 40;
         },
         "Invalid color map entry size in mem.img"},
        {"identification field past the end", [](TgaHeader& h) { h.idLength = 200; },
         "Failed to skip 200 bytes in mem.img"},
        {"colour map past the end",
         [](TgaHeader& h) {
             // The map promises 200 entries of 4 bytes, but 18 bytes follow the header: four
             // entries take 16 and the fifth finds only 2, hence a message about 4 bytes.
             h.colorMapType = 1;
             h.colorMapLength = 200;
             h.colorMapBits = 32;
         },
         "Failed to read 4 bytes from mem.img"},
    };
    for (const Case& c : cases) {
        TgaHeader h;
        c.damage(h);
        // The 18 zero bytes are all the pixels an undamaged header needs, so the refusal comes
        // from the changed field and not from missing pixels.
        const Bytes file = h.bytes() + Bytes(18, 0);
        EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openTga(file)); }), c.message)
            << c.what;
    }
    // Parentheses make ten zero bytes, too few for a header; braces would make the two bytes 10
    // and 0.
    EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openTga(Bytes(10, 0))); }),
              "Failed to read 18 bytes from mem.img");
}

// A surface of width 0 reads without touching its (absent) destination.
TEST(TgaReaderTest, ZeroWidthSurfaceNeedsNoDestination) {
    TgaHeader h;
    h.width = 0;
    std::unique_ptr<ImageReader> r(openTga(h.bytes()));
    // Both rows still exist, each of no bytes; the test passes if the call returns without
    // throwing or crashing.
    ASSERT_EQ(r->surfaceHeight(), 2);
    r->readSurface(nullptr, 0, 0, 2, r->format(), nullptr, SF());
}

TEST(TgaReaderTest, PixelsCutShortFailWhileReading) {
    Bytes file = fixtureBytes("tga24.tga");
    // Keeps the header, the first row of 9 bytes and 4 bytes of the second. The message names the
    // whole row of 9, not the 5 missing bytes.
    file.resize(18 + 9 + 4);
    std::unique_ptr<ImageReader> r(openTga(file));
    EXPECT_EQ(ioMessageOf([&] { readNative(*r); }), "Failed to read 9 bytes from mem.img");
}

} // namespace
