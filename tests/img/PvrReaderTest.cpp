/*
 * Tests how ImageReader reads PVR textures, both version 3 files and the older layout whose header
 * starts with its own size. Two structs build files in memory from a few header fields and fill
 * each stored surface with one byte derived from its level, surface, face and slice. The tests
 * read the levels in order and compare sizes and fill bytes, so data taken from the wrong place
 * show up as a wrong number. Bad layouts are expected to raise an I/O exception in the
 * constructor, unknown pixel formats a different one.
 */
#include "img/ImageReader.h"

#include "ImageTestSupport.h"
#include "io/IOException.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace imgtest;
using img::ImageReader;
using SF = gr::SurfaceFormat;

// PVR files are laid out here byte by byte from the container description: all header
// words little-endian, then (version 3) the metadata, then the surfaces.
namespace {

// Stored little-endian, this is the letters PVR followed by a byte of 3.
constexpr uint32_t PVR3 = 0x03525650;
constexpr uint32_t RGBA = 0x61626772; // "rgba", first channel in the lowest byte
constexpr uint32_t BGRA = 0x61726762;

// Fill byte of the data stored for a level, surface, face and slice.
uint8_t tag(int level, int surface, int face, int slice) {
    // Level 1, surface 1, face 0, slice 1 gives 40 + 20 + 0 + 1 + 1 = 62. Values are distinct and
    // not 0 for up to 6 levels, 2 surfaces, 6 faces and 3 slices; larger counts can repeat one.
    return static_cast<uint8_t>(level * 40 + surface * 20 + face * 3 + slice + 1);
}

int levelSize(int size, int level) {
    // A 4 x 1 texture has widths 4, 2, 1 while its height stays 1 instead of dropping to 0.
    return std::max(1, size >> level);
}

// Builds a version 3 file. The defaults describe a valid 4 x 2 texture with one surface, so a test
// sets only the fields it is about. fmt is not written to the file: it only sizes the data, and
// must agree with low and high in a file that is meant to load.
struct Pvr3File {
    uint32_t low = RGBA;
    uint32_t high = 0x08080808;
    SF fmt = SF::SURFACE_A8B8G8R8; // the format the data are sized for
    uint32_t width = 4;
    uint32_t height = 2;
    uint32_t depth = 1;
    uint32_t surfaces = 1;
    uint32_t faces = 1;
    uint32_t mips = 1;
    Bytes metadata;
    int64_t announcedMetadata = -1; // the metadata's size unless set
    bool withData = true;

    Bytes bytes() const {
        Bytes b;
        const auto metadataSize = static_cast<uint32_t>(
            announcedMetadata >= 0 ? announcedMetadata : static_cast<int64_t>(metadata.size()));
        // The order is the file's: height stands before width, and low before high, so that the
        // two read as one little-endian 64-bit pixel format.
        for (uint32_t v : {PVR3, 0u, low, high, 0u, 0u, height, width, depth, surfaces, faces, mips,
                           metadataSize})
            appendU32(b, v);
        b.insert(b.end(), metadata.begin(), metadata.end());
        if (!withData)
            return b;
        // Data are stored level by level, then by surface, face and slice. The limits cap the data
        // but not the counts in the header: a file announcing 0xFFFFFFFF surfaces and slices holds
        // just 4 x 4 of them.
        for (uint32_t m = 0; m < std::min(mips, 8u); ++m)
            for (uint32_t s = 0; s < std::min(surfaces, 4u); ++s)
                for (uint32_t f = 0; f < std::min(faces, 6u); ++f)
                    for (uint32_t d = 0; d < std::min(depth, 4u); ++d) {
                        const int n = fmt.getMemoryUsage(levelSize(width, m), levelSize(height, m));
                        b.insert(b.end(), n, tag(m, s, f, d));
                    }
        return b;
    }
};

// Builds a file of the older layout. mipCount leaves out the full-size level, so 0 means one level
// and 40 is reported as 41.
struct LegacyFile {
    uint32_t headerSize = 52;
    uint32_t flags = 0x12; // A8B8G8R8
    SF fmt = SF::SURFACE_A8B8G8R8;
    uint32_t width = 4;
    uint32_t height = 2;
    uint32_t mipCount = 0;
    uint32_t bitsPerPixel = 32;
    uint32_t surfaces = 1;

