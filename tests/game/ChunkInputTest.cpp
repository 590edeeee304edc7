/*
 * Feeds hand-built bytes to the classes that read chunked resource files and checks what they
 * accept, skip or reject. The earlier tests go through a sprite sheet: the fixture writes the
 * bytes to one fixed bundle path, loads a sheet from it and looks at its sprites, at the error
 * message or at the createImage calls logged by the recording context. The last tests turn to
 * composites, texts and a font, whose rules about the file header differ.
 */
#include "game/ChunkInput.h"

#include "ResourceTestSupport.h"
#include "game/BitmapFont.h"
#include "game/CompoSpriteSet.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "game/TextGroupSet.h"
#include "io/ByteArrayInputStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using restest::Bundle;
using restest::Bytes;
using restest::spriteRecord;
using restest::thrownBy;

const char kSheet[] = "sheets/s.dat";

class ChunkInputTest : public testing::Test {
protected:
    Bundle m_bundle;
    lang::Ptr<testsupport::RecordingContext> m_context = new testsupport::RecordingContext(64, 64);

    void SetUp() override {
        m_bundle.write("sheets/a.png", std::vector<uint8_t>{});
        // A second image sits one folder above the sheet, so "../a.png" names a file that exists
        // and has to be refused for its path, not for being missing.
        m_bundle.write("a.png", std::vector<uint8_t>{});
    }

    // Each call overwrites the file at the same path before loading it.
    lang::Ptr<game::SpriteSheet> sheet(const Bytes& bytes) {
        m_bundle.write(kSheet, bytes);
        return new game::SpriteSheet(m_context.ptr(), kSheet);
    }
    std::string sheetError(const Bytes& bytes) {
        return thrownBy([&] { sheet(bytes); });
    }
    // Names come in call order and gather for as long as the context lives, so repeated loads show
    // up as repeated names.
    std::vector<std::string> imagesLoaded() const {
        std::vector<std::string> names;
        for (const auto& call : m_context->callsNamed("createImage"))
            names.push_back(call.text);
        return names;
    }
};

// A sheet body of version 1 naming a.png with one sprite.
Bytes sheetBody(const std::string& image, const std::string& sprite) {
    Bytes b;
    b.s16(1).str(image).s16(1).append(spriteRecord(sprite, 1, 2, 3, 4, 5, 6));
    return b;
}

TEST_F(ChunkInputTest, TheSmallestSheetFileReadsAsLaidOut) {
    // Numbers are big-endian. The body is 2 + 7 + 2 + 15 = 26 bytes: version, image name with its
    // 16-bit length, count, and a sprite made of a 3-byte name and six 16-bit values. Tag and size
    // add 8 to make 34, and the file header another 8 to make 42.
    const uint8_t bytes[42] = {
        'V', 'X', '3', 'D', 0,   0,   0,   34,                      // magic, length
        'S', 'P', 'R', 'T', 0,   0,   0,   26,                      // tag, size
        0,   1,                                                     // version
        0,   5,   'a', '.', 'p', 'n', 'g',                          // image file
        0,   1,                                                     // count
        0,   1,   's', 0,   1,   0,   2,   0,  3, 0, 4, 0, 5, 0, 6, // one sprite
    };
    m_bundle.write(kSheet, std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
    lang::Ptr<game::SpriteSheet> s = new game::SpriteSheet(m_context.ptr(), kSheet);
    EXPECT_EQ(imagesLoaded(), std::vector<std::string>{"sheets/a.png"});
    ASSERT_EQ(s->getSprites().size(), 1u);
    const game::Sprite* sprite = s->getSprite("s");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getSheet(), s.ptr());
    EXPECT_EQ(sprite->getPositionInSheetX(), 1);
    EXPECT_EQ(sprite->getPositionInSheetY(), 2);
    EXPECT_EQ(sprite->getWidth(), 3);
    EXPECT_EQ(sprite->getHeight(), 4);
    EXPECT_EQ(sprite->getPivotX(), 5);
    EXPECT_EQ(sprite->getPivotY(), 6);
    // Ties the builder used by the other tests to the literal bytes: a body of 26 plus two 8-byte
    // headers is 42.
    EXPECT_EQ(sheetBody("a.png", "s").data.size() + 16, sizeof(bytes));
}

