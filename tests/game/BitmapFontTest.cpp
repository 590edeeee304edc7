/*
 * Checks how a bitmap font is read from chunked and headerless files, and how it measures, places
 * and filters text. The first fixture writes hand-built font bytes into a bundle, loads them
 * through a stub context and compares the draws recorded there with coordinates worked out by
 * hand. The second loads a prebuilt font and compares its glyphs with the metrics FreeType
 * computes for the same face. Recorded draws pile up in the context, so tests that draw repeatedly
 * empty the list in between.
 */
#include "game/BitmapFont.h"

#include "ResourceTestSupport.h"
#include "game/Sprite.h"
#include "io/detail/Roots.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using game::Anchor;
using restest::Bundle;
using restest::Bytes;
using restest::glyphRecord;
using restest::StubContext;
using restest::thrownBy;

class BitmapFontTest : public testing::Test {
protected:
    Bundle m_bundle;
    lang::Ptr<StubContext> m_context = new StubContext;

    void SetUp() override { m_bundle.write("fonts/f.png", std::vector<uint8_t>{}); }

    /// A font of one chunk with tracking 2 and glyphs a, b and c of widths 5, 6, 7,
    /// plus those given.
    lang::Ptr<game::BitmapFont> font(const std::vector<Bytes>& extra = {}, bool withB = true) {
        Bytes body;
        // Version 1, image name, leading 4, tracking 2; the glyph count and the records follow.
        // The image name is relative to the font's folder, so f.png means fonts/f.png.
        body.s16(1).str("f.png").s16(4).s16(2);
        // A record gives code, sheet x and y, width, height and ascent. The descent is height
        // minus ascent: 4 for a, 3 for b, 1 for c.
        std::vector<Bytes> glyphs = {glyphRecord('a', 0, 0, 5, 14, 10),
                                     glyphRecord('c', 20, 0, 7, 13, 12)};
        if (withB)
            glyphs.push_back(glyphRecord('b', 10, 0, 6, 12, 9));
        glyphs.insert(glyphs.end(), extra.begin(), extra.end());
        body.s16(static_cast<int>(glyphs.size()));
        for (const Bytes& g : glyphs)
            body.append(g);
        m_bundle.write("fonts/f.dat", Bytes::file(Bytes().chunk("FONT", body)));
        return new game::BitmapFont(m_context.ptr(), "fonts/f.dat");
    }

    /// The x of each glyph drawn since the last call.
    std::vector<float> drawnAt() {
        std::vector<float> xs;
        for (const restest::Draw& d : *m_context->draws)
            xs.push_back(d.corners[0].x);
        m_context->draws->clear();
        return xs;
    }
};

TEST_F(BitmapFontTest, MetricsComeFromTheGlyphs) {
    lang::Ptr<game::BitmapFont> f = font();
    // The two maxima come from different glyphs: ascent 12 from c, descent 14 - 10 = 4 from a.
    EXPECT_EQ(f->getMaxAscending(), 12);
    EXPECT_EQ(f->getMaxDescending(), 4);
    EXPECT_EQ(f->getLeading(), 4);
    EXPECT_EQ(f->getTracking(), 2);
    const game::Sprite* a = f->getGlyph('a');
    ASSERT_NE(a, nullptr);
    // A glyph's sprite is named by its code in decimal, so 'a' is "97" and 'c' is "99" in the
    // sheet.
    EXPECT_EQ(a->getName(), "97");
    EXPECT_EQ(a->getPivotX(), 0);
    EXPECT_EQ(a->getPivotY(), 10);
    EXPECT_EQ(f->getSheet()->getSprite("99"), f->getGlyph('c'));
}

TEST_F(BitmapFontTest, WidthsAndPlacesOfARange) {
    lang::Ptr<game::BitmapFont> f = font();
    lang::Ptr<game::BitmapFont> noB = font({}, false);
    struct Case {
        const char* name;
        const game::BitmapFont* font;
        std::string text;
        int start, count, horizontal;
        int width;
        std::vector<float> xs;
    };
    // A width sums glyph width plus tracking over the range, less one tracking: abc gives 5 + 6 +
    // 7 + 2 * 2 = 22. A range without units therefore gives -2, while empty text gives 0. Without
    // b the width still counts its tracking, 5 + 7 + 4 = 16, yet drawing puts c at 107, straight
    // after a. RIGHT starts at 100 - 22 = 78. HCENTER subtracts half the width, truncated, so 21
    // moves the start by 10 to 90.
    const Case cases[] = {
        {"whole text", f.ptr(), "abc", 0, 0x7FFFFFFF, Anchor::LEFT, 22, {100, 107, 115}},
        {"missing glyph keeps its tracking",
         noB.ptr(),
         "abc",
         0,
         0x7FFFFFFF,
         Anchor::LEFT,
         16,
         {100, 107}},
        {"right", f.ptr(), "abc", 0, 0x7FFFFFFF, Anchor::RIGHT, 22, {78, 85, 93}},
        {"centre", f.ptr(), "abc", 0, 0x7FFFFFFF, Anchor::HCENTER, 22, {89, 96, 104}},
        {"centre of an odd span",
         f.ptr(),
         "abb",
         0,
         0x7FFFFFFF,
         Anchor::HCENTER,
         21,
         {90, 97, 105}},
        {"pivot as left", f.ptr(), "ab", 0, 2, Anchor::HPIVOT, 13, {100, 107}},
        {"middle unit", f.ptr(), "abc", 1, 1, Anchor::LEFT, 6, {100}},
        {"count past the end", f.ptr(), "abc", 2, 50, Anchor::LEFT, 7, {100}},
        {"start past the end", f.ptr(), "abc", 5, 1, Anchor::LEFT, -2, {}},
        {"empty range", f.ptr(), "abc", 1, 0, Anchor::LEFT, -2, {}},
        {"empty text", f.ptr(), "", 0, 5, Anchor::LEFT, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.font->getStringWidth(c.text, c.start, c.count), c.width) << c.name;
        // Drops draws left by an earlier case, so the comparison below sees this case alone.
        drawnAt();
        c.font->drawString(m_context.ptr(), c.text, c.start, c.count, 100.f, 50.f,
                           Anchor(Anchor::BASELINE, c.horizontal));
        EXPECT_EQ(drawnAt(), c.xs) << c.name;
    }
}

