// The scene as a player sees it: a game logic builds a small level through the natives
// and draws it, the game program runs it headless and the last frame is read back from
// its capture.
#include "tests/tools/game/CapturedGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using capturedgame::CapturedGame;
using capturedgame::expectPixels;
using capturedgame::Sheet;
using capturedgame::solidSprite;

constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t YELLOW = 0xFFFF00;
constexpr uint32_t MAGENTA = 0xFF00FF;
constexpr uint32_t NAVY = 0x000080;

/// The sheets of the level, the scene tests' art: "blocks" ("red", "arrow", "bar" and
/// "mask"), "pinks" and the texture "stripes", which fills its image.
class SceneCaptureTest : public testing::Test {
protected:
    CapturedGame m_game;

    void SetUp() override {
        m_game.addSheet({"images/blocks.dat", sheetart::blocks()});
        m_game.addSheet({"images/pinks.dat", sheetart::pinks()});
        m_game.addSheet({"images/stripes.dat", {sheetart::stripes()}, 8, 0});
    }

    static std::string loadSheets() {
        return "  res.createSpriteSheet('images/blocks.dat')\n"
               "  res.createSpriteSheet('images/pinks.dat')\n"
               "  res.createSpriteSheet('images/stripes.dat')\n"
               "  setPhysicsEnabled(true)\n"
               "  setWorldGravity(0, 0)\n"
               "  objects.world = {}\n";
    }
};

TEST_F(SceneCaptureTest, TheLevelIsDrawnByZOrderAtItsInterpolatedPosesOverTheBackground) {
    // Static blocks but for "mover", which flies right at 30 m/s, one metre a physics
    // step of 1/30 s. "low" comes later but lies below "high".
    m_game.setGameLogic("function createStartUpAssets()\n" + loadSheets() +
                        "  setBGColor(0, 0, 128)\n"
                        "  createBox('high', 'red', 5, 5, 1, 1, 0, 0.5, 0, true, false, 2)\n"
                        "  createBox('low', 'pink', 5.4, 5, 1, 1, 0, 0.5, 0, true, false, 1)\n"
                        "  createBox('plain', 'arrow', 10, 5, 1, 1, 0, 0.5, 0, true, false, 1)\n"
                        "  createBox('flipped', 'arrow', 12, 5, 1, 1, 0, 0.5, 0, true, false, 1)\n"
                        "  setObjectParameter('flipped', 8, 1)\n"
                        "  createBox('mover', 'red', 5, 10, 1, 1, 1, 0, 0, false, false, 1)\n"
                        "  setVelocity('mover', 30, 0)\n"
                        "  createBox('spinner', 'arrow', 15, 10, 1, 1, 1, 0, 0, false, false, 1)\n"
                        "  setAngularDamping('spinner', 0)\n"
                        "  setAngularVelocity('spinner', 12 * _G.math.pi)\n"
                        "end\n"
                        "function draw() drawGameNative(-1) end\n");
    // Frames of 0.025 s: the first runs no step; the second one step, leaving 0.0167 s;
    // the third another, leaving 0.0083 s, a quarter step. So "mover" is drawn a quarter
    // of the way from its pose after one step (6 m) to that after two (7 m): at 6.25 m,
    // 125 px, not at the body's 140 px. "spinner" turns 0.4 pi a step: it is drawn at
    // 0.5 pi, not at the body's 0.8 pi, its green left half turned up.
    const capturedgame::Run run = m_game.run(3, 0.025);
    ASSERT_EQ(run.status, 0) << run.said << run.log;
    ASSERT_EQ(run.frame.width, 480);
    ASSERT_EQ(run.frame.height, 320);
    expectPixels(run.frame, {
                                {92, 100, RED, "high, left edge"},
                                {107, 100, RED, "high over low"},
                                {108, 100, MAGENTA, "low beside high"},
                                {115, 100, MAGENTA, "low, right edge"},
                                {91, 100, NAVY, "background left of high"},
                                {116, 100, NAVY, "background right of low"},
                                {100, 91, NAVY, "background above"},
                                {100, 108, NAVY, "background below"},
                                {192, 100, GREEN, "plain arrow, left half"},
                                {207, 100, YELLOW, "plain arrow, right half"},
                                {232, 100, YELLOW, "flipped arrow, left half"},
                                {247, 100, GREEN, "flipped arrow, right half"},
                                {231, 100, NAVY, "left of the flipped arrow"},
                                {248, 100, NAVY, "right of the flipped arrow"},
                                {118, 200, RED, "mover, left edge"},
                                {131, 200, RED, "mover, right edge"},
                                {115, 200, NAVY, "left of mover"},
                                {134, 200, NAVY, "right of mover"},
                                {140, 200, NAVY, "where the body is"},
                                {293, 196, GREEN, "spinner, upper left"},
                                {306, 196, GREEN, "spinner, upper right"},
                                {293, 204, YELLOW, "spinner, lower left"},
                                {306, 204, YELLOW, "spinner, lower right"},
                                {300, 180, NAVY, "background"},
                            });
}

