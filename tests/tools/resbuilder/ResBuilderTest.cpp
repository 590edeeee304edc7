// The resource builder as a program: its command line, its reports, and files that the
// engine's readers take back. Images are made by Pillow.
#include "Program.h"
#include "game/SpriteSheet.h"
#include "game/TextGroupSet.h"
#include "img/ImageReader.h"
#include "io/detail/Roots.h"
#include "io/std/FileInputStream.h"
#include "tests/game/ResourceTestSupport.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using iotest::readFile;
using iotest::writeFile;

// The outcome of one run of the tool. The status stays -1 until tool() stores the exit status, so
// a default Result can't pass for exit 0.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

/// A sheet image decoded by the engine's reader; a pixel is 0xRRGGBBAA.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Takes the size from the reader first, because readSurface writes straight into rgba: the
    // buffer must already hold width * height * 4 bytes, with rows packed at width * 4 bytes.
    explicit Pixels(const std::string& path) {
        lang::Ptr<io::InputStream> file = new io::FileInputStream(path);
        lang::Ptr<img::ImageReader> reader = new img::ImageReader(file, io::FileFormat::PNG);
        width = reader->surfaceWidth();
        height = reader->surfaceHeight();
        rgba.resize(static_cast<size_t>(width * height) * 4);
        reader->readSurface(rgba.data(), width * 4, width, height,
                            gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8), nullptr,
                            gr::SurfaceFormat());
    }
    // Builds the value from the four bytes in memory order, so FF 00 00 FF becomes 0xFF0000FF. The
    // bytes are widened to uint32_t before the larger shifts, since 255 << 24 doesn't fit a signed
    // int. Coordinates aren't checked: x = -1 reads the end of the row above, and in row 0 it lies
    // before the buffer, so callers must stay inside the image.
    uint32_t operator()(int x, int y) const {
        const uint8_t* p = &rgba[static_cast<size_t>(y * width + x) * 4];
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

// Each test gets its own fixture object and so its own m_dir, which holds descriptions, pictures,
// outputs and the captured streams together.
class ResBuilderTest : public testing::Test {
protected:
    iotest::TempDir m_dir;

    // Runs the builder with both streams sent to files in m_dir and returns their text. Every call
    // uses the same two files, so the text is copied into the Result before another run can
    // replace it.
    Result tool(const std::vector<std::string>& args) {
        std::vector<std::string> command{RESBUILDER_PROGRAM};
        command.insert(command.end(), args.begin(), args.end());
        program::Options options;
        options.output = m_dir / "stdout";
        options.error = m_dir / "stderr";
        Result r;
        r.status = program::run(command, options);
        r.out = readFile(m_dir / "stdout");
        r.err = readFile(m_dir / "stderr");
        return r;
    }

    /// Writes a w x h PNG with Pillow (Debian's, of the system interpreter), filled with
    /// one colour.
    void png(const std::string& name, int w, int h, const char* colour) {
        // Names such as "art/red.png" carry a folder, and Pillow's save doesn't create one.
        std::filesystem::create_directories(std::filesystem::path(m_dir / name).parent_path());
        // The colour is pasted in as Python source, so it must be a tuple literal such as "(255,
        // 0, 0, 255)". The path stands in single quotes and must not contain one.
        const std::string script = "from PIL import Image; Image.new('RGBA', (" +
                                   std::to_string(w) + ", " + std::to_string(h) + "), " + colour +
                                   ").save('" + (m_dir / name) + "')";
        // A fatal assertion in a helper returns only from the helper: the test is marked failed,
        // but the caller carries on without its picture.
        ASSERT_EQ(program::run({"/usr/bin/python3", "-c", script}), 0);
    }
};

// Separates asked-for help, which exits with 0 and leaves stderr empty, from a wrong command line,
// which exits with 2, leaves stdout empty and puts the complaint ahead of the usage on stderr.
TEST_F(ResBuilderTest, HelpAndWrongCommandLines) {
    const Result help = tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Example:"), std::string::npos);
    EXPECT_NE(help.out.find("print [--legacy sheet|font|texts] <chunk-file>"), std::string::npos);
    EXPECT_EQ(help.err, "");

    struct Case {
        std::vector<std::string> args;
        std::string firstLine;
    };
    const Case cases[] = {
        {{}, "resbuilder: no command given"},
        {{"pack", "a", "b"}, "resbuilder: unknown command pack"},
        {{"--verbose"}, "resbuilder: unknown option --verbose"},
        {{"build", "a.json"}, "resbuilder: build takes a description and an output file"},
        {{"print", "--legacy", "music", "x.dat"},
         "resbuilder: --legacy takes sheet, font or texts, not music"},
        {{"print", "-q", "x.dat"}, "resbuilder: unknown option -q"},
    };
    for (const Case& c : cases) {
        const Result r = tool(c.args);
        EXPECT_EQ(r.status, 2) << c.firstLine;
        // Only the first line is compared in full, so the usage text below it can grow without
        // touching the cases.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
        EXPECT_NE(r.err.find("usage: resbuilder build"), std::string::npos) << c.firstLine;
        EXPECT_EQ(r.out, "") << c.firstLine;
    }
}

// Failures in the input exit with 1, not the 2 of a wrong command line. The whole of stderr is
// compared, so an additional line, such as a usage text, would fail the test.
TEST_F(ResBuilderTest, FailuresAreOneLineAndWriteNothing) {
    writeFile(m_dir / "bad.json", "{\"chunks\": [");
    // 70000 is above 65535, the largest value 16 bits can hold. The picture a.png is never
    // created, yet the expected complaint is about x.
    writeFile(m_dir / "range.json",
              R"({"chunks": [{"type": "sheet", "image": "a.png", "sprites": [)"
              R"({"name": "s", "x": 70000, "y": 0, "width": 1, "height": 1}]}]})");
    writeFile(m_dir / "kind.json", R"({"chunks": [{"type": "music"}]})");
    // The explicit length keeps the zero bytes, at which a plain C string would end, and cuts the
    // 20-byte literal to 18. The chunk announces 8 bytes but only 2 follow, so reading stops at
    // byte 18.
    writeFile(m_dir / "damaged.dat", std::string("VX3D\0\0\0\x10SPRT\0\0\0\x08\0\x01\0\x09", 18));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"build", m_dir / "none.json", m_dir / "out.dat"},
         "resbuilder: cannot read " + (m_dir / "none.json") + ": no such file or not readable\n"},
        {{"build", m_dir / "bad.json", m_dir / "out.dat"},
         "resbuilder: " + (m_dir / "bad.json") + " is not JSON text (near \"\")\n"},
        {{"build", m_dir / "range.json", m_dir / "out.dat"},
         "resbuilder: " + (m_dir / "range.json") +
             " chunks[0] sprites[0] x is 70000, outside a 16-bit field\n"},
        {{"build", m_dir / "kind.json", m_dir / "out.dat"},
         "resbuilder: " + (m_dir / "kind.json") +
             " chunks[0]: unknown type \"music\" (sheet, composites, font, texts or raw)\n"},
        {{"print", m_dir / "damaged.dat"},
         "resbuilder: " + (m_dir / "damaged.dat") +
             " is damaged at byte 18: the file ends inside a field\n"},
        {{"print", m_dir / "bad.json"},
         "resbuilder: " + (m_dir / "bad.json") +
             " has no VX3D header; name its headerless layout with --legacy sheet, font or "
             "texts\n"},
    };
    for (const Case& c : cases) {
        const Result r = tool(c.args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message);
    }
    // All the build cases name the same out.dat, so one look after the loop covers them. readFile
    // gives "<missing>" for a file that isn't there.
    EXPECT_EQ(readFile(m_dir / "out.dat"), "<missing>");
}

