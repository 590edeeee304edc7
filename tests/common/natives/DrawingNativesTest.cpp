/*
 * Runs drawing and text calls from scripts and checks the draws, calls and render state that a
 * stub context recorded, along with the tables the script leaves in the Lua state. The builders
 * make a font, a text group set and a sprite sheet in memory; SetUp writes them to a bundle, loads
 * them and makes the font and locale current. The expected positions and widths follow from those
 * files, so changing a glyph or sprite size changes the numbers in the tests. Draws and render
 * state carry over from one script to the next within a test.
 */
#include "game/Resources.h"
#include "host/GameLua.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "tests/common/WorldFixtures.h"
#include "tests/game/ResourceTestSupport.h"
#include "tests/io/std/RootFixture.h"
#include "tests/support/RecordingOSInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using restest::Bytes;
using restest::spriteRecord;

// Glyphs 10 pixels wide, no tracking.
Bytes fontFile() {
    Bytes body;
    body.s16(1).str("font.png").s16(4).s16(0).s16(4);
    // Only a, b, the space and 0xE4 have glyphs. The capitals have none, which gives the text NONE
    // its width of 0 in the clipping test.
    for (const int code : {int{'a'}, int{'b'}, int{' '}, 0xE4})
        body.append(restest::glyphRecord(code, 0, 0, 10, 12, 10));
    return Bytes::file(Bytes().chunk("FONT", body));
}

// Ids and strings are paired by position: TWO is "ab ba", LONG is "aaaaa" and SHORT is "b". At 10
// pixels a glyph they are 50, 50 and 10 wide.
Bytes textFile() {
    Bytes ids;
    ids.s16(3).str("TWO").str("LONG").str("SHORT");
    Bytes locales;
    locales.s16(1).str("en_EN");
    Bytes strings;
    strings.str("ab ba").str("aaaaa").str("b");
    Bytes text;
    text.s16(1).chunk("LDAT", locales).chunk("LIDS", ids).chunk("TXGP", strings);
    return Bytes::file(Bytes().chunk("TEXT", text));
}

// The sprites differ in size, so a piece put in the wrong place shows up in the expected corners
// and sizes.
Bytes sheetFile() {
    const std::vector<Bytes> sprites = {
        spriteRecord("tm", 0, 0, 10, 4, 0, 0), spriteRecord("bm", 0, 0, 10, 6, 0, 0),
        spriteRecord("l", 0, 0, 3, 10, 0, 0),  spriteRecord("r", 0, 0, 5, 10, 0, 0),
        spriteRecord("tl", 0, 0, 4, 4, 0, 0),  spriteRecord("br", 0, 0, 2, 2, 0, 0),
        spriteRecord("c", 0, 0, 8, 8, 0, 0),
    };
    return restest::sheetFile("ui.png", sprites);
}

class DrawingNativesTest : public iotest::RootFixture {
protected:
    restest::Bundle m_bundle;
    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
    lang::Ptr<restest::StubContext> m_context = new restest::StubContext;
    testsupport::RecordingOSInterface m_os;
    worldtest::PlainApp m_app{&m_os};
    game::Resources m_resources{m_context.ptr()};
    // Declared last because it is built from the app, resources, Lua state and context above.
    // Members are destroyed in reverse order, so the fixture lets go of the host before them.
    lang::Ptr<GameLua> m_host = new GameLua(&m_app, &m_resources, m_lua.ptr(), m_context.ptr());

    void SetUp() override {
        // Empty images are enough, as the sizes the tests expect come from the records in the .dat
        // files.
        for (const char* image : {"font.png", "ui.png"})
            m_bundle.write(image, std::vector<uint8_t>{});
        m_bundle.write("FONT_BASIC_SPACE.dat", fontFile());
        m_bundle.write("MENU.dat", textFile());
        m_bundle.write("ui.dat", sheetFile());
        m_resources.createBitmapFont("FONT_BASIC_SPACE.dat", false);
        m_resources.createSpriteSheet("ui.dat", false);
        m_resources.createTextGroupSet("MENU.dat", false);
        // Groups and fonts go by their file name without the extension.
        m_resources.loadLocale("MENU", "en_EN");
        m_resources.useLocale("en_EN");
        m_resources.useFont("FONT_BASIC_SPACE");
        // Each test starts with an empty list, so index 0 is the first draw of its own script.
        m_context->draws->clear();
    }

