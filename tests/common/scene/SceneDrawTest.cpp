// The game world, primitives and masked textures drawn by the scene natives on a
// headless OpenGL ES screen and read back.
#include "tests/common/SceneFixtures.h"
#include "world/RenderObjectData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace scenetest {
namespace {

// A static 1 x 1 m box with the sprite at (x, y) metres and the z-order.
std::string box(const std::string& name, const std::string& sprite, float x, float y, float z) {
    // Twenty pixels make a metre at world scale 1, so (5, 5) lands at pixel (100, 100). The size
    // of 1 x 1 m belongs to the body and does not stretch the sprite: "red" keeps its 16 pixels
    // and covers columns 92 to 107.
    return "createBox('" + name + "', '" + sprite + "', " + std::to_string(x) + ", " +
           std::to_string(y) + ", 1, 1, 0, 0.5, 0, true, false, " + std::to_string(z) + ")\n";
}

TEST_F(GL_SUITE(SceneTest), ObjectsAreDrawnByDrawKeyOverTheBackground) {
    // Both at 100 px; "low" comes later but lies below. "over" at key 170 and "under"
    // at key -3 are never drawn.
    run(box("high", "red", 5.f, 5.f, 2.f) + box("low", "pink", 5.4f, 5.f, 1.f) +
        box("over", "arrow", 15.f, 5.f, 170.f) + box("under", "arrow", 15.f, 10.f, -3.f) +
        box("first", "pink", 10.f, 10.f, 0.f) + box("last", "red", 10.4f, 10.f, 169.f) +
        "setBGColor(0, 0, 128)\n");
    drawFrame("drawGameNative(-1)");
    struct Case {
        int x, y;
        uint32_t colour;
    };
    // "high" covers columns 92 to 107 and "low", centred at 108, covers 100 to 115, so red has to
    // win at 107 where they overlap. The pair around (200, 200) repeats this with keys 0 and 169,
    // which shows that both of these are still drawn. The readings at (300, 100) and (300, 200)
    // are where "over" and "under" would appear, and they must show the background.
    const Case cases[] = {
        {92, 100, RED},   {107, 100, RED},  {112, 100, MAGENTA}, {115, 100, MAGENTA},
        {116, 100, 0x80}, {91, 100, 0x80},  {100, 91, 0x80},     {100, 108, 0x80},
        {300, 100, 0x80}, {300, 200, 0x80}, {194, 200, MAGENTA}, {200, 200, RED},
        {215, 200, RED},  {216, 200, 0x80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(GL_SUITE(SceneTest), EachFrameDrawsTheObjectsThatExistThen) {
    // A frame is drawn before the first change, so anything the drawing keeps from one frame to
    // the next already exists and would show up as a stale object later.
    run(box("a", "red", 5.f, 5.f, 1.f) + box("b", "pink", 10.f, 5.f, 1.f));
    drawFrame("drawGameNative(-1)");
    EXPECT_EQ(at(100, 100), RED);
    EXPECT_EQ(at(200, 100), MAGENTA);
    // The removal reads the object's block definition.
    const auto remove = [](const std::string& name) {
        return "blockTable.blocks.plain = {}\nobjects.world." + name +
               ".definition = 'plain'\nremoveObject('" + name + "')\n";
    };
    struct Case {
        const char* name;
        std::string change;
        // The colours at (100, 100), (200, 100), (300, 200) and (100, 200).
        uint32_t colours[4];
    };
    // Each case changes the world left by the case before, so their order matters. For example,
    // "a" moves to (300, 200) as magenta in the second case, is untouched by the third and turns
    // red in the fourth. Making "b" again without removing it must also clear its old place at
    // (200, 100).
    const Case cases[] = {
        {"nothing changed", "", {RED, MAGENTA, WHITE, WHITE}},
        {"a removed and made again elsewhere",
         remove("a") + box("a", "pink", 15.f, 10.f, 1.f),
         {WHITE, MAGENTA, MAGENTA, WHITE}},
        {"b made again under its name",
         box("b", "red", 5.f, 10.f, 1.f),
         {WHITE, WHITE, MAGENTA, RED}},
        {"a's sprite changed", "setSprite('a', 'red')\n", {WHITE, WHITE, RED, RED}},
        {"b removed", remove("b"), {WHITE, WHITE, RED, WHITE}},
        {"a new object at a new draw key",
         box("c", "pink", 5.f, 5.f, 7.f),
         {MAGENTA, WHITE, RED, WHITE}},
    };
    for (const Case& c : cases) {
        // With no change the same objects are drawn once more, which must give the same picture.
        if (!c.change.empty())
            run(c.change);
        drawFrame("drawGameNative(-1)");
        EXPECT_EQ(at(100, 100), c.colours[0]) << c.name;
        EXPECT_EQ(at(200, 100), c.colours[1]) << c.name;
        EXPECT_EQ(at(300, 200), c.colours[2]) << c.name;
        EXPECT_EQ(at(100, 200), c.colours[3]) << c.name;
    }
}

TEST_F(GL_SUITE(SceneTest), ObjectsAreDrawnAtTheirInterpolatedPose) {
    run(box("a", "arrow", 5.f, 5.f, 1.f));
    // The pose between two steps, turned a quarter: the green left half goes up.
    GameLua::RenderObjectData& a = record("a");
    // These values put the sprite at pixel (150, 120). The body stays at (5, 5), so a drawing that
    // used the body's position would show up at (100, 100).
    a.drawX = 7.5f;
    a.drawY = 6.f;
    a.drawAngle = 1.5707964f;
    drawFrame("drawGameNative(-1)");
    EXPECT_EQ(at(150, 113), GREEN);
    EXPECT_EQ(at(150, 126), YELLOW);
    // Row 120 is the seam between the two halves, where rounding may choose either colour. The
    // reading only needs to show that the turned sprite reaches column 143.
    EXPECT_EQ(at(143, 120) == GREEN || at(143, 120) == YELLOW, true);
    EXPECT_EQ(at(100, 100), 0xFFFFFF) << "not at the body's position";
}

TEST_F(GL_SUITE(SceneTest), AFlippedSpriteIsMirroredAboutItsPivot) {
    run(box("plain", "arrow", 5.f, 5.f, 1.f) + box("flipped", "arrow", 10.f, 5.f, 1.f));
    // Only the record is changed; the body is the same as that of "plain". A mirror about the
    // pivot swaps the halves but keeps columns 192 to 207, while any other axis would shift the
    // sprite and colour column 191 or 208.
    record("flipped").flipped = true;
    drawFrame("drawGameNative(-1)");
    EXPECT_EQ(at(94, 100), GREEN);
    EXPECT_EQ(at(105, 100), YELLOW);
    EXPECT_EQ(at(194, 100), YELLOW);
    EXPECT_EQ(at(205, 100), GREEN);
    EXPECT_EQ(at(191, 100), WHITE);
    EXPECT_EQ(at(208, 100), WHITE);
}

TEST_F(GL_SUITE(SceneTest), TheCameraMovesAndScalesTheWorld) {
    run(box("a", "red", 5.f, 5.f, 1.f) + "setTopLeft(50, 25)\nsetWorldScale(2)\n");
    drawFrame("drawGameNative(-1)");
    // (100 - 50) x 2 = 100 and (100 - 25) x 2 = 150; the sprite spans 32 pixels.
    EXPECT_EQ(at(84, 134), RED);
    EXPECT_EQ(at(115, 165), RED);
    EXPECT_EQ(at(83, 150), WHITE);
    EXPECT_EQ(at(116, 150), WHITE);
    // A drawing that ignored the camera would put the sprite here, since (5, 5) is pixel (100,
    // 100) without it.
    EXPECT_EQ(at(100, 100), WHITE);
}

TEST_F(GL_SUITE(SceneTest), DecorationsTurnByTheirIncrement) {
    // The bar is white like the default background, so the test needs another colour behind it.
    run(box("a", "red", 5.f, 5.f, 1.f) + "setBGColor(0, 0, 0)\n");
    GameLua::RenderObjectData& a = record("a");
    a.hasDecoration = true;
    a.decoration = std::make_unique<DecorationData>();
    *a.decoration = {"bar", 90.f, 2, 2.f};
    // The bar at twice its size: 32 x 8, once along and once across.
    drawFrame("drawGameNative(-1)");
    EXPECT_EQ(at(85, 100), WHITE);
    EXPECT_EQ(at(114, 100), WHITE);
    EXPECT_EQ(at(100, 85), WHITE);
    EXPECT_EQ(at(100, 114), WHITE);
    // This point is inside the 16-pixel sprite but outside both bars, which are 8 pixels thick and
    // cover 96 to 103. Red here shows that the object's own sprite is drawn along with its
    // decoration.
    EXPECT_EQ(at(93, 93), RED);
    EXPECT_EQ(at(84, 96), WHITE);
    EXPECT_EQ(at(83, 100), 0u);
    EXPECT_EQ(at(100, 116), 0u);
    // A third copy at a smaller angle could reach this diagonal point; two copies 90 degrees apart
    // leave it empty.
    EXPECT_EQ(at(110, 110), 0u) << "two copies only";
}

TEST_F(GL_SUITE(SceneTest), AnObjectWithoutASpriteStopsTheDrawingAfterTheObjectsBeforeIt) {
    run(box("a", "red", 5.f, 5.f, 1.f) + box("b", "red", 10.f, 5.f, 1.f) +
        "setTexture('a', 'stripes')\n");
    // The box is made with a valid sprite and loses it afterwards, so the failure comes in the
    // middle of drawing. "a" has the same draw key and was made first, so it is drawn before the
    // failure.
    record("b").sprite = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(drawFailure("drawGameNative(-1)"), "Sprite is missing!");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Sprite is missing for b\n"),
              std::string::npos);
    // "a" is drawn with its texture, and nothing of it waits for the next frame.
    EXPECT_EQ(m_host->maskedImages().at("stripes")->queuedQuads(), 0);
    // The background is white here, so any other colour inside the sprite of "a" shows that its
    // texture reached the screen despite the failure.
    EXPECT_NE(at(96, 96), WHITE);
}

TEST_F(GL_SUITE(SceneTest), AMaskedTextureBlendsTheBaseImageThroughTheMask) {
    run(box("a", "mask", 5.f, 5.f, 1.f) + "setTexture('a', 'stripes')\nsetBGColor(0, 0, 255)\n");
    drawFrame("drawGameNative(-1)");
    // The mask covers (100, 100) to (115, 115). The base repeats every 8 pixels from
    // x = 0, so columns 100 to 103 show texels 4 to 7 (green) and 104 to 107 texels 0
    // to 3 (red). The top rows are opaque; the lower ones, of alpha 128/255, give
    // 128/255 of the base over 127/255 of the blue background.
    struct Case {
        int x, y;
        uint32_t colour;
    };
    // The column alone picks the stripe: 101 mod 8 is 5, a green texel, and 105 mod 8 is 1, a red
    // one. In row 112 half-transparent green over blue gives 0x80 green and 0x7F blue. The last
    // four readings lie just outside the mask on each side, where the blue must be untouched.
    const Case cases[] = {
        {101, 102, GREEN},    {105, 102, RED},      {109, 102, GREEN},   {113, 102, RED},
        {101, 112, 0x00807F}, {105, 112, 0x80007F}, {99, 102, 0x0000FF}, {117, 102, 0x0000FF},
        {105, 98, 0x0000FF},  {105, 117, 0x0000FF},
    };
    // The shift moves the colour into the upper three bytes and leaves the lowest byte zero on
    // both sides, so that byte cannot decide the comparison.
    for (const Case& c : cases)
        EXPECT_TRUE(gr::GR_GL_NAMESPACE::test::near(at(c.x, c.y) << 8, c.colour << 8, 1 << 8))
            << c.x << "," << c.y << ": " << std::hex << at(c.x, c.y);
}

} // namespace
} // namespace scenetest

namespace scenetest {
namespace {

TEST_F(GL_SUITE(SceneTest), TheBackgroundColourClampsEachComponent) {
    struct Case {
        const char* call;
        int red, green, blue;
    };
    // Components are cut to 0 to 255 and lose their fraction: 127.9 becomes 127, 256 becomes 255,
    // and -0.5 and NaN become 0. The case without a call has to come first, because it reads the
    // colour before any has been set.
    const Case cases[] = {
        {"", 255, 255, 255},
        {"setBGColor(300, -5, 127.9)", 255, 0, 127},
        {"setBGColor(0.9, 255.9, 256)", 0, 255, 255},
        {"setBGColor(-0.5, 1e30, 0/0)", 0, 255, 0},
        {"setBGColor(12, 34, 56)", 12, 34, 56},
    };
    for (const Case& c : cases) {
        run(std::string(c.call) + "\nr, g, b = getBGColor()\n");
        EXPECT_EQ(m_host->getNumber("r"), c.red) << c.call;
        EXPECT_EQ(m_host->getNumber("g"), c.green) << c.call;
        EXPECT_EQ(m_host->getNumber("b"), c.blue) << c.call;
        // The host packs the colour as red, green and blue from the high byte down, so 255, 0, 127
        // is 0xFF007F. Before the first call the value is -1, whose lower three bytes also read as
        // 255 each, which is why Lua sees white.
        EXPECT_EQ(m_host->getBGColor(), *c.call ? c.red << 16 | c.green << 8 | c.blue : -1)
            << c.call;
    }
}

TEST_F(GL_SUITE(SceneTest), RectangleColourWordsSpillOutOfRangeComponents) {
    struct Case {
        const char* colour;
        uint32_t pixel;
    };
    // Each component is multiplied by 255 and its fraction dropped: 0.5 gives 127 or 0x7F, and
    // 0.999 gives 254 or 0xFE. There is no clamping, so 1.5 gives 382, which is 0x17E; its low
    // byte 0x7E stays in red and the bit above it leaves the component.
    const Case cases[] = {
        {"1, 0.5, 0.25, 1", 0xFF7F3F},
        {"1.5, 0, 0, 1", 0x7E0000},
        {"0, 0, 1, 1", 0x0000FF},
        {"0.999, 0.004, 0, 1", 0xFE0100},
    };
    for (const Case& c : cases) {
        drawFrame(std::string("drawRect(") + c.colour + ", 10, 10, 30, 20, false)");
        EXPECT_EQ(at(20, 15), c.pixel) << c.colour;
    }
}

TEST_F(GL_SUITE(SceneTest), RectanglesLandAtExactPixels) {
    run("setBGColor(0, 0, 0)\n");
    // The last argument decides whether the current render state is kept. The calls must come in
    // this order: the first rectangle uses the translation, and the second resets it and lands at
    // its own coordinates.
    drawFrame("setRenderState(100, 50)\n"
              "drawRect(1, 0, 0, 1, 10, 10, 30, 20, true)\n"
              "drawRect(0, 1, 0, 1, 10.9, 10, 30, 20.5, false)\n");
    struct Case {
        int x, y;
        uint32_t colour;
    };
    // The right and lower edges are excluded, so a rectangle from 110 to 130 ends at column 129.
    // In the second one the width is taken before its fraction is dropped: 30 - 10.9 = 19.1 gives
    // 19 columns from 10 to 28. Cutting the two ends separately would give 20 columns and colour
    // (29, 15).
    const Case cases[] = {
        // Kept state: moved by (100, 50).
        {110, 60, RED},
        {129, 69, RED},
        {130, 65, 0},
        {120, 70, 0},
        {109, 65, 0},
        // Reset state: (10, 10) with a width of 19 and a height of 10.
        {10, 10, GREEN},
        {28, 19, GREEN},
        {29, 15, 0},
        {20, 20, 0},
        {9, 15, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;
    // The reset outlasts the call that asked for it, so later drawing does not get the translation
    // back.
    EXPECT_EQ(state().translation.x, 0.f);
    EXPECT_EQ(state().translation.y, 0.f);
}

TEST_F(GL_SUITE(SceneTest), LinesAndRectangleOutlinesFollowTheirEnds) {
    run("setBGColor(0, 0, 0)\n");
    drawFrame("drawLine2D(200, 50, 300, 50, 9, 0, 255, 0, 255)\n"
              "drawRectLines(20, 100, 120, 200, 3, 255, 255, 255, 255)\n");
    EXPECT_EQ(at(250, 50), GREEN);
    // The readings beside and beyond the line keep 10 pixels away from it, so they catch a line
    // that is far too thick or too long without depending on its exact edge.
    EXPECT_EQ(at(250, 40), 0u);
    EXPECT_EQ(at(250, 60), 0u);
    EXPECT_EQ(at(190, 50), 0u);
    EXPECT_EQ(at(310, 50), 0u);
    // One point is read at the middle of each side. The centre is read after them, to tell an
    // outline from a filled rectangle.
    for (const auto& [x, y] : {std::pair{70, 100}, {20, 150}, {70, 200}, {120, 150}})
        EXPECT_EQ(at(x, y), WHITE) << x << "," << y;
    EXPECT_EQ(at(70, 150), 0u);
}

TEST_F(GL_SUITE(SceneTest), TexturedLinesCoverTheirQuadToThePixel) {
    run("setBGColor(0, 0, 0)\n");
    // The width of 10 is spread 5 pixels to each side of the segment, across its direction, so the
    // horizontal line grows in y and the vertical one in x.
    drawFrame("drawTexturedLine2D('red', 50, 200, 150, 200, 10, 0, 0, 0, 0)\n"
              "drawTexturedLine2D('red', 300, 150, 300, 250, 10, 0, 0, 0, 0)\n"
              "drawTexturedLine2D('red', 400, 20, 400, 20, 10, 0, 0, 0, 0)\n"
              "drawTexturedLine2D('nothing', 400, 50, 450, 50, 10, 0, 0, 0, 0)\n");
    struct Case {
        int x, y;
        uint32_t colour;
    };
    // The edges at the larger coordinates are excluded: the horizontal quad ends at column 149 and
    // row 204, and the vertical one at column 304 and row 249.
    const Case cases[] = {
        // Horizontal: corners (50, 195), (50, 205), (150, 195), (150, 205).
        {50, 195, RED},
        {149, 204, RED},
        {49, 200, 0},
        {150, 200, 0},
        {100, 194, 0},
        {100, 205, 0},
        // Vertical: corners (305, 150), (295, 150), (305, 250), (295, 250).
        {295, 150, RED},
        {304, 249, RED},
        {294, 200, 0},
        {305, 200, 0},
        {300, 149, 0},
        {300, 250, 0},
        // A point and an unknown sprite draw nothing.
        {400, 20, 0},
        {420, 50, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(GL_SUITE(SceneTest), ThinTexturedLinesAreOnePixelWide) {
    run("setBGColor(0, 0, 0)\n");
    drawFrame("drawTexturedLine2D('red', 50, 100, 150, 100, 0, 0, 0, 0, 0)\n"
              "setRenderState(0, 0, 1, 0.5)\n"
              "drawTexturedLine2D('red', 50, 300, 150, 300, 3, 0, 0, 0, 0)\n");
    // A width of 0 would give a quad without area, yet one row of pixels has to appear at y = 100,
    // with both neighbouring rows left empty.
    EXPECT_EQ(at(100, 99), 0u);
    EXPECT_NE(at(100, 100), 0u);
    EXPECT_EQ(at(100, 101), 0u);
}

TEST_F(GL_SUITE(SceneTest), ARubberBandStretchesItsSpriteAlongTheSegment) {
    run("setBGColor(0, 0, 0)\n");
    drawFrame("drawRubberband(20, 280, 120, 280, 10, 'red')\n"
              "drawRubberband(20, 20, 120, 20, 10, 'nothing')\n");
    // The band runs from x = 20 to 120 with 5 pixels on each side of y = 280, so it fills columns
    // 20 to 119 and rows 275 to 284. The sprite is only 16 pixels wide, so red at both far corners
    // shows that it was stretched and not drawn at its own size.
    EXPECT_EQ(at(20, 275), RED);
    EXPECT_EQ(at(119, 284), RED);
    EXPECT_EQ(at(19, 280), 0u);
    EXPECT_EQ(at(120, 280), 0u);
    EXPECT_EQ(at(70, 274), 0u);
    EXPECT_EQ(at(70, 285), 0u);
}

TEST_F(GL_SUITE(SceneTest), TheRenderStateTakesTwoToEightNumbers) {
    struct Case {
        const char* arguments;
        const char* error;
        float tx, ty, sx, sy, angle, px, py, alpha;
    };
    // Scale and pivot each need both of their numbers. A third argument alone leaves the scale at
    // 1, and a sixth alone leaves the pivot at 0. The angle and the alpha take effect on their own
    // as the fifth and eighth. Too few or too many arguments must fail before anything is stored,
    // so those rows expect the default state.
    const Case cases[] = {
        {"10, 20", "", 10, 20, 1, 1, 0, 0, 0, 1},
        {"10, 20, 3", "", 10, 20, 1, 1, 0, 0, 0, 1},
        {"10, 20, 3, 4", "", 10, 20, 3, 4, 0, 0, 0, 1},
        {"10, 20, 3, 4, 0.5", "", 10, 20, 3, 4, 0.5f, 0, 0, 1},
        {"10, 20, 3, 4, 0.5, 6", "", 10, 20, 3, 4, 0.5f, 0, 0, 1},
        {"10, 20, 3, 4, 0.5, 6, 7", "", 10, 20, 3, 4, 0.5f, 6, 7, 1},
        {"10, 20, 3, 4, 0.5, 6, 7, 0.25", "", 10, 20, 3, 4, 0.5f, 6, 7, 0.25f},
        {"10", "count >= 2 && count <= 8", 0, 0, 1, 1, 0, 0, 0, 1},
        {"1, 2, 3, 4, 5, 6, 7, 8, 9", "count >= 2 && count <= 8", 0, 0, 1, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from the default state; otherwise an argument that was wrongly ignored
        // could pass on a value left by the case before.
        m_context->setRenderState2D(gr::RenderState2D());
        std::string error;
        try {
            run(std::string("setRenderState(") + c.arguments + ")\n");
        } catch (const lua::LuaException& e) {
            error = e.getMessage().format();
        }
        // An empty expected text is found in any string, so for the valid calls it is the next
        // check that shows there was no error.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.arguments << ": " << error;
        EXPECT_EQ(error.empty(), *c.error == 0) << c.arguments;
        const gr::RenderState2D& rs = state();
        EXPECT_EQ(rs.translation.x, c.tx) << c.arguments;
        EXPECT_EQ(rs.translation.y, c.ty) << c.arguments;
        EXPECT_EQ(rs.scale.x, c.sx) << c.arguments;
        EXPECT_EQ(rs.scale.y, c.sy) << c.arguments;
        EXPECT_EQ(rs.angle, c.angle) << c.arguments;
        // The angle is in radians. The sine is computed in double and then narrowed, to match the
        // stored float exactly; entries 1 and 2 of the rotation differ only in sign.
        EXPECT_EQ(rs.rotation[1], static_cast<float>(std::sin(double(c.angle)))) << c.arguments;
        EXPECT_EQ(rs.rotation[2], static_cast<float>(-std::sin(double(c.angle)))) << c.arguments;
        EXPECT_EQ(rs.pivot.x, c.px) << c.arguments;
        EXPECT_EQ(rs.pivot.y, c.py) << c.arguments;
        EXPECT_EQ(rs.alpha, c.alpha) << c.arguments;
    }
}

TEST_F(GL_SUITE(SceneTest), TheSelectedTexturedObjectIsCutFromItsTexture) {
    run("setBGColor(0, 0, 255)\n");
    // The position is given in metres, so (5, 5) puts the mask at (100, 100) and the stripes fall
    // on the same columns as for an object in the world: green at 101 and red at 105.
    drawFrame("drawSelectedTexturizedObject('mask', 'stripes', 5, 5, 1, 1)\n"
              "drawSelectedTexturizedObject('nothing', 'stripes', 10, 5, 1, 1)\n"
              "drawSelectedTexturizedObject('mask', 'nothing', 10, 10, 1, 1)\n");
    EXPECT_EQ(at(101, 102), GREEN);
    EXPECT_EQ(at(105, 102), RED);
    // An unknown sprite at (200, 100) and an unknown texture at (200, 200) must both leave the
    // blue background as it was.
    EXPECT_EQ(at(205, 102), 0x0000FFu);
    EXPECT_EQ(at(205, 202), 0x0000FFu);
    EXPECT_EQ(m_host->maskedImages().size(), 2u);
    // The quads have been sent by the end of the frame, so none is left to appear in a later one.
    EXPECT_EQ(m_host->maskedImages().at("stripes")->queuedQuads(), 0);
}

TEST_F(GL_SUITE(SceneTest), TheTexturedRectangleOnlyResetsTheRenderState) {
    run("setBGColor(0, 0, 0)\n");
    // Every value set here differs from its default, so the readings below can tell a full reset
    // from a state that was left alone.
    drawFrame("setRenderState(10, 20, 3, 4, 0.5, 6, 7, 0.25)\n"
              "drawTexturedRect('red', 0, 0, 100, 100, false)\n");
    EXPECT_EQ(state().translation.x, 0.f);
    EXPECT_EQ(state().scale.y, 1.f);
    EXPECT_EQ(state().angle, 0.f);
    EXPECT_EQ(state().alpha, 1.f);
    // This point is inside the rectangle asked for, and it stays black because the call draws
    // nothing.
    EXPECT_EQ(at(50, 50), 0u);
}

TEST_F(GL_SUITE(SceneTest), NativesThatDrawNothingSayWhy) {
    // This call stands outside the try block: it has to return quietly, and an exception from it
    // would fail the test.
    run("drawLayer(3)\n");
    std::string error;
    try {
        run("renderMaskedImageNative('mask', 1, 2, 3, 4, 5, 6, 7, 8, 1)\n");
    } catch (const lua::LuaException& e) {
        error = e.getMessage().format();
    }
    EXPECT_NE(error.find("Implementation is not complete"), std::string::npos) << error;
}

} // namespace
} // namespace scenetest

namespace scenetest {
namespace {

TEST_F(GL_SUITE(SceneTest), GravityFieldVisualsCheckTheirTableBeforeDrawing) {
    // The Lua function field builds a new and complete table on each call and then lays the given
    // changes over it. Each case therefore spoils just the entries it names, and nothing carries
    // over to the next. A change to nil would have no effect, because pairs does not visit such a
    // key.
    run("setBGColor(0, 0, 0)\n"
        "blockTable.blocks.ring = {type = 'circle'}\n"
        "blockTable.blocks.plate = {type = 'box'}\n"
        "blockTable.blocks.wedge = {type = 'triangle'}\n"
        "blockTable.blocks.plain = {}\n"
        "function field(changes)\n"
        "  local f = {sensorType = 'gravity', addVisualTimer = 0, active = true,\n"
        "             definition = 'ring', radius = 10,\n"
        "             gravityVisuals = {{scale = 3, x = 0, y = 0, sprite = 'bar'}}}\n"
        "  for k, v in _G.pairs(changes) do f[k] = v end\n"
        "  return f\n"
        "end\n");
    struct Case {
        const char* call;
        bool draws;
        bool fails;
    };
    // There are three outcomes: the visuals are drawn, they are skipped without an error, or the
    // call fails. An entry of the wrong type in the field itself, such as a number for active, is
    // skipped. A definition that names no block, or visuals that are not tables, make the call
    // fail. An inactive field is still drawn, since active only has to be a boolean.
    const Case cases[] = {
        {"field{}", true, false},
        {"field{active = false}", true, false},
        {"field{sensorType = true}", false, false},
        {"field{addVisualTimer = 'soon'}", false, false},
        {"field{active = 1}", false, false},
        {"field{definition = {}}", false, false},
        {"field{definition = 'wedge'}", false, false},
        {"field{definition = 'plain'}", false, false},
        {"field{gravityVisuals = {{scale = 3, sprite = 'nothing'}}}", false, false},
        {"field{gravityVisuals = {}}", false, false},
        // A box field without its slice sprite has no size to draw at.
        {"field{definition = 'plate', width = 2, height = 2}", false, false},
        {"field{definition = 'missing'}", false, true},
        {"field{gravityVisuals = 3}", false, true},
        {"field{gravityVisuals = {3}}", false, true},
        {"3", false, true},
    };
    for (const Case& c : cases) {
        const std::string error =
            drawFailure(std::string("renderGravityVisualsNative(") + c.call + ", 240, 160, 1)");
        EXPECT_EQ(!error.empty(), c.fails) << c.call << ": " << error;
        // Every pixel of the black screen is counted, so the check does not depend on where the
        // visuals land or how large they are.
        int drawn = 0;
        for (uint32_t pixel : screen())
            drawn += rgb(pixel) != 0;
        EXPECT_EQ(drawn > 0, c.draws) << c.call;
    }
    // The numbers after the table are required: text in place of one fails, and so does leaving
    // out the last.
    EXPECT_NE(drawFailure("renderGravityVisualsNative(field{}, 'x', 160, 1)"), "");
    EXPECT_NE(drawFailure("renderGravityVisualsNative(field{}, 240, 160)"), "");
}

} // namespace
} // namespace scenetest