TEST_F(ResBuilderTest, PackedSheetsPutEachPictureUnderItsSprite) {
    png("art/red.png", 5, 3, "(255, 0, 0, 255)");
    png("art/green.png", 4, 6, "(0, 255, 0, 255)");
    writeFile(m_dir / "ui.json",
              R"({"chunks": [{"type": "sheet", "image": "ui.png", "imageWidth": 16, )"
              R"("padding": 2, "sprites": [)"
              R"({"name": "red", "file": "art/red.png", "anchor": "BOTTOM HCENTER"}, )"
              R"({"name": "green", "file": "art/green.png", "pivotX": 1, "pivotY": 2}]}]})");
    std::filesystem::create_directories(m_dir / "bundle");
    const Result r = tool({"build", m_dir / "ui.json", m_dir / "bundle/ui.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The success report goes to stderr too, so a filled stderr alone doesn't mean failure.
    EXPECT_NE(r.err.find("wrote " + (m_dir / "bundle/ui.dat")), std::string::npos);

    // The engine reads the sheet; the image is decoded by the engine's reader.
    io::detail::setBundlePath(m_dir / "bundle");
    lang::Ptr<restest::StubContext> context = new restest::StubContext;
    lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context.ptr(), "ui.dat");
    // The bundle path isn't tied to this test's objects, so it is put back before the first
    // assertion that could leave the test early; otherwise later code would look in a deleted
    // folder.
    io::detail::setBundlePath(".");
    const Pixels pixel(m_dir / "bundle/ui.png");
    EXPECT_EQ(pixel.width, 16);
    struct Expect {
        const char* name;
        int width, height, pivotX, pivotY;
        uint32_t rgba;
    };
    // Red's pivot comes from its anchor: BOTTOM HCENTER on 5 x 3 gives (5 / 2, 3) = (2, 3).
    // Green's is the pair written in the description.
    const Expect sprites[] = {{"red", 5, 3, 2, 3, 0xFF0000FF}, {"green", 4, 6, 1, 2, 0x00FF00FF}};
    for (const Expect& e : sprites) {
        const game::Sprite* s = sheet->getSprite(e.name);
        ASSERT_NE(s, nullptr) << e.name;
        EXPECT_EQ(s->getWidth(), e.width) << e.name;
        EXPECT_EQ(s->getHeight(), e.height) << e.name;
        EXPECT_EQ(s->getPivotX(), e.pivotX) << e.name;
        EXPECT_EQ(s->getPivotY(), e.pivotY) << e.name;
        const int x0 = s->getPositionInSheetX();
        const int y0 = s->getPositionInSheetY();
        // Runs one pixel past the picture on each side, so red's 5 x 3 is checked as 7 x 5: 15
        // pixels of its colour and a ring of 20 that must be fully transparent. The padding of 2
        // keeps that ring inside the image and off the neighbour.
        for (int y = -1; y <= e.height; ++y) {
            for (int x = -1; x <= e.width; ++x) {
                const bool inside = x >= 0 && y >= 0 && x < e.width && y < e.height;
                EXPECT_EQ(pixel(x0 + x, y0 + y), inside ? e.rgba : 0u)
                    << e.name << " " << x << "," << y;
            }
        }
    }
}

// An extruded picture's edge pixels are repeated one pixel out into the padding, corners
// too; a picture that is not extruded keeps transparent padding. More than half the
// padding is refused.
TEST_F(ResBuilderTest, ExtrudedSpritesRepeatTheirEdgesIntoThePadding) {
    // Red on the left, blue on the right column, a green bottom row.
    std::filesystem::create_directories(m_dir / "art");
    // The green row is painted after the blue column and so owns the corner (2, 2). Its alpha of
    // 128 shows that translucent pixels are repeated unchanged.
    const std::string script = "from PIL import Image\n"
                               "im = Image.new('RGBA', (3, 3), (255, 0, 0, 255))\n"
                               "for y in range(3): im.putpixel((2, y), (0, 0, 255, 255))\n"
                               "for x in range(3): im.putpixel((x, 2), (0, 255, 0, 128))\n"
                               "im.save('" +
                               (m_dir / "art/edge.png") + "')\n";
    ASSERT_EQ(program::run({"/usr/bin/python3", "-c", script}), 0);
    png("art/plain.png", 2, 2, "(255, 255, 0, 255)");
    // Rewrites e.json and builds to the same e.dat each time. Only "edge" asks for extrusion, so
    // "plain" serves as the control.
    const auto sheet = [&](int padding, int extrude) {
        writeFile(m_dir / "e.json",
                  R"({"chunks": [{"type": "sheet", "image": "e.png", "imageWidth": 16, )"
                  R"("padding": )" +
                      std::to_string(padding) +
                      R"(, "sprites": [{"name": "edge", "file": "art/edge.png", "extrude": )" +
                      std::to_string(extrude) +
                      R"(}, {"name": "plain", "file": "art/plain.png"}]}]})");
        return tool({"build", m_dir / "e.json", m_dir / "e.dat"});
    };
    const Result r = sheet(2, 1);
    ASSERT_EQ(r.status, 0) << r.err;
    const Pixels pixel(m_dir / "e.png");
    // edge at (2, 2), plain at (7, 2).
    const uint32_t red = 0xFF0000FF, blue = 0x0000FFFF, green = 0x00FF0080;
    // The 3 x 3 picture with its ring of copies, starting at image pixel (1, 1). For example,
    // expected[0][4] is pixel (5, 1), a copy of the blue corner at (4, 2).
    const uint32_t expected[5][5] = {{red, red, red, blue, blue},
                                     {red, red, red, blue, blue},
                                     {red, red, red, blue, blue},
                                     {green, green, green, green, green},
                                     {green, green, green, green, green}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(pixel(1 + x, 1 + y), expected[y][x]) << x << "," << y;
    // Extrusion fills one of the two padding pixels; the other stays clear. The edge picture ends
    // at x = 4 and its copies at 5, which leaves column 6 empty before "plain" starts at 7.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pixel(i, 0), 0u) << i;
        EXPECT_EQ(pixel(0, i), 0u) << i;
        EXPECT_EQ(pixel(6, i), 0u) << "between the pictures, row " << i;
    }
    EXPECT_EQ(pixel(7, 2), 0xFFFF00FFu);
    EXPECT_EQ(pixel(7, 1), 0u);

    // The first build left an e.dat behind, which would hide whether the refused build wrote one.
    std::filesystem::remove(m_dir / "e.dat");
    // Extruding by 2 needs 2 * 2 = 4 pixels of padding, one more than the 3 given. The earlier
    // call, 1 with a padding of 2, sits exactly on the limit.
    const Result wide = sheet(3, 2);
    EXPECT_EQ(wide.status, 1);
    EXPECT_EQ(wide.err, "resbuilder: " + (m_dir / "e.json") +
                            " chunks[0] sprites[0]: \"extrude\" 2 needs a \"padding\" of at "
                            "least 4 (it is 3)\n");
    EXPECT_EQ(readFile(m_dir / "e.dat"), "<missing>");
}

TEST_F(ResBuilderTest, PrintShowsEveryRecord) {
    // The text holds quotes, which print must escape again. The raw chunk follows the texts chunk,
    // and print lists it as a sub-chunk of that one.
    writeFile(m_dir / "t.json", R"({"chunks": [{"type": "texts", "locales": ["en_EN"], )"
                                R"("texts": {"en_EN": {"HI": "Hello \"you\""}}}, )"
                                R"({"type": "raw", "tag": "XTRA", "hex": "00ff"}]})");
    ASSERT_EQ(tool({"build", m_dir / "t.json", m_dir / "t.dat"}).status, 0);
    // The expected positions add up: 8 header bytes, 8 for the chunk's own header and 54 of body
    // put XTRA at byte 70. Its 10 bytes end the file at 80, which is 72 after the header, and
    // raise the body bytes used from 54 to 64.
    const Result r = tool({"print", m_dir / "t.dat"});
    EXPECT_EQ(r.status, 0);
    // TEXT: version 2, LDAT 8 + 7, LIDS 8 + 4, TXGP 8 + 13 bytes; XTRA 8 + 2.
    EXPECT_EQ(r.out, "VX3D file, length 72 (72 bytes follow the header)\n"
                     "TEXT chunk at byte 8, 54 bytes, version 1\n"
                     "  LDAT: 1 locales\n"
                     "    \"en_EN\"\n"
                     "  LIDS: 1 text ids\n"
                     "    \"HI\"\n"
                     "  TXGP 0 en_EN: 1 texts\n"
                     "    \"HI\" = \"Hello \\\"you\\\"\"\n"
                     "  XTRA sub-chunk at byte 70, 2 bytes (not read)\n"
                     "  (the body used 64 bytes of its size 54)\n");
    EXPECT_EQ(r.err, "");
}

} // namespace