TEST_F(BitmapFontTest, VerticalAnchorsMoveTheBaseline) {
    lang::Ptr<game::BitmapFont> f = font();
    // The top of glyph c (ascent 12) is at baseline - 12.
    struct Case {
        int vertical;
        float top;
    };
    // The font is 12 + 4 = 16 high. TOP puts the baseline at 50 + 12 = 62, VCENTER at 62 - 8 = 54,
    // BOTTOM at 50 - 4 = 46. VPIVOT and the value 11 act like BASELINE and leave it at 50.
    const Case cases[] = {
        {Anchor::TOP, 50},      {Anchor::VCENTER, 42}, {Anchor::BOTTOM, 34},
        {Anchor::BASELINE, 38}, {Anchor::VPIVOT, 38},  {11, 38},
    };
    for (const Case& c : cases) {
        m_context->draws->clear();
        f->drawString(m_context.ptr(), "c", 100.f, 50.f, Anchor(c.vertical, Anchor::LEFT));
        ASSERT_EQ(m_context->draws->size(), 1u);
        EXPECT_FLOAT_EQ((*m_context->draws)[0].corners[0].y, c.top) << c.vertical;
    }
    // BOTTOM puts the deepest descent (a: 14 - 10 = 4) on y.
    m_context->draws->clear();
    f->drawString(m_context.ptr(), "a", 0.f, 50.f, Anchor(Anchor::BOTTOM, Anchor::LEFT));
    // The baseline is 46, the top 46 - 10 = 36 and the bottom 36 + 14 = 50; corner 3 lies on the
    // bottom edge.
    EXPECT_FLOAT_EQ((*m_context->draws)[0].corners[3].y, 50.f);
}

TEST_F(BitmapFontTest, CodesAreUtf16Units) {
    // Text is UTF-8, but ranges and glyph codes count UTF-16 units. Code 233 takes two bytes and
    // one unit; U+1F600 takes four bytes and the two units 0xD83D and 0xDE00, each with its own
    // glyph here.
    lang::Ptr<game::BitmapFont> f =
        font({glyphRecord(233, 0, 20, 3, 3, 3), glyphRecord(0xD83D, 0, 30, 4, 4, 4),
              glyphRecord(0xDE00, 0, 40, 5, 5, 5), glyphRecord(0xFFFF, 0, 50, 9, 9, 9)});
    EXPECT_EQ(f->getStringWidth("\xC3\xA9", 0, 1), 3);
    EXPECT_EQ(f->getStringWidth("\xF0\x9F\x98\x80", 0, 2), 4 + 2 + 5);
    // Start 1 lands on the second half of the pair, so just the glyph of width 5 counts.
    EXPECT_EQ(f->getStringWidth("\xF0\x9F\x98\x80", 1, 1), 5);
    ASSERT_NE(f->getGlyph(0xFFFF), nullptr);
    // The code has to stay unsigned: as a signed 16-bit value it would be -1 and give another
    // name.
    EXPECT_EQ(f->getGlyph(0xFFFF)->getName(), "65535");
    EXPECT_EQ(f->filter("a?b\xC3\xA9!"), "ab\xC3\xA9");
}