    void run(const std::string& text) { gametest::runScript(*m_lua, m_host.ptr(), text); }
    std::string failureOf(const std::string& text) {
        return gametest::scriptFailure(*m_lua, m_host.ptr(), text);
    }
    // The top-left corner of each draw, in order.
    std::vector<std::pair<float, float>> corners() const {
        std::vector<std::pair<float, float>> out;
        for (const restest::Draw& d : *m_context->draws)
            out.emplace_back(d.corners[0].x, d.corners[0].y);
        return out;
    }
    std::vector<std::pair<float, float>> sizes() const {
        std::vector<std::pair<float, float>> out;
        // Corner 3 lies opposite corner 0, so the differences are the width and height of an
        // unrotated draw.
        for (const restest::Draw& d : *m_context->draws)
            out.emplace_back(d.corners[3].x - d.corners[0].x, d.corners[3].y - d.corners[0].y);
        return out;
    }
};

using Points = std::vector<std::pair<float, float>>;

// Text breaks at a space if it can, and the space is dropped: at 30 pixels "ab ba" becomes "ab"
// and "ba". A word that is too long is cut: at 25 pixels two glyphs fit, so "aaaaa" gives "aa",
// "aa" and "a", with 20 as the widest line.
TEST_F(DrawingNativesTest, ClipTextFillsTheClippedTextTable) {
    const struct {
        const char* call;
        std::vector<std::string> lines;
        float widest;
    } kCases[] = {
        {"clipText('MENU', 'TWO', 100)", {"ab ba"}, 50.f},
        {"clipText('MENU', 'TWO', 30)", {"ab", "ba"}, 20.f},
        {"clipText('MENU', 'LONG', 25)", {"aa", "aa", "a"}, 20.f},
        // An unknown id is its own text; without glyphs it has no width.
        {"clipText('MENU', 'NONE', 5)", {"NONE"}, 0.f},
    };
    for (const auto& c : kCases) {
        run(c.call);
        lua::LuaTable clipped = m_host->getTable("clippedText");
        lua::LuaTable lines = clipped.getTable("lines");
        EXPECT_EQ(lines.size(), static_cast<int>(c.lines.size())) << c.call;
        // The lines table counts from 1, the expected vector from 0.
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(lines.getString(static_cast<int>(i) + 1), c.lines[i]) << c.call;
        EXPECT_EQ(clipped.getNumber("widestLine"), c.widest) << c.call;
    }
}

// A script may keep the lines of an earlier clip: first still has its two lines after clippedText
// has been given the single line of SHORT.
TEST_F(DrawingNativesTest, EachClipGivesANewLinesTable) {
    run("clipText('MENU', 'TWO', 30) first = clippedText.lines\n"
        "clipText('MENU', 'SHORT', 30)");
    EXPECT_EQ(m_host->getTable("first").size(), 2);
    EXPECT_EQ(m_host->getTable("clippedText").getTable("lines").size(), 1);
}

// The rectangle spans x 80 to 120 and y 50 to 70. Edges stretch along their side and keep their
// thickness, corners keep their size, and all of them lie outside: the left piece, 3 wide, starts
// at 80 - 3 = 77, and the top left one, 4 by 4, at 76, 46. The centre is stretched over the whole
// rectangle and drawn last.
TEST_F(DrawingNativesTest, BoxPiecesLieAroundTheRectangle) {
    run("drawBoxNative({topMiddle = 'tm', bottomMiddle = 'bm', left = 'l', right = 'r',\n"
        "  topLeft = 'tl', bottomRight = 'br', center = 'c'}, 100, 50, 40, 20, 'HCENTER', 'TOP')");
    // x = 100 - 40 / 2 = 80.
    EXPECT_EQ(corners(),
              (Points{{80, 46}, {80, 70}, {77, 50}, {120, 50}, {76, 46}, {120, 70}, {80, 50}}));
    EXPECT_EQ(sizes(), (Points{{40, 4}, {40, 6}, {3, 20}, {5, 20}, {4, 4}, {2, 2}, {40, 20}}));
    EXPECT_TRUE(m_context->callsNamed("fillRect2D").empty());
}

// Channels left out of the colour table count as full, so red = 0.5 gives 7F for red and FF for
// the rest.
TEST_F(DrawingNativesTest, AColourTableFillsInsteadOfTheCentre) {
    run("drawBoxNative({center = 'c'}, 10.5, 20.5, 30, 10, 'LEFT', 'BOTTOM', {red = 0.5})");
    EXPECT_TRUE(m_context->draws->empty());
    const auto fills = m_context->callsNamed("fillRect2D");
    // The last two arguments are distances from the floored corner: the far edges 39.5 and 19.5
    // floor to 39 and 19, less 10 each gives 29 and 9.
    ASSERT_EQ(fills.size(), 1u);
    // y = 20.5 - 10; the far edges are x + w - 1 and y + h - 1, floored.
    EXPECT_EQ(fills[0].args, (std::vector<double>{0xFF7FFFFF, 10, 10, 29, 9}));
    EXPECT_EQ(fills[0].state.alpha, 1.f);
}

// The border pieces count towards what is visible. At y = 325 the top piece, 4 high, starts at
// 321, below the screen. At y = -17 the bottom piece, 6 high, ends at -17 + 10 + 6 = -1, above it.
TEST_F(DrawingNativesTest, ABoxOffTheScreenDrawsNothing) {
    // The stub screen is 480 x 320.
    for (const char* call : {"drawBoxNative({center = 'c', topMiddle = 'tm'}, 0, 325, 10, 10, "
                             "'LEFT', 'TOP', {})",
                             "drawBoxNative({center = 'c', bottomMiddle = 'bm'}, 0, -17, 10, 10, "
                             "'LEFT', 'TOP')"}) {
        run(call);
        EXPECT_TRUE(m_context->draws->empty()) << call;
        EXPECT_TRUE(m_context->callsNamed("fillRect2D").empty()) << call;
    }
    // One pixel lower the bottom piece ends at exactly 0, which is enough for the whole box to be
    // drawn, centre included.
    run("drawBoxNative({center = 'c', bottomMiddle = 'bm'}, 0, -16, 10, 10, 'LEFT', 'TOP')");
    EXPECT_EQ(m_context->draws->size(), 2u);
}

TEST_F(DrawingNativesTest, UITextIsPlacedScaledAndFloored) {
    run("item = {visible = true, scaleX = 1, scaleY = 1, x = 10.7, y = 5.2, group = 'MENU',\n"
        "  text = 'SHORT', floorCoordinates = true}\n"
        "drawUITextNative(item, 0, 0)");
    ASSERT_EQ(m_context->draws->size(), 1u);
    EXPECT_EQ(corners()[0].first, 10.f);
    EXPECT_EQ(corners()[0].second, 5.f);
    // The fourth argument alone is no scale; both scales divide the position.
    run("item.floorCoordinates = false item.x = 20 item.y = 8\n"
        "drawUITextNative(item, 0, 0, 2) drawUITextNative(item, 0, 0, 2, 4)");
    EXPECT_EQ(corners()[1], (std::pair<float, float>{20.f, 8.f}));
    // 20 / 2 = 10 and 8 / 4 = 2. The scale of 2 and 4 stays in the render state after the call,
    // and multiplying by it gives 20 and 8 again.
    EXPECT_EQ(corners()[2], (std::pair<float, float>{10.f, 2.f}));
    EXPECT_EQ(m_context->getRenderState2D().scale.x, 2.f);
    EXPECT_EQ(m_context->getRenderState2D().scale.y, 4.f);
}

// The item has no visible field, which counts as not visible. Its scale of 3 and the alpha
// argument of 0.5 would show in the render state if the call had got that far.
TEST_F(DrawingNativesTest, AnInvisibleItemDrawsNothingAndChangesNoState) {
    m_context->getRenderState2D().alpha = 0.25f;
    run("drawUITextNative({scaleX = 3, scaleY = 3, group = 'MENU', text = 'SHORT'}, 0, 0, 1, 1,"
        " 1, 0.5)");
    EXPECT_TRUE(m_context->draws->empty());
    EXPECT_EQ(m_context->getRenderState2D().alpha, 0.25f);
    EXPECT_EQ(m_context->getRenderState2D().scale.x, 1.f);
}

// The alpha argument has no effect on a plain text item, so 0.25 stays. For a clipped item it goes
// into the render state, which then holds 1.
TEST_F(DrawingNativesTest, AlphaOfATextItem) {
    m_context->getRenderState2D().alpha = 0.25f;
    run("item = {visible = true, scaleX = 1, scaleY = 1, group = 'MENU', text = 'SHORT'}\n"
        "drawUITextNative(item, 0, 0, 1, 1, 0, 1)");
    EXPECT_EQ(m_context->getRenderState2D().alpha, 0.25f);
    // The lines of a clipped item are objects whose draw method is called, so this one notes its
    // arguments instead of drawing.
    run("seen = {}\n"
        "line = {draw = function(self, x, y, sx, sy, angle) seen[#seen + 1] = x .. ',' .. y ..\n"
        "  ',' .. sx .. ',' .. sy .. ',' .. angle end}\n"
        "clipped = {visible = true, clipped = true, scaleX = 2, scaleY = 3, x = 1, y = 2,\n"
        "  lines = {line, line}}\n"
        "drawUITextNative(clipped, 10, 20, 1, 1, 0.5, 1)");
    EXPECT_EQ(m_context->getRenderState2D().alpha, 1.f);
    lua::LuaTable seen = m_host->getTable("seen");
    ASSERT_EQ(seen.size(), 2);
    // The item's position is added to the one passed in, 10 + 1 and 20 + 2, followed by the item's
    // scales and the angle.
    EXPECT_EQ(seen.getString(1), "11,22,2,3,0.5");
}

// Lines are not checked in advance. The first one is drawn and counted, the empty second one
// raises the error, and the alpha set before them is not put back.
TEST_F(DrawingNativesTest, ALineWithoutDrawFailsAfterTheLinesBefore) {
    const std::string message =
        failureOf("count = 0\n"
                  "drawUITextNative({visible = true, clipped = true, scaleX = 1, scaleY = 1,\n"
                  "  lines = {{draw = function() count = count + 1 end}, {}}}, 0, 0, 1, 1, 0, "
                  "0.5)");
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(m_host->getNumber("count"), 1.f);
    EXPECT_EQ(m_context->getRenderState2D().alpha, 0.5f);
}

// Covers wrong types, a missing vertical anchor and an unknown anchor name. Only the failure is
// checked, not its message.
TEST_F(DrawingNativesTest, WrongArgumentsAndAnchorsAreRefused) {
    for (const char* call :
         {"drawUITextNative('x', 0, 0)", "drawUITextNative({}, 'a', 0)",
          "drawBoxNative({}, 0, 0, 10, 10, 'LEFT')", "clipText('MENU', 'TWO', 'wide')",
          "drawUITextNative({visible = true, scaleX = 1, scaleY = 1, hanchor = 'MIDDLE'}, 0, 0)"})
        EXPECT_FALSE(failureOf(call).empty()) << call;
}

} // namespace

namespace {

// The first flush sends out what was batched under the old projection, the second sends the text
// while the perspective still holds, and only then does the orthographic projection return.
// Without the second flush the text would still be waiting when the projection changes.
TEST_F(DrawingNativesTest, ThreeDimensionalTextIsDrawnUnderItsOwnProjection) {
    m_context->clearCalls();
    run("drawString3D('MENU', 'SHORT', 1, 2, 3, 0.5, 10, 20, 0.75)");
    std::vector<std::string> names;
    // Render state changes are left out, so the list shows just the order of flushes and
    // projections.
    for (const auto& call : m_context->calls)
        if (call.name != "setRenderState2D")
            names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<std::string>{"flush", "setPerspectiveProjection", "flush",
                                               "setOrthographicProjection"}));
    const auto perspective = m_context->callsNamed("setPerspectiveProjection");
    ASSERT_EQ(perspective.size(), 1u);
    // The expected values are floats widened to double, because -1.33 written as a double is not
    // equal to -1.33f.
    EXPECT_EQ(perspective[0].args,
              (std::vector<double>{double(-1.5f), double(0.001f), double(2000.f), double(-1.33f)}));
    // The text is drawn before the second flush, under the 3D transform.
    const auto flushes = m_context->callsNamed("flush");
    ASSERT_EQ(flushes.size(), 2u);
    EXPECT_TRUE(flushes[1].state.untransformed);
    EXPECT_EQ(m_context->draws->size(), 1u);
    // The flag holds only while the 3D text is drawn, whereas the alpha from the last argument
    // stays in the state.
    EXPECT_FALSE(m_context->getRenderState2D().untransformed);
    EXPECT_EQ(m_context->getRenderState2D().alpha, 0.75f);
}

} // namespace
