/*
 * Checks where sprites end up when drawn and how a sheet stores them. Sprites are created through
 * a sheet, and each draw reaches the sheet's stub image, which records its four corners in a list
 * shared with the fixture. Corner 0 is the top left and corner 3 the bottom right as long as no
 * transform turns them. The remaining tests cover the parsing of anchor words, the range of the
 * stored numbers and the ownership of replaced sprites.
 */
#include "game/Sprite.h"

#include "ResourceTestSupport.h"
#include "game/Anchor.h"
#include "game/SpriteSheet.h"
#include "game/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using game::Anchor;
using restest::Draw;
using restest::StubImage;
using restest::thrownBy;

class SpriteTest : public testing::Test {
protected:
    lang::Ptr<testsupport::RecordingContext> m_context = new testsupport::RecordingContext(64, 64);
    // Shared with the stub image, so it has to be declared before m_sheet, whose initializer
    // passes it on.
    std::shared_ptr<std::vector<Draw>> m_draws = std::make_shared<std::vector<Draw>>();
    lang::Ptr<game::SpriteSheet> m_sheet =
        new game::SpriteSheet(new StubImage("sheet", 64, 64, m_draws));

    // Needs at least one recorded draw, since back() on an empty vector is undefined.
    const Draw& lastDraw() const { return m_draws->back(); }
};

TEST_F(SpriteTest, AnchorsPlaceTheTopLeftCorner) {
    // A 10 x 5 sprite with its pivot at (3, 4), drawn at (100, 50).
    const game::Sprite* s = m_sheet->createSprite("s", 0, 0, 10, 5, 3, 4);
    struct Case {
        int vertical, horizontal;
        float x, y;
    };
    // Centring halves in whole numbers: 100 - 10 / 2 = 95, but 50 - 5 / 2 = 48, as 5 / 2 gives 2.
    // The pivot gives 100 - 3 = 97 and 50 - 4 = 46, and the baseline equals the vertical pivot.
    // Values outside the constants, like 7 and -1, act as top left.
    const Case cases[] = {
        {Anchor::TOP, Anchor::LEFT, 100, 50},     {Anchor::VCENTER, Anchor::HCENTER, 95, 48},
        {Anchor::BOTTOM, Anchor::RIGHT, 90, 45},  {Anchor::BASELINE, Anchor::HPIVOT, 97, 46},
        {Anchor::VPIVOT, Anchor::HPIVOT, 97, 46}, {7, -1, 100, 50},
    };
    for (const Case& c : cases) {
        s->draw(m_context.ptr(), 100.f, 50.f, Anchor(c.vertical, c.horizontal));
        const Draw& d = lastDraw();
        EXPECT_FLOAT_EQ(d.corners[0].x, c.x) << c.vertical << "," << c.horizontal;
        EXPECT_FLOAT_EQ(d.corners[0].y, c.y) << c.vertical << "," << c.horizontal;
        EXPECT_FLOAT_EQ(d.corners[3].x, c.x + 10.f);
        EXPECT_FLOAT_EQ(d.corners[3].y, c.y + 5.f);
    }
}

// The offset comes from the natural size and only the extent is stretched: 100 - 5 = 95, then 95 +
// 40 = 135. A pivot scaled along with the sprite would have put the corner at 80.
TEST_F(SpriteTest, AStretchedSpriteKeepsItsNaturalAnchorPoint) {
    const game::Sprite* s = m_sheet->createSprite("s", 0, 0, 10, 10, 5, 5);
    s->draw(m_context.ptr(), 100.f, 100.f, 40.f, 40.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
    EXPECT_FLOAT_EQ(lastDraw().corners[0].x, 95.f);
    EXPECT_FLOAT_EQ(lastDraw().corners[0].y, 95.f);
    EXPECT_FLOAT_EQ(lastDraw().corners[3].x, 135.f);
    EXPECT_FLOAT_EQ(lastDraw().corners[3].y, 135.f);
}

TEST_F(SpriteTest, TransformsPlaceTheCorners) {
    const game::Sprite* s = m_sheet->createSprite("s", 0, 0, 8, 8, 0, 0);
    const math::float2 corners[4] = {{0.f, 0.f}, {8.f, 0.f}, {0.f, 8.f}, {8.f, 8.f}};
    const math::float4 colours[4] = {};
    struct Case {
        const char* name;
        float m[3][4];
        int flag;
        math::float3 expected[4];
    };
    // With flag 0 the corner (8, 8) of the second case gives x = 2 * 8 + 8 + 10 = 34, y = 3 * 8 +
    // 20 = 44 and z = 0. With flag 1 the same matrix also gives z = 8 + 8 + 7 = 23. The 5s in the
    // third column change nothing, because the corners have no depth.
    const Case cases[] = {
        {"identity",
         {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
         0,
         {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}, {8, 8, 0}}},
        {"2D: scale, shear and move; the z row is not read",
         {{2, 1, 5, 10}, {0, 3, 5, 20}, {1, 1, 1, 7}},
         0,
         {{10, 20, 0}, {26, 20, 0}, {18, 44, 0}, {34, 44, 0}}},
        {"quarter turn",
         {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}},
         0,
         {{0, 0, 0}, {0, 8, 0}, {-8, 0, 0}, {-8, 8, 0}}},
        {"3D: every row counts",
         {{2, 1, 5, 10}, {0, 3, 5, 20}, {1, 1, 1, 7}},
         1,
         {{10, 20, 7}, {26, 20, 15}, {18, 44, 15}, {34, 44, 23}}},
    };
    for (const Case& c : cases) {
        game::Transform t;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col)
                t.matrix[r][col] = c.m[r][col];
        t.flag = c.flag;
        s->draw(m_context.ptr(), t, corners, nullptr, colours);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(lastDraw().corners[i].x, c.expected[i].x) << c.name << " " << i;
            EXPECT_FLOAT_EQ(lastDraw().corners[i].y, c.expected[i].y) << c.name << " " << i;
            EXPECT_FLOAT_EQ(lastDraw().corners[i].z, c.expected[i].z) << c.name << " " << i;
        }
        EXPECT_TRUE(lastDraw().hasColours);
    }
    // Passing colours is what counts, not their values: the zeros above were recorded as colours,
    // a null pointer is not.
    s->draw(m_context.ptr(), game::Transform(), corners, nullptr, nullptr);
    EXPECT_FALSE(lastDraw().hasColours);
}