TEST_F(SceneCaptureTest, RectanglesLinesAndTexturedLinesLandOnExactPixels) {
    m_game.setGameLogic("function createStartUpAssets()\n" + loadSheets() +
                        "  setBGColor(0, 0, 0)\n"
                        "end\n"
                        "function draw()\n"
                        "  drawRect(1, 0, 0, 1, 20, 250, 60, 270, false)\n"
                        "  drawLine2D(100, 200, 200, 200, 1, 0, 255, 0, 255)\n"
                        "  drawTexturedLine2D('red', 250, 260, 350, 260, 10, 0, 0, 0, 0)\n"
                        "  drawTexturedLine2D('red', 420, 150, 420, 250, 10, 0, 0, 0, 0)\n"
                        "end\n");
    const capturedgame::Run run = m_game.run(2);
    ASSERT_EQ(run.status, 0) << run.said << run.log;
    expectPixels(run.frame, {
                                // (20, 250) with a width and height of 40 and 20.
                                {20, 250, RED, "rectangle, top left"},
                                {59, 269, RED, "rectangle, bottom right"},
                                {19, 260, 0, "left of the rectangle"},
                                {60, 260, 0, "right of the rectangle"},
                                {40, 249, 0, "above the rectangle"},
                                {40, 270, 0, "below the rectangle"},
                                // A line one pixel wide on row 200.
                                {150, 200, GREEN, "line"},
                                {150, 199, 0, "above the line"},
                                {150, 201, 0, "below the line"},
                                // Corners (250, 255), (250, 265), (350, 255), (350, 265).
                                {250, 255, RED, "horizontal textured line, top left"},
                                {349, 264, RED, "horizontal textured line, bottom right"},
                                {249, 260, 0, "before its start"},
                                {350, 260, 0, "after its end"},
                                {300, 254, 0, "above it"},
                                {300, 265, 0, "below it"},
                                // Corners (425, 150), (415, 150), (425, 250), (415, 250).
                                {415, 150, RED, "vertical textured line, top left"},
                                {424, 249, RED, "vertical textured line, bottom right"},
                                {414, 200, 0, "left of it"},
                                {425, 200, 0, "right of it"},
                                {420, 149, 0, "above its start"},
                                {420, 250, 0, "below its end"},
                            });
}

TEST_F(SceneCaptureTest, AMaskedImageBlendsItsTextureThroughTheSpritesAlpha) {
    m_game.setGameLogic("function createStartUpAssets()\n" + loadSheets() +
                        "  setBGColor(0, 0, 255)\n"
                        "  createBox('masked', 'mask', 15, 5, 1, 1, 0, 0.5, 0, true, false, 1)\n"
                        "  setTexture('masked', 'stripes')\n"
                        "end\n"
                        "function draw() drawGameNative(-1) end\n");
    const capturedgame::Run run = m_game.run(2);
    ASSERT_EQ(run.status, 0) << run.said << run.log;
    // The mask's pivot is its top-left corner, so it covers (300, 100) to (315, 115).
    // The texture repeats every 8 pixels from x = 0: columns 300 to 303 show its texels
    // 4 to 7 (green), 304 to 307 its texels 0 to 3 (red). The top eight rows are
    // opaque; in the others the mask's alpha of 128/255 lays 128/255 of the texture over
    // 127/255 of the blue background: green (0, 128, 127), red (128, 0, 127).
    expectPixels(run.frame,
                 {
                     {301, 102, GREEN, "opaque, texels 4 to 7"},
                     {305, 102, RED, "opaque, texels 0 to 3"},
                     {309, 102, GREEN, "opaque, repeated"},
                     {313, 102, RED, "opaque, repeated"},
                     {301, 112, 0x00807F, "half, green"},
                     {305, 112, 0x80007F, "half, red"},
                     {299, 102, 0x0000FF, "left of the mask"},
                     {316, 102, 0x0000FF, "right of the mask"},
                     {305, 99, 0x0000FF, "above the mask"},
                     {305, 116, 0x0000FF, "below the mask"},
                 },
                 1);
}