TEST_F(ChunkInputTest, FailuresReportTheirMessages) {
    const std::string malformed = "Malformed VX3D file: sheets/s.dat";
    const std::string truncated = "Unexpected end of file in ByteArrayInputStream.";
    const Bytes good = Bytes().chunk("SPRT", sheetBody("a.png", "s"));
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    // The byte goes before the file header is put on, so the header's length is right and the
    // sprite record itself runs out. shorterThanLength loses its byte afterwards, so its length is
    // one too large and the file is refused as malformed.
    Bytes cut = good;
    cut.data.pop_back();
    const Bytes shortByOne = Bytes::file(cut);
    Bytes shorterThanLength = Bytes::file(good);
    shorterThanLength.data.pop_back();
    Bytes negativeLength;
    negativeLength.tag("VX3D").s32(-1).append(good);
    Bytes longLength;
    longLength.tag("VX3D").s32(static_cast<int64_t>(good.data.size()) + 1).append(good);
    Bytes trailing = Bytes::file(good);
    // Four bytes make a tag, but the size after it finds three bytes instead of four.
    trailing.s32(0x46464646).s8(0).s8(0).s8(0);
    Bytes negativeString;
    negativeString.s16(1).s16(-2);
    // A file length or chunk size that contradicts the data gives the malformed message; running
    // out in the middle of a value gives the stream's own. An unsupported version is skipped by
    // its size less the 2 version bytes already read: size 1 leaves -1, and size 40 leaves 38 with
    // nothing behind it.
    const Case cases[] = {
        {"length past the data", longLength, malformed},
        {"negative length", negativeLength, malformed},
        {"a file shorter than its length", shorterThanLength, malformed},
        {"a last byte missing", shortByOne, truncated},
        {"seven bytes after the last chunk", trailing, truncated},
        {"skipped chunk past the end", Bytes::file(Bytes().tag("ABCD").s32(100).s32(0)), malformed},
        {"negative skip", Bytes::file(Bytes().tag("ABCD").s32(-4).s32(0)), malformed},
        {"unsupported version smaller than its size field",
         Bytes::file(Bytes().tag("SPRT").s32(1).s16(7)), malformed},
        {"unsupported version past the end", Bytes::file(Bytes().tag("SPRT").s32(40).s16(2)),
         malformed},
        {"negative string length", Bytes::file(Bytes().chunk("SPRT", negativeString)),
         "Invalid UTF-8 data in ByteArrayInputStream."},
        {"a count larger than the data holds",
         Bytes::file(Bytes().chunk("SPRT", Bytes().s16(1).str("a.png").s16(30000))), truncated},
        {"a string longer than the data",
         Bytes::file(Bytes().chunk("SPRT", Bytes().s16(1).s16(3000).s32(0))), truncated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheetError(c.bytes), c.message) << c.name;
}

TEST_F(ChunkInputTest, ImageNamesStayInsideTheSheetsFolder) {
    struct Case {
        std::string image;
        std::string message;
    };
    // x/../../a.png goes one folder down and two up, so it ends outside. A backslash separates
    // folders just as '/' does. The explicit length 7 keeps the zero byte and the x after it,
    // which a plain C string would cut off.
    const Case cases[] = {
        {"../a.png", "Image name \"../a.png\" in sheets/s.dat leads outside the file's folder"},
        {"x/../../a.png",
         "Image name \"x/../../a.png\" in sheets/s.dat leads outside the file's folder"},
        {"..\\a.png", "Image name \"..\\a.png\" in sheets/s.dat leads outside the file's folder"},
        {std::string("a.png\0x", 7), "Image name in sheets/s.dat holds a zero byte"},
        {std::string(400, 'n'),
         "Image name in sheets/s.dat is too long (400 bytes, at most 255 with the folder)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheetError(Bytes::file(Bytes().chunk("SPRT", sheetBody(c.image, "s")))),
                  c.message)
            << c.image.substr(0, 20);
    // The names are refused before an image is created, so the context has logged nothing so far.
    EXPECT_TRUE(imagesLoaded().empty());
    // A leading '/' and "./" stay in the folder.
    sheet(Bytes::file(Bytes().chunk("SPRT", sheetBody("/./a.png", "s"))));
    EXPECT_EQ(imagesLoaded(), std::vector<std::string>{"sheets/a.png"});
}

TEST_F(ChunkInputTest, TheWalkSkipsWhatItDoesNotRead) {
    Bytes version2;
    // A SPRT chunk of version 2 is passed over by its size, so b.png is not loaded and needs no
    // file in the bundle.
    version2.s16(2).str("b.png").s16(1).append(spriteRecord("old", 0, 0, 1, 1, 0, 0));
    Bytes chunks;
    chunks.chunk("FONT", Bytes().s16(1).str("f.png"))
        .chunk("SPRT", version2)
        .chunk("SPRT", sheetBody("a.png", "s"));
    // Bytes after the length count too.
    Bytes file = Bytes::file(chunks);
    // Bytes 4 to 7 hold the length. The chunks take 17 + 36 + 34 = 87 bytes, below 256, so
    // clearing the low byte makes the length 0. The reader accepts that and goes on to the end of
    // the data.
    file.data[7] = 0;
    file.chunk("SPRT", sheetBody("a.png", "t"));
    lang::Ptr<game::SpriteSheet> s = sheet(file);
    // Each chunk that is read loads its image, even when the name repeats.
    EXPECT_EQ(imagesLoaded(), (std::vector<std::string>{"sheets/a.png", "sheets/a.png"}));
    EXPECT_EQ(s->getSprites().size(), 2u);
    EXPECT_NE(s->getSprite("s"), nullptr);
    EXPECT_NE(s->getSprite("t"), nullptr);
    EXPECT_EQ(s->getSprite("old"), nullptr);
}

TEST_F(ChunkInputTest, ABodyShorterThanItsSizeLeavesTheRestToTheWalk) {
    // The size claims 4 more bytes than the body uses; they are read as the next header,
    // here an unknown tag of size 0.
    Bytes body = sheetBody("a.png", "s");
    Bytes chunks;
    // The size is 26 + 8 = 34. The 8 extra bytes are exactly the ZZZZ tag and its size, so the
    // claim stays within the data.
    chunks.tag("SPRT").s32(static_cast<int64_t>(body.data.size()) + 8).append(body);
    chunks.tag("ZZZZ").s32(0);
    lang::Ptr<game::SpriteSheet> s = sheet(Bytes::file(chunks));
    EXPECT_NE(s->getSprite("s"), nullptr);
}

TEST_F(ChunkInputTest, HeaderlessSheetsAndEmptyNamesRead) {
    Bytes legacy;
    // The data starts at the image name, with no header, tag or version. The first sprite's name
    // is empty and still works as a key.
    legacy.str("a.png").s16(2).append(spriteRecord("", 0, 0, 1, 1, 0, 0));
    legacy.append(spriteRecord("b", 0, 0, 2, 2, 0, 0));
    lang::Ptr<game::SpriteSheet> s = sheet(legacy);
    EXPECT_EQ(s->getSprites().size(), 2u);
    EXPECT_NE(s->getSprite(""), nullptr);
    EXPECT_EQ(s->getSprite("b")->getWidth(), 2);

    // A file without a sheet chunk is no error: it gives a sheet with neither image nor sprites.
    lang::Ptr<game::SpriteSheet> none = sheet(Bytes::file(Bytes().chunk("ABCD", Bytes())));
    EXPECT_EQ(none->getImage(), nullptr);
    EXPECT_TRUE(none->getSprites().empty());
}

TEST_F(ChunkInputTest, NegativeCountsGiveNoRecords) {
    // A count of -3 reads no records and raises no error, unlike the 30000 above, which runs out
    // of data.
    lang::Ptr<game::SpriteSheet> s =
        sheet(Bytes::file(Bytes().chunk("SPRT", Bytes().s16(1).str("a.png").s16(-3))));
    EXPECT_TRUE(s->getSprites().empty());
}

// Fills the provider argument; the header is refused before a sprite lookup could matter.
class NoSprites : public game::SpriteProvider {
public:
    virtual ~NoSprites() = default;
    game::Sprite* getSprite(const std::string&) override { return nullptr; }
};

TEST_F(ChunkInputTest, CompositeFilesNeedTheHeaderAndNameTheirStream) {
    NoSprites provider;
    // Sheets and fonts may lack the header, composites may not. The data comes from a stream, so
    // the message names the stream's class instead of a path.
    const Bytes headerless = Bytes().s16(1).s16(0);
    io::ByteArrayInputStream in(headerless.data.data(), static_cast<int>(headerless.data.size()));
    EXPECT_EQ(
        thrownBy([&] { lang::Ptr<game::CompoSpriteSet>(new game::CompoSpriteSet(in, &provider)); }),
        "Malformed VX3D file: ByteArrayInputStream");
}

TEST_F(ChunkInputTest, TextFilesTakeANegativeLength) {
    Bytes ldat;
    ldat.s16(1).str("en_EN");
    Bytes text;
    text.s16(1).chunk("LDAT", ldat);
    Bytes file;
    // A length of -5 does not stop a text file, while the same header on the font below is
    // refused.
    file.tag("VX3D").s32(-5).chunk("TEXT", text);
    m_bundle.write("texts/t.dat", file);
    lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet("texts/t.dat");
    set->loadLocaleCodes();
    EXPECT_EQ(set->getLocaleCodes(), std::vector<std::string>{"en_EN"});

    m_bundle.write("fonts/f.dat", Bytes().tag("VX3D").s32(-5));
    EXPECT_EQ(thrownBy([&] {
                  lang::Ptr<game::BitmapFont>(new game::BitmapFont(m_context.ptr(), "fonts/f.dat"));
              }),
              "Malformed VX3D file: fonts/f.dat");
}

} // namespace