TEST_F(SpriteTest, AnchorWordsSetOneAxisEach) {
    struct Case {
        const char* first;
        const char* second;
        int vertical, horizontal;
    };
    // The words may come in either order. A second word for the same axis replaces the first, so
    // VPIVOT then TOP gives TOP, and an axis without a word keeps its default. Empty and null
    // words are ignored.
    const Case cases[] = {
        {"BOTTOM", "RIGHT", Anchor::BOTTOM, Anchor::RIGHT},
        {"HCENTER", "VCENTER", Anchor::VCENTER, Anchor::HCENTER},
        {"BASELINE", "HPIVOT", Anchor::BASELINE, Anchor::HPIVOT},
        {"VPIVOT", "TOP", Anchor::TOP, Anchor::LEFT},
        {"", nullptr, Anchor::TOP, Anchor::LEFT},
        {"LEFT", "", Anchor::TOP, Anchor::LEFT},
    };
    for (const Case& c : cases) {
        Anchor a;
        a.fromString(c.first);
        a.fromString(c.second);
        EXPECT_EQ(a.vertical, c.vertical) << c.first;
        EXPECT_EQ(a.horizontal, c.horizontal) << c.first;
    }
    // Starting from values other than the defaults shows that a rejected word changes neither
    // axis. Words must match exactly, in case and without spaces.
    Anchor a(Anchor::BOTTOM, Anchor::RIGHT);
    EXPECT_EQ(thrownBy([&] { a.fromString("top"); }), "Invalid anchor: top");
    EXPECT_EQ(thrownBy([&] { a.fromString("TOP "); }), "Invalid anchor: TOP ");
    EXPECT_EQ(a.vertical, Anchor::BOTTOM);
    EXPECT_EQ(a.horizontal, Anchor::RIGHT);
}

TEST_F(SpriteTest, NumbersKeepTheirLow16Bits) {
    // The kept bits are read as signed: 0x12345 becomes 0x2345, 70000 becomes 4464, and 0x18000
    // becomes 0x8000, which is -32768.
    const game::Sprite* s = m_sheet->createSprite("s", 0x12345, -1, 70000, 5, 0x18000, 0);
    EXPECT_EQ(s->getPositionInSheetX(), 0x2345);
    EXPECT_EQ(s->getPositionInSheetY(), -1);
    EXPECT_EQ(s->getWidth(), 70000 - 65536);
    EXPECT_EQ(s->getPivotX(), -32768);
}

TEST_F(SpriteTest, ASecondSpriteOfANameReplacesTheFirst) {
    // Holding the first sprite keeps it alive after it is replaced, so its count can be read: 1
    // means the sheet has let go of it.
    lang::Ptr<game::Sprite> first = m_sheet->createSprite("s", 0, 0, 1, 1, 0, 0);
    game::Sprite* second = m_sheet->createSprite("s", 0, 0, 2, 2, 0, 0);
    EXPECT_EQ(m_sheet->getSprite("s"), second);
    EXPECT_EQ(m_sheet->getSprites().size(), 1u);
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(m_sheet->getSprite("t"), nullptr);
}

// A sheet may have no image. Its sprites can still be created and drawn without a crash, and their
// texture coordinates are 0.
TEST_F(SpriteTest, ASheetWithoutAnImageDrawsNothing) {
    lang::Ptr<game::SpriteSheet> bare = new game::SpriteSheet(nullptr);
    const game::Sprite* s = bare->createSprite("s", 0, 0, 4, 4, 0, 0);
    s->draw(m_context.ptr(), 0.f, 0.f, Anchor());
    EXPECT_TRUE(m_draws->empty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s->getUV()[i].x + s->getUV()[i].y, 0.f);
}

} // namespace