    Bytes bytes() const {
        Bytes b;
        for (uint32_t v : {headerSize, height, width, mipCount, flags, 0u, bitsPerPixel, 0u, 0u, 0u,
                           0u, 0x21525650u, surfaces})
            appendU32(b, v);
        // The thirteen words make 52 bytes. A headerSize of 44 cuts off the last two, among them
        // the surface count; one of 60 announces more than is written.
        b.resize(std::min<size_t>(headerSize, b.size()));
        const uint32_t stored = headerSize >= 52 ? surfaces : 1;
        // Unlike in version 3, a surface's whole mip chain is stored before the next surface
        // begins. The inner loop runs to mipCount inclusive because of the extra full-size level.
        for (uint32_t s = 0; s < std::min(stored, 8u); ++s)
            for (uint32_t m = 0; m <= std::min(mipCount, 8u); ++m) {
                const int n = fmt.getMemoryUsage(levelSize(width, m), levelSize(height, m));
                b.insert(b.end(), n, tag(m, s, 0, 0));
            }
        return b;
    }
};

ImageReader* openPvr(const Bytes& bytes) {
    return new ImageReader(memoryStream(bytes, "mem.pvr"), io::FileFormat::PVR);
}

struct Level {
    int width, height;
    uint8_t fill;
};

// Reads levels in order in the reader's own format and checks size and contents.
void expectLevels(ImageReader& r, const std::vector<Level>& levels, const char* what) {
    // The fatal assertions leave this helper only; the calling test goes on.
    ASSERT_EQ(r.mipLevels(), static_cast<int>(levels.size())) << what;
    for (size_t k = 0; k < levels.size(); ++k) {
        const Level& l = levels[k];
        ASSERT_EQ(r.surfaceWidth(), l.width) << what << " level " << k;
        ASSERT_EQ(r.surfaceHeight(), l.height) << what << " level " << k;
        // Reading moves the reader on to the next level, so the size checks have to come first.
        const Bytes data = readNative(r);
        EXPECT_EQ(data.size(), static_cast<size_t>(r.format().getMemoryUsage(l.width, l.height)))
            << what << " level " << k;
        EXPECT_TRUE(std::all_of(data.begin(), data.end(), [&](uint8_t b) { return b == l.fill; }))
            << what << " level " << k;
    }
}

TEST(PvrReaderTest, PvrtcMipChainIsCopiedLevelByLevel) {
    Pvr3File f;
    f.low = 3;
    f.high = 0;
    f.fmt = SF::SURFACE_RGBA_PVRTC_GL_4BPP;
    f.width = 64;
    f.height = 32;
    f.mips = 5;
    std::unique_ptr<ImageReader> r(openPvr(f.bytes()));
    EXPECT_EQ(r->format().type(), SF::SURFACE_RGBA_PVRTC_GL_4BPP);
    expectLevels(*r,
                 {{64, 32, tag(0, 0, 0, 0)},
                  {32, 16, tag(1, 0, 0, 0)},
                  {16, 8, tag(2, 0, 0, 0)},
                  {8, 4, tag(3, 0, 0, 0)},
                  {4, 2, tag(4, 0, 0, 0)}},
                 "pvrtc");
}

TEST(PvrReaderTest, LevelsStopShrinkingAtOnePixel) {
    Pvr3File f;
    f.low = 0x61;
    f.high = 0x08;
    f.fmt = SF::SURFACE_A8;
    f.width = 4;
    f.height = 1;
    f.mips = 3;
    std::unique_ptr<ImageReader> r(openPvr(f.bytes()));
    expectLevels(*r, {{4, 1, tag(0, 0, 0, 0)}, {2, 1, tag(1, 0, 0, 0)}, {1, 1, tag(2, 0, 0, 0)}},
                 "a8");
}

// Faces hold their own surfaces; repeated surfaces and slices of a face and level
// leave the last one read. The first levels handed out belong to face 0.
TEST(PvrReaderTest, CubeMapDeliversFaceZeroFirst) {
    Pvr3File f;
    f.low = 0x6C;
    f.high = 0x08;
    f.fmt = SF::SURFACE_L8;
    f.width = 2;
    f.height = 2;
    f.faces = 6;
    f.mips = 2;
    f.surfaces = 2;
    f.depth = 2;
    std::unique_ptr<ImageReader> r(openPvr(f.bytes()));
    // Surface 1, slice 1 is stored last for a face and level, so its bytes remain: tag(0, 1, 0, 1)
    // is 22 and tag(1, 1, 0, 1) is 62. The level count is 2, that of one face, not 12.
    expectLevels(*r, {{2, 2, tag(0, 1, 0, 1)}, {1, 1, tag(1, 1, 0, 1)}}, "cube");
}

TEST(PvrReaderTest, MetadataIsSkipped) {
    Pvr3File f;
    // 0xEE differs from the fill byte 1, so metadata taken for pixels would be noticed.
    f.metadata = Bytes(12, 0xEE);
    std::unique_ptr<ImageReader> r(openPvr(f.bytes()));
    expectLevels(*r, {{4, 2, tag(0, 0, 0, 0)}}, "metadata");
}

TEST(PvrReaderTest, VersionThreeFormats) {
    struct Case {
        uint32_t high, low;
        SF::SurfaceFormatType type;
    };
    // With high 0, low is the number of a compressed format. Otherwise low spells the channels
    // from its lowest byte up and high gives their bits in the same order: 0x626772 with 0x050605
    // is r, g, b with 5, 6 and 5 bits.
    const Case cases[] = {
        {0, 0, SF::SURFACE_RGB_PVRTC_GL_2BPP},
        {0, 1, SF::SURFACE_RGBA_PVRTC_GL_2BPP},
        {0, 2, SF::SURFACE_RGB_PVRTC_GL_4BPP},
        {0, 3, SF::SURFACE_RGBA_PVRTC_GL_4BPP},
        {0, 6, SF::SURFACE_ETC1_RGB_4BPP},
        {0, 7, SF::SURFACE_DXT1},
        {0, 9, SF::SURFACE_DXT3},
        {0, 11, SF::SURFACE_DXT5},
        {0x08, 0x61, SF::SURFACE_A8},
        {0x08, 0x6C, SF::SURFACE_L8},
        {0x0808, 0x616C, SF::SURFACE_A8L8},
        {0x050605, 0x626772, SF::SURFACE_R5G6B5},
        {0x080808, 0x626772, SF::SURFACE_B8G8R8},
        {0x01050505, RGBA, SF::SURFACE_R5G5B5A1},
        {0x04040404, RGBA, SF::SURFACE_R4G4B4A4},
        {0x08080808, BGRA, SF::SURFACE_A8R8G8B8},
        {0x08080808, RGBA, SF::SURFACE_A8B8G8R8},
    };
    for (const Case& c : cases) {
        Pvr3File f;
        f.high = c.high;
        f.low = c.low;
        f.fmt = c.type;
        // 8 x 8 suits all the formats listed: it is a power of two, as PVRTC needs, and divides
        // into whole blocks.
        f.width = 8;
        f.height = 8;
        std::unique_ptr<ImageReader> r(openPvr(f.bytes()));
        EXPECT_EQ(r->format().type(), c.type) << SF(c.type).toString();
        expectLevels(*r, {{8, 8, tag(0, 0, 0, 0)}}, SF(c.type).toString());
    }
}

TEST(PvrReaderTest, LegacyFormats) {
    struct Case {
        uint32_t flags;
        SF::SurfaceFormatType type;
    };
    const Case cases[] = {
        {0x10, SF::SURFACE_R4G4B4A4},
        {0x11, SF::SURFACE_R5G5B5A1},
        {0x12, SF::SURFACE_A8B8G8R8},
        {0x13, SF::SURFACE_R5G6B5},
        {0x15, SF::SURFACE_B8G8R8},
        {0x16, SF::SURFACE_L8},
        {0x17, SF::SURFACE_A8L8},
        {0x18, SF::SURFACE_RGB_PVRTC_GL_2BPP},
        {0x8018, SF::SURFACE_RGBA_PVRTC_GL_2BPP},
        {0x19, SF::SURFACE_RGB_PVRTC_GL_4BPP},
        {0x8019, SF::SURFACE_RGBA_PVRTC_GL_4BPP},
        {0x1A, SF::SURFACE_A8R8G8B8},
        {0x20, SF::SURFACE_DXT1},
        {0x22, SF::SURFACE_DXT3},
        {0x24, SF::SURFACE_DXT5},
        {0x36, SF::SURFACE_ETC1_RGB_4BPP},
    };
    for (const Case& c : cases) {
        LegacyFile f;
        // bitsPerPixel stays 32 in all cases, so the format has to come from flags. There 0x8000
        // separates PVRTC with alpha from PVRTC without.
        f.flags = c.flags;
        f.fmt = c.type;
        f.width = 8;
        f.height = 8;
        std::unique_ptr<ImageReader> r(openPvr(f.bytes()));
        EXPECT_EQ(r->format().type(), c.type) << std::hex << c.flags;
        expectLevels(*r, {{8, 8, tag(0, 0, 0, 0)}}, SF(c.type).toString());
    }
}

TEST(PvrReaderTest, LegacyLayouts) {
    LegacyFile oneLevel;
    std::unique_ptr<ImageReader> r(openPvr(oneLevel.bytes()));
    expectLevels(*r, {{4, 2, tag(0, 0, 0, 0)}}, "mip count 0");

    LegacyFile shortHeader;
    shortHeader.headerSize = 44;
    shortHeader.surfaces = 6; // not in a 44-byte header: one surface is stored
    shortHeader.mipCount = 1;
    r.reset(openPvr(shortHeader.bytes()));
    expectLevels(*r, {{4, 2, tag(0, 0, 0, 0)}, {2, 1, tag(1, 0, 0, 0)}}, "44-byte header");

    LegacyFile cube;
    // 0x1000 marks a cube map, whose six surfaces are its faces. The builder numbers them as
    // surfaces, so the first face carries tag(0, 0, 0, 0).
    cube.flags = 0x1000 | 0x16;
    cube.fmt = SF::SURFACE_L8;
    cube.surfaces = 6;
    cube.mipCount = 1;
    r.reset(openPvr(cube.bytes()));
    expectLevels(*r, {{4, 2, tag(0, 0, 0, 0)}, {2, 1, tag(1, 0, 0, 0)}}, "cube");
}

// Each surface is exactly getMemoryUsage bytes: reading one into another format
// converts it, and a DXT source is walked one row of 4 x 4 blocks at a time.
TEST(PvrReaderTest, SurfacesConvertIntoOtherFormats) {
    Pvr3File rgba;
    rgba.width = 1;
    rgba.height = 1;
    Bytes file = rgba.bytes();
    // The single pixel is the last four bytes of the file. Stored as red, green, blue, alpha, it
    // must come back with red and blue exchanged.
    std::copy_n(Bytes{10, 20, 30, 40}.begin(), 4, file.end() - 4);
    std::unique_ptr<ImageReader> r(openPvr(file));
    EXPECT_EQ(readAs(*r, SF::SURFACE_A8R8G8B8), (Bytes{30, 20, 10, 40}));

    // DXT1 8 x 8: blocks red, green (top), blue, white (bottom), every index 0.
    Pvr3File dxt;
    dxt.low = 7;
    dxt.high = 0;
    dxt.fmt = SF::SURFACE_DXT1;
    dxt.width = 8;
    dxt.height = 8;
    file = dxt.bytes();
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (int i = 0; i < 4; ++i) {
        // A DXT1 block is two 16-bit colours and 16 two-bit indices. With the indices left 0, all
        // its pixels take the first colour. The four blocks fill the file's last 32 bytes, the
        // upper two first.
        Bytes block(8, 0);
        putU16(block, 0, colours[i]);
        std::copy(block.begin(), block.end(), file.end() - 32 + i * 8);
    }
    r.reset(openPvr(file));
    const Bytes abgr = readAs(*r, SF::SURFACE_A8B8G8R8);
    const Rgba expected[4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixelAt(abgr, 8, x, y), expected[(y / 4) * 2 + x / 4]) << x << "," << y;
}

TEST(PvrReaderTest, UnsupportedPixelFormatsAreNotIOErrors) {
    Pvr3File dxt2;
    dxt2.low = 8;
    dxt2.high = 0;
    Pvr3File abgr;
    abgr.low = 0x72676261;
    LegacyFile legacy;
    legacy.flags = 0x14;
    struct Case {
        Bytes file;
        const char* message;
    };
    // Version 3 formats are printed as one hexadecimal number, high word first and without leading
    // zeros, legacy ones in decimal: 0x14 appears as 20.
    const Case cases[] = {
        {dxt2.bytes(), "Unsupported surface format 8 while reading PVR texture: mem.pvr"},
        {abgr.bytes(),
         "Unsupported surface format 808080872676261 while reading PVR texture: mem.pvr"},
        {legacy.bytes(), "Unsupported surface format 20 while reading PVR texture: mem.pvr"},
    };
    for (const Case& c : cases) {
        // Handlers are tried in order, so an io::IOException is reported as a failure before the
        // general handler can accept it.
        try {
            std::unique_ptr<ImageReader> r(openPvr(c.file));
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const io::IOException& e) {
            ADD_FAILURE() << "io::IOException " << e.getMessage().format();
        } catch (const lang::Exception& e) {
            EXPECT_EQ(e.getMessage().format(), c.message);
        }
    }
}

// Sizes and counts are checked before anything is allocated.
TEST(PvrReaderTest, RefusesLayoutsOutsideTheBounds) {
    struct Case {
        const char* what;
        std::function<Bytes()> file;
        const char* message;
    };
    // Makes a builder that applies one change to the valid default file. change is captured by
    // value because the builder runs after this call has returned.
    auto v3 = [](std::function<void(Pvr3File&)> change) {
        return [change] {
            Pvr3File f;
            change(f);
            return f.bytes();
        };
    };
    auto legacy = [](std::function<void(LegacyFile&)> change) {
        return [change] {
            LegacyFile f;
            change(f);
            return f.bytes();
        };
    };
    // In the case of 2^64 slices, surfaces times slices times 32 bytes no longer fits 64 bits, so
    // a plain product would wrap round and could look small.
    const Case cases[] = {
        {"width 0", v3([](Pvr3File& f) { f.width = 0; }),
         "Invalid PVR texture size 0x2 in mem.pvr"},
        {"height 20000", v3([](Pvr3File& f) {
             f.height = 20000;
             f.withData = false;
         }),
         "Invalid PVR texture size 4x20000 in mem.pvr"},
        {"no levels", v3([](Pvr3File& f) { f.mips = 0; }),
         "Invalid PVR mip-map count 0 in mem.pvr"},
        {"33 levels", v3([](Pvr3File& f) { f.mips = 33; }),
         "Invalid PVR mip-map count 33 in mem.pvr"},
        {"no faces", v3([](Pvr3File& f) { f.faces = 0; }), "Invalid PVR surface count in mem.pvr"},
        {"7 faces", v3([](Pvr3File& f) { f.faces = 7; }), "Invalid PVR surface count in mem.pvr"},
        {"no slices", v3([](Pvr3File& f) { f.depth = 0; }), "Invalid PVR surface count in mem.pvr"},
        {"no surfaces", v3([](Pvr3File& f) { f.surfaces = 0; }),
         "Invalid PVR surface count in mem.pvr"},
        {"2^64 slices", v3([](Pvr3File& f) { f.depth = f.surfaces = 0xFFFFFFFF; }),
         "PVR texture mem.pvr is too large"},
        {"8192 x 8192 RGBA", v3([](Pvr3File& f) {
             f.width = f.height = 8192;
             // The header alone must be refused, so the 256 MiB it announces are not built. 8192
             // passes the check on each side; the total does not.
             f.withData = false;
         }),
         "PVR texture mem.pvr is too large"},
        {"PVRTC of 12 x 8", v3([](Pvr3File& f) {
             f.low = 2;
             f.high = 0;
             f.width = 12;
             f.height = 8;
         }),
         "PVRTC texture mem.pvr is not a power of two in size (12x8)"},
        {"metadata past the end", v3([](Pvr3File& f) {
             f.metadata = Bytes(4, 0);
             f.announcedMetadata = 1000;
         }),
         "Failed to skip 1000 bytes in mem.pvr"},
        {"legacy header of 60 bytes", legacy([](LegacyFile& f) { f.headerSize = 60; }),
         "Invalid PVR header size 60 in mem.pvr"},
        {"legacy header of 20 bytes", legacy([](LegacyFile& f) { f.headerSize = 20; }),
         "Invalid PVR header size 20 in mem.pvr"},
        {"legacy without surfaces", legacy([](LegacyFile& f) { f.surfaces = 0; }),
         "Invalid PVR surface count in mem.pvr"},
        {"legacy with 2^32 surfaces", legacy([](LegacyFile& f) { f.surfaces = 0xFFFFFFFF; }),
         "PVR texture mem.pvr is too large"},
        {"legacy with 41 levels", legacy([](LegacyFile& f) { f.mipCount = 40; }),
         "Invalid PVR mip-map count 41 in mem.pvr"},
        {"legacy cube of 5 surfaces", legacy([](LegacyFile& f) {
             f.flags = 0x1012;
             f.surfaces = 5;
         }),
         "PVR cube map mem.pvr holds 5 surfaces instead of 6"},
    };
    for (const Case& c : cases) {
        const Bytes file = c.file();
        EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openPvr(file)); }), c.message)
            << c.what;
    }
}

TEST(PvrReaderTest, FileCutShortFails) {
    Pvr3File f;
    f.mips = 2;
    Bytes file = f.bytes();
    // The levels take 32 and 8 bytes, so the missing byte belongs to the second one, and the
    // message names its 8 bytes.
    file.resize(file.size() - 1);
    EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openPvr(file)); }),
              "Failed to read 8 bytes from mem.pvr");
    // 30 bytes end inside the eighth header word, and header words are read four bytes at a time.
    file.resize(30);
    EXPECT_EQ(ioMessageOf([&] { std::unique_ptr<ImageReader> r(openPvr(file)); }),
              "Failed to read 4 bytes from mem.pvr");
}

} // namespace