TEST_F(SceneCaptureTest, GravityFieldsShowTheirVisualsAroundTheirPlace) {
    // The slice sprite is 4 x 20 with its pivot at its centre; its height spans a box
    // field's width.
    m_game.addSheet({"images/fields.dat",
                     {solidSprite("THEME_1_GRAVITY_SLICE_BOX_FADED", 4, 20, 0xFF00FFFF),
                      solidSprite("spark", 16, 4, 0xFFFF8000)}});
    m_game.setGameLogic(
        "function createStartUpAssets()\n" + loadSheets() +
        "  res.createSpriteSheet('images/fields.dat')\n"
        "  setBGColor(0, 0, 0)\n"
        "  blockTable.blocks.ring = {type = 'circle'}\n"
        "  blockTable.blocks.plate = {type = 'box'}\n"
        // A circle of radius 10 on the scale 1 has k = 3 x 10 x 0.019 = 0.57; the item's
        // scale makes its sprite twice as large.
        "  ring = {sensorType = 'gravity', addVisualTimer = 0, active = true,\n"
        "          definition = 'ring', radius = 10,\n"
        "          gravityVisuals = {{scale = 2 / 0.57, x = 0, y = 0, sprite = 'spark'}}}\n"
        "  local slice = 'THEME_1_GRAVITY_SLICE_BOX_FADED'\n"
        "  plate = {sensorType = 'gravity', addVisualTimer = 0, active = false,\n"
        "           definition = 'plate', width = 2, height = 4, angle = 0,\n"
        "           gravityVisuals = {{pos = 0, sprite = slice}, {pos = 0.5, sprite = slice},\n"
        "                             {pos = 1, sprite = slice}}}\n"
        "end\n"
        "function draw()\n"
        "  renderGravityVisualsNative(ring, 100, 160, 1)\n"
        "  renderGravityVisualsNative(plate, 300, 160, 0.5)\n"
        "end\n");
    const capturedgame::Run run = m_game.run(2);
    ASSERT_EQ(run.status, 0) << run.said << run.log;
    constexpr uint32_t ORANGE = 0xFF8000;
    constexpr uint32_t CYAN = 0x00FFFF;
    expectPixels(run.frame,
                 {
                     // The spark at twice its size, 32 x 8, eight times about (100, 160).
                     {113, 160, ORANGE, "0 degrees"},
                     {86, 160, ORANGE, "180 degrees"},
                     {100, 173, ORANGE, "90 degrees"},
                     {100, 146, ORANGE, "270 degrees"},
                     {109, 169, ORANGE, "45 degrees"},
                     {90, 169, ORANGE, "135 degrees"},
                     {90, 150, ORANGE, "225 degrees"},
                     {109, 150, ORANGE, "315 degrees"},
                     {113, 165, 0, "between 0 and 45 degrees"},
                     {86, 154, 0, "between 180 and 225 degrees"},
                     {117, 160, 0, "past the end at 0 degrees"},
                     // The box field 2 m wide draws at 0.5 x 20 x 2 / 20 = 1; its items turn a
                     // quarter, so each slice lies across the field's axis, 20 x 4, those of pos
                     // 0 and 1 at 10 x 4 x 0.5 = 20 pixels from (300, 160).
                     {300, 160, CYAN, "pos 0.5 at the field's place"},
                     {290, 161, CYAN, "its left end"},
                     {309, 158, CYAN, "its right end"},
                     {289, 160, 0, "left of it"},
                     {310, 160, 0, "right of it"},
                     {300, 157, 0, "above it"},
                     {300, 162, 0, "below it"},
                     {300, 180, CYAN, "pos 0 below"},
                     {300, 140, CYAN, "pos 1 above"},
                     {300, 170, 0, "between the items"},
                 });
}

} // namespace