TEST_F(BitmapFontTest, GlyphsOfEveryChunkStayDrawable) {
    Bytes first;
    first.s16(1).str("f.png").s16(0).s16(0).s16(1).append(glyphRecord('a', 0, 0, 5, 5, 5));
    Bytes second;
    second.s16(1).str("g.png").s16(0).s16(1).s16(1).append(glyphRecord('b', 0, 0, 6, 6, 6));
    m_bundle.write("fonts/g.png", std::vector<uint8_t>{});
    m_bundle.write("fonts/two.dat",
                   Bytes::file(Bytes().chunk("FONT", first).chunk("FONT", second)));
    lang::Ptr<game::BitmapFont> f = new game::BitmapFont(m_context.ptr(), "fonts/two.dat");
    EXPECT_EQ(f->getTracking(), 1);
    f->drawString(m_context.ptr(), "ab", 0.f, 0.f, Anchor());
    ASSERT_EQ(m_context->draws->size(), 2u);
    // Each glyph draws from its own chunk's image, although getSheet below returns the sheet that
    // holds b.
    EXPECT_EQ((*m_context->draws)[0].image, "fonts/f.png");
    EXPECT_EQ((*m_context->draws)[1].image, "fonts/g.png");
    EXPECT_EQ(f->getSheet()->getSprite("98"), f->getGlyph('b'));
}

TEST_F(BitmapFontTest, HeaderlessFontsRead) {
    Bytes legacy;
    // Without a VX3D header, chunk tag or version the data starts at the image name, followed by
    // leading 5, tracking 1 and a count of 1.
    legacy.str("f.png").s16(5).s16(1).s16(1).append(glyphRecord('x', 1, 2, 3, 4, 2));
    m_bundle.write("fonts/old.dat", legacy);
    lang::Ptr<game::BitmapFont> f = new game::BitmapFont(m_context.ptr(), "fonts/old.dat");
    EXPECT_EQ(f->getLeading(), 5);
    EXPECT_EQ(f->getMaxDescending(), 2);
    ASSERT_NE(f->getGlyph('x'), nullptr);
    EXPECT_EQ(f->getGlyph('x')->getPositionInSheetY(), 2);
}

// The font the resource builder made from DejaVu Sans at 24 pixels with tracking 2,
// against FreeType's own metrics of the same face.
class DejaVuFontTest : public testing::Test {
protected:
    lang::Ptr<StubContext> m_context = new StubContext;

    // Has to run before a font is loaded by its bundle path, so the font is built in the test body
    // and not as a member.
    void SetUp() override { io::detail::setBundlePath(std::getenv("RESOURCE_FIXTURE_DIR")); }
    // The path is kept outside the fixture and would carry over into later tests if it were not
    // set back.
    void TearDown() override { io::detail::setBundlePath("."); }
};

TEST_F(DejaVuFontTest, GlyphMetricsMatchFreeType) {
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont(m_context.ptr(), "fonts/dejavu.dat");
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, std::getenv("DEJAVU_SANS"), 0, &face), 0);
    // Width 0 means the same as the height, so this matches the 24 pixels the font was built at.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);
    int maxAscent = 0;
    int maxDescent = 0;
    const std::u16string chars = u"AVIjg\u00e9 \u2588";
    for (const char16_t c : chars) {
        ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER), 0);
        // Advances are in 1/64 pixel. Adding 32 before the shift rounds to the nearest pixel: 1056
        // (16.5 pixels) gives 1088 >> 6 = 17.
        const int advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        const int rows = static_cast<int>(face->glyph->bitmap.rows);
        // A glyph without rows, such as the space, counts as ascent 0.
        const int top = rows ? face->glyph->bitmap_top : 0;
        const game::Sprite* glyph = font->getGlyph(static_cast<uint16_t>(c));
        ASSERT_NE(glyph, nullptr) << int(c);
        EXPECT_EQ(glyph->getWidth(), advance) << int(c);
        EXPECT_EQ(glyph->getHeight(), rows) << int(c);
        EXPECT_EQ(glyph->getPivotY(), top) << int(c);
        maxAscent = std::max(maxAscent, top);
        maxDescent = std::max(maxDescent, rows - top);
    }
    // Equality needs the font's tallest and deepest glyphs to be among chars.
    EXPECT_EQ(font->getMaxAscending(), maxAscent);
    EXPECT_EQ(font->getMaxDescending(), maxDescent);
    EXPECT_GT(font->getMaxDescending(), 0); // j and g reach below the baseline
    EXPECT_EQ(font->getLeading(), 3);
    EXPECT_EQ(font->getTracking(), 2);

    // Pairs are spaced by the advances and the tracking alone: the chunk holds no kerning.
    FT_Load_Char(face, 'A', FT_LOAD_DEFAULT);
    // Each FT_Load_Char overwrites the face's glyph slot, so the advance of A is copied out before
    // V is loaded.
    const int a = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    FT_Load_Char(face, 'V', FT_LOAD_DEFAULT);
    const int v = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    EXPECT_EQ(font->getStringWidth("AV", 0, 2), a + v + 2);
    EXPECT_EQ(font->getStringWidth("AVA", 0, 3), 2 * a + v + 4);
    font->drawString(m_context.ptr(), "VA", 10.f, 40.f, Anchor(Anchor::BASELINE, Anchor::LEFT));
    ASSERT_EQ(m_context->draws->size(), 2u);
    EXPECT_FLOAT_EQ((*m_context->draws)[1].corners[0].x, 10.f + static_cast<float>(v + 2));
    EXPECT_EQ(font->filter("A?V"), "AV");
    // The face goes first, because FT_Done_FreeType destroys the faces still open and would leave
    // this pointer dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace
