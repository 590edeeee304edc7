/*
 * Checks how a composite sprite computes its bounds, draws its parts and is read from COMP chunks.
 * The fixture makes a sheet with a sprite "brick" of 20 x 10 and pivot (4, 6), and a provider that
 * finds it by name. Composites are either assembled with addSprite or loaded through read(), which
 * has part names resolved by that provider. Stub images append their draws to the shared list
 * m_draws, whose corners and pivots the tests compare.
 */
#include "game/CompoSprite.h"

#include "ResourceTestSupport.h"
#include "game/CompoSpriteSet.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "io/ByteArrayInputStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::Anchor;
using restest::Bytes;
using restest::Draw;
using restest::StubImage;
using restest::thrownBy;

// Finds sprites of the sheets it was given, the later sheet winning.
class Provider : public game::SpriteProvider {
public:
    std::vector<lang::Ptr<game::SpriteSheet>> sheets;
    virtual ~Provider() = default;
    // Searches from the last sheet added, so a newer sprite hides an older one of the same name;
    // null when no sheet has it.
    game::Sprite* getSprite(const std::string& name) override {
        for (auto it = sheets.rbegin(); it != sheets.rend(); ++it)
            if (game::Sprite* s = (*it)->getSprite(name))
                return s;
        return nullptr;
    }
};

class CompoSpriteTest : public testing::Test {
protected:
    lang::Ptr<testsupport::RecordingContext> m_context = new testsupport::RecordingContext(64, 64);
    std::shared_ptr<std::vector<Draw>> m_draws = std::make_shared<std::vector<Draw>>();
    // Members are initialised in order of declaration: the sheet's image needs m_draws, and
    // m_brick is created in the sheet.
    lang::Ptr<game::SpriteSheet> m_sheet =
        new game::SpriteSheet(new StubImage("sheet", 64, 64, m_draws));
    game::Sprite* m_brick = m_sheet->createSprite("brick", 0, 0, 20, 10, 4, 6);
    Provider m_provider;

    void SetUp() override { m_provider.sheets.push_back(m_sheet); }

    lang::Ptr<game::CompoSpriteSet> read(const Bytes& file) {
        io::ByteArrayInputStream in(file.data.data(), static_cast<int>(file.data.size()));
        return new game::CompoSpriteSet(in, &m_provider);
    }
};

TEST_F(CompoSpriteTest, BoundsCoverEveryPart) {
    struct Part {
        float x, y;
    };
    struct Case {
        const char* name;
        std::vector<Part> parts;
        int width, height, pivotX, pivotY;
    };
    // Bounds are the union of the part rectangles, each starting at offset minus pivot; the
    // composite's pivot is the distance from its top left to its origin. Side by side, x runs from
    // -4 to 30 - 4 + 20 = 46, width 50. Offsets (2.9, -1.9) count as (2, -1), so the rectangle
    // starts at (-2, -7) and the pivot is (2, 7). One above the other, y runs from -16 to 4,
    // height 20.
    const Case cases[] = {
        {"no parts", {}, 0, 0, 0, 0},
        {"one part", {{0, 0}}, 20, 10, 4, 6},
        {"two parts side by side", {{0, 0}, {30, 0}}, 50, 10, 4, 6},
        {"offsets truncate toward zero", {{2.9f, -1.9f}}, 20, 10, 2, 7},
        {"one above the other", {{0, 0}, {0, -10}}, 20, 20, 4, 16},
    };
    for (const Case& c : cases) {
        lang::Ptr<game::CompoSprite> compo = new game::CompoSprite;
        for (const Part& p : c.parts)
            compo->addSprite("brick", p.x, p.y, m_brick);
        EXPECT_EQ(compo->getWidth(), c.width) << c.name;
        EXPECT_EQ(compo->getHeight(), c.height) << c.name;
        EXPECT_EQ(compo->getPivotX(), c.pivotX) << c.name;
        EXPECT_EQ(compo->getPivotY(), c.pivotY) << c.name;
        EXPECT_EQ(compo->getSpriteCount(), static_cast<int>(c.parts.size())) << c.name;
    }
}

TEST_F(CompoSpriteTest, AnchorsMoveTheOriginAndPartsKeepTheirOffsets) {
    // Bounds 50 x 12 (the second part counts from y 2) with the origin at (4, 6); the
    // part at 2.9 is drawn at 2.9.
    lang::Ptr<game::CompoSprite> compo = new game::CompoSprite;
    compo->addSprite("brick", 0.f, 0.f, m_brick);
    compo->addSprite("brick", 30.f, 2.9f, m_brick);
    struct Case {
        int vertical, horizontal;
        float originX, originY;
    };
    // The origin is the given point plus the pivot, less the full size for RIGHT and BOTTOM or
    // half of it for the centres: x is 100 + 4 - 50 = 54 or 100 + 4 - 25 = 79, y is 50 + 6 - 12 =
    // 44 or 50 + 6 - 6 = 50. The pivot anchors, BASELINE and the value 9 leave it at (100, 50).
    const Case cases[] = {
        {Anchor::TOP, Anchor::LEFT, 104, 56},
        {Anchor::VPIVOT, Anchor::HPIVOT, 100, 50},
        {Anchor::VCENTER, Anchor::HCENTER, 79, 50},
        {Anchor::BOTTOM, Anchor::RIGHT, 54, 44},
        {Anchor::BASELINE, 9, 100, 50},
    };
    for (const Case& c : cases) {
        m_draws->clear();
        compo->draw(m_context.ptr(), 100.f, 50.f, Anchor(c.vertical, c.horizontal));
        ASSERT_EQ(m_draws->size(), 2u);
        // Each part's pivot lands on origin + offset.
        EXPECT_FLOAT_EQ((*m_draws)[0].corners[0].x, c.originX - 4.f) << c.vertical;
        EXPECT_FLOAT_EQ((*m_draws)[0].corners[0].y, c.originY - 6.f) << c.vertical;
        EXPECT_FLOAT_EQ((*m_draws)[1].corners[0].x, c.originX + 30.f - 4.f) << c.vertical;
        EXPECT_FLOAT_EQ((*m_draws)[1].corners[0].y, c.originY + 2.9f - 6.f) << c.vertical;
    }
}

TEST_F(CompoSpriteTest, RotationTurnsTheOffsetsAndSetsEachPartsPivot) {
    game::Sprite* small = m_sheet->createSprite("small", 0, 0, 4, 4, 1, 2);
    lang::Ptr<game::CompoSprite> compo = new game::CompoSprite;
    compo->addSprite("brick", 0.f, 0.f, m_brick);
    compo->addSprite("small", 10.f, 0.f, small);
    gr::RenderState2D& state = m_context->getRenderState2D();

    // Angle 0 draws plain offsets, whatever the matrix says.
    state.rotation[0] = 0.f;
    state.rotation[1] = 1.f;
    state.pivot = math::float2(7.f, 8.f);
    // Negative zero compares equal to zero and has to count as unrotated too; with the matrix set
    // above, the second part would otherwise move to (100, 60).
    state.angle = -0.f;
    compo->draw(m_context.ptr(), 100.f, 50.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
    ASSERT_EQ(m_draws->size(), 2u);
    EXPECT_FLOAT_EQ((*m_draws)[1].corners[0].x, 110.f - 1.f);
    // Without rotation the caller's pivot stays in force while the parts are drawn.
    EXPECT_FLOAT_EQ((*m_draws)[1].pivot.x, 7.f);

    // A quarter turn: (10, 0) becomes (0, 10).
    m_draws->clear();
    state.angle = 1.5707964f;
    // Entries 0 and 1 are the cosine and sine of the quarter turn, so they have to agree with the
    // angle set above.
    state.rotation[0] = 0.f;
    state.rotation[1] = 1.f;
    compo->draw(m_context.ptr(), 100.f, 50.f, Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
    ASSERT_EQ(m_draws->size(), 2u);
    // Under rotation each part turns about its own pivot, (4, 6) and then (1, 2). The state's
    // pivot is changed for the draws and is back at the caller's (7, 8) afterwards.
    EXPECT_FLOAT_EQ((*m_draws)[0].pivot.x, 4.f);
    EXPECT_FLOAT_EQ((*m_draws)[0].pivot.y, 6.f);
    // Origin (100, 50) plus the turned offset (0, 10), less the pivot (1, 2), gives (99, 58).
    EXPECT_FLOAT_EQ((*m_draws)[1].corners[0].x, 100.f - 1.f);
    EXPECT_FLOAT_EQ((*m_draws)[1].corners[0].y, 60.f - 2.f);
    EXPECT_FLOAT_EQ((*m_draws)[1].pivot.x, 1.f);
    EXPECT_FLOAT_EQ((*m_draws)[1].pivot.y, 2.f);
    EXPECT_FLOAT_EQ(state.pivot.x, 7.f);
    EXPECT_FLOAT_EQ(state.pivot.y, 8.f);
}

// Part i sits at (10 * i, -i), so an offset identifies its part: part 2 is at (20, -2).
Bytes compositeRecord(const std::string& name, const std::vector<std::string>& parts) {
    Bytes b;
    b.str(name).s16(static_cast<int>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        b.str(parts[i]).s16(static_cast<int>(i) * 10).s16(-static_cast<int>(i));
    return b;
}

TEST_F(CompoSpriteTest, VersionsOneAndTwoAreReadAndThreeIsSkipped) {
    Bytes v1;
    // The same name comes twice in one chunk. The later record wins, so wall ends up with one part
    // and not two.
    v1.s16(1).s16(2).append(compositeRecord("wall", {"brick", "brick"}));
    v1.append(compositeRecord("wall", {"brick"}));
    Bytes v2;
    v2.s16(2).s16(1).append(compositeRecord("tower", {"brick", "brick", "brick"}));
    // Version 2 carries a second counted list after its composites, each entry a name and two
    // 16-bit values, which the reader has to get past.
    v2.s16(2).str("extra").s16(1).s16(2).str("more").s16(3).s16(4);
    Bytes v3;
    v3.s16(3).s16(1).append(compositeRecord("ghost", {"brick"}));
    Bytes chunks;
    // v2 stands behind the skipped SPRT and v3 chunks, so finding tower shows that both skips
    // ended at the start of the next chunk.
    chunks.chunk("COMP", v1).chunk("SPRT", Bytes().s16(1)).chunk("COMP", v3).chunk("COMP", v2);
    lang::Ptr<game::CompoSpriteSet> set = read(Bytes::file(chunks));
    EXPECT_EQ(set->getCompoSprites().size(), 2u);
    ASSERT_NE(set->getCompoSprite("wall"), nullptr);
    EXPECT_EQ(set->getCompoSprite("wall")->getSpriteCount(), 1);
    ASSERT_NE(set->getCompoSprite("tower"), nullptr);
    const game::CompoSprite* tower = set->getCompoSprite("tower");
    ASSERT_EQ(tower->getSpriteCount(), 3);
    EXPECT_EQ(tower->getSpriteEntry(2)->name, "brick");
    EXPECT_EQ(tower->getSpriteEntry(2)->sprite, m_brick);
    EXPECT_FLOAT_EQ(tower->getSpriteEntry(2)->x, 20.f);
    EXPECT_FLOAT_EQ(tower->getSpriteEntry(2)->y, -2.f);
    EXPECT_EQ(set->getCompoSprite("ghost"), nullptr);
}

TEST_F(CompoSpriteTest, APartWithoutItsSpriteFailsTheSet) {
    Bytes v1;
    // One missing part is enough to fail: the constructor throws although "ok" was complete before
    // it.
    v1.s16(1).s16(2).append(compositeRecord("ok", {"brick"}));
    v1.append(compositeRecord("bad", {"brick", "window"}));
    EXPECT_EQ(thrownBy([&] { read(Bytes::file(Bytes().chunk("COMP", v1))); }),
              "Sprite \"window\" not loaded while loading ByteArrayInputStream");
}

TEST_F(CompoSpriteTest, PartsOutliveAReleasedOrReloadedSheet) {
    // Pushed after m_sheet, so its 8 x 4 brick is the one the provider hands to wall.
    lang::Ptr<game::SpriteSheet> sheet =
        new game::SpriteSheet(new StubImage("gone", 8, 8, m_draws));
    sheet->createSprite("brick", 1, 2, 8, 4, 0, 0);
    m_provider.sheets.push_back(sheet);
    Bytes v1;
    v1.s16(1).s16(1).append(compositeRecord("wall", {"brick"}));
    lang::Ptr<game::CompoSpriteSet> set = read(Bytes::file(Bytes().chunk("COMP", v1)));
    game::CompoSprite* wall = set->getCompoSprite("wall");

    // The sheet is released everywhere else, and a sprite of the same name replaces the
    // part's in another sheet.
    m_provider.sheets.pop_back();
    game::SpriteSheet* released = sheet.ptr();
    // This drops the test's last counted reference to the sheet; from here on the loaded composite
    // has to keep it alive.
    sheet = nullptr;
    released = nullptr;
    m_draws->clear();
    wall->draw(m_context.ptr(), 0.f, 0.f, Anchor());
    ASSERT_EQ(m_draws->size(), 1u);
    EXPECT_EQ((*m_draws)[0].image, "gone");
    // The part still reaches its sheet, and the sheet still finds it by name. Width 8 instead of
    // 20 shows that it was not swapped for the brick in m_sheet.
    const game::Sprite* part = wall->getSpriteEntry(0)->sprite;
    EXPECT_EQ(part->getSheet()->getSprite("brick"), part);
    EXPECT_EQ(part->getWidth(), 8);
    (void)released;
}

} // namespace
