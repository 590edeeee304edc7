// Themes, UI text and boxes as a player sees them: a game logic sets a theme or draws
// text and boxes, the game program runs it headless and the last frame is read back
// from its capture.
#include "tests/tools/game/CapturedGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using capturedgame::CapturedGame;
using capturedgame::expectPixels;
using capturedgame::solidSprite;

constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t YELLOW = 0xFFFF00;
constexpr uint32_t CYAN = 0x00FFFF;
constexpr uint32_t MAGENTA = 0xFF00FF;
constexpr uint32_t SKY = 0x6495ED;
constexpr uint32_t EARTH = 0x8B4513;
constexpr uint32_t FOREST = 0x228B22;
constexpr uint32_t OLIVE = 0x808000;

/// A theme on a 1024 x 768 screen, where the screen's ratios to 1024 x 768 are 1:
/// - a background layer without a sprite that carries a lamp animated red, green,
///   blue, an eighth of a second a frame after an eighth of a second at first;
/// - a still background layer "far" (64 x 32 of forest green, pivot at its top left)
///   of depth 0.5, placed at (300, 200); the screen table moves by (40, 20) after the
///   first frame;
/// - a foreground layer of "tile" (64 x 40 of olive, pivot (0, 10)) over earth-coloured
///   ground, with the camera 600 pixels above the world's origin.
class ThemeCaptureTest : public testing::Test {
protected:
    CapturedGame m_game;

    void SetUp() override {
        m_game.addSheet({"images/theme.dat",
                         {{"far", 64, 32, 0, 0, [](int, int) { return 0xFF228B22u; }},
                          {"tile", 64, 40, 0, 10, [](int, int) { return 0xFF808000u; }},
                          solidSprite("lampRed", 16, 16, 0xFFFF0000),
                          solidSprite("lampGreen", 16, 16, 0xFF00FF00),
                          solidSprite("lampBlue", 16, 16, 0xFF0000FF)}});
        m_game.setGameLogic(
            "function createStartUpAssets()\n"
            "  res.createSpriteSheet('images/theme.dat')\n"
            "  setPhysicsEnabled(true)\n"
            "  setWorldGravity(0, 0)\n"
            "  objects.world = {}\n"
            "  screen = {x = 0, y = 0}\n"
            "  themes = {meadow = {skyColor = {r = 100, g = 149, b = 237},\n"
            "    groundColor = {r = 139, g = 69, b = 19},\n"
            "    bgLayers = {{bLoop = false, scaleSpeed = 0},\n"
            "                {sprite = 'far', bLoop = false, zDistance = 0.5, scaleSpeed = 0,\n"
            "                 offsetX = 300, offsetY = 200}},\n"
            "    fgLayers = {{'ground', 'tile'}}}}\n"
            "  setTheme('meadow')\n"
            "  setTopLeft(0, -600)\n"
            "  createThemeAnimation({layer = 0, name = 'lamp', spriteName = 'lampRed',\n"
            "    x = 612, y = -312, animDelay = 0.125, startingDelay = 0.125,\n"
            "    isAnimation = true, bLoop = true,\n"
            "    animation = {'lampRed', 'lampGreen', 'lampBlue'}})\n"
            "  drawn = 0\n"
            "end\n"
            "function draw()\n"
            "  drawn = drawn + 1\n"
            "  if drawn > 1 then screen.x = 40 screen.y = 20 end\n"
            "  drawBackgroundNative(-1)\n"
            "  drawGameNative(0)\n"
            "end\n");
    }
};

TEST_F(ThemeCaptureTest, TheSkyTheLayersAndTheGroundStandWhereTheCameraPutsThem) {
    const capturedgame::Run run = m_game.run(3, 0.0625, 1024, 768);
    ASSERT_EQ(run.status, 0) << run.said << run.log;
    ASSERT_EQ(run.frame.width, 1024);
    // The far layer: the screen moved by (40, 20) since the first frame latched it, so
    // at depth 0.5 its pivot lands at (300 + (-64 - 20) / 2, 200 + (32 - 10) / 2).
    // The ground band: the tile's bottom, 30 below its pivot row, is 600 + 30 down.
    expectPixels(run.frame, {
                                {500, 100, SKY, "the sky"},
                                {258, 211, FOREST, "far layer, top left"},
                                {321, 242, FOREST, "far layer, bottom right"},
                                {257, 220, SKY, "left of the far layer"},
                                {322, 220, SKY, "right of the far layer"},
                                {290, 210, SKY, "above the far layer"},
                                {290, 243, SKY, "below the far layer"},
                                {0, 589, SKY, "above the tiles"},
                                {0, 590, OLIVE, "tiles, top row"},
                                {1023, 629, OLIVE, "tiles, last row"},
                                {512, 629, OLIVE, "tiles, between two copies"},
                                {0, 630, EARTH, "ground band, top row"},
                                {1023, 767, EARTH, "ground band, bottom right"},
                            });
}

TEST_F(ThemeCaptureTest, AnAnimatedThemeSpriteShowsTheFrameItsTimeHasReached) {
    // The frame step moves the lamp by each frame's sixteenth of a second: it shows
    // green from the third frame, blue from the sixth and red again from the ninth.
    const struct {
        int frames;
        uint32_t colour;
    } kCases[] = {{2, RED}, {4, GREEN}, {7, BLUE}, {10, RED}};
    for (const auto& c : kCases) {
        const capturedgame::Run run = m_game.run(c.frames, 0.0625, 1024, 768);
        ASSERT_EQ(run.status, 0) << run.said << run.log;
        // Drawn under the sprite-less layer's placement, (x - 512, y + 512).
        const std::string after = "after " + std::to_string(c.frames) + " frames: ";
        expectPixels(run.frame,
                     {
                         {92, 192, c.colour, "lamp, top left"},
                         {107, 207, c.colour, "lamp, bottom right"},
                         {91, 200, SKY, "left of the lamp"},
                         {108, 200, SKY, "right of the lamp"},
                     },
                     0, after);
    }
}

/// Glyphs "A" (red), "B" (green), "C" (blue) and the space, each 10 x 12 with its top
/// at the text's top, no tracking; the text group WORDS in English and German.
class UICaptureTest : public testing::Test {
protected:
    CapturedGame m_game;

    void SetUp() override {
        const auto clear = [](int, int) { return 0u; };
        m_game.addSheet({"fonts/glyphs.dat",
                         {solidSprite("A", 10, 12, 0xFFFF0000),
                          solidSprite("B", 10, 12, 0xFF00FF00),
                          solidSprite("C", 10, 12, 0xFF0000FF),
                          {" ", 10, 12, 0, 0, clear}}});
        // The sheet lays the glyphs out from (2, 2), 14 texels apart.
        std::string glyphs;
        const int codes[] = {'A', 'B', 'C', ' '};
        for (int i = 0; i < 4; ++i)
            glyphs += std::string(i ? ", " : "") + "{\"code\": " + std::to_string(codes[i]) +
                      ", \"x\": " + std::to_string(2 + 14 * i) +
                      ", \"y\": 2, \"width\": 10, \"height\": 12, \"ascent\": 12}";
        m_game.addChunkFile("fonts/blocks.dat", "{\"type\": \"font\", \"image\": \"glyphs.png\", "
                                                "\"glyphs\": [" +
                                                    glyphs + "]}");
        m_game.addChunkFile("localization/WORDS.dat",
                            "{\"type\": \"texts\", \"locales\": [\"en_EN\", \"de_DE\"],"
                            " \"texts\": {\"en_EN\": {\"LINE\": \"AB\", \"LONG\": \"AB CA BB\"},"
                            " \"de_DE\": {\"LINE\": \"CAB\", \"LONG\": \"CC\"}}}");
        m_game.addSheet(
            {"images/ui.dat",
             {solidSprite("corner", 4, 4, 0xFFFFFF00), solidSprite("hedge", 8, 4, 0xFF00FFFF),
              solidSprite("vedge", 3, 8, 0xFFFF00FF), solidSprite("fill", 8, 8, 0xFFFFFFFF)}});
    }

    void setDraw(const std::string& body) {
        m_game.setGameLogic("function createStartUpAssets()\n"
                            "  res.createBitmapFont('fonts/blocks.dat')\n"
                            "  res.createTextGroupSet('localization/WORDS.dat')\n"
                            "  res.createSpriteSheet('images/ui.dat')\n"
                            "  setBGColor(0, 0, 0)\n"
                            "end\n"
                            "local function item(group, text, x, y)\n"
                            "  return {visible = true, scaleX = 1, scaleY = 1, x = x, y = y,\n"
                            "          group = group, text = text, font = 'blocks'}\n"
                            "end\n"
                            "function draw()\n" +
                            body + "end\n");
    }
};

TEST_F(UICaptureTest, ALineOfTextShowsInEitherLocaleOfItsGroup) {
    setDraw("  for i, locale in _G.ipairs({'en_EN', 'de_DE'}) do\n"
            "    res.loadLocale('WORDS', locale)\n"
            "    res.useLocale(locale)\n"
            "    drawUITextNative(item('WORDS', 'LINE', 40, 20 * i), 0, 0)\n"
            "  end\n");
    const capturedgame::Run run = m_game.run(2);
    ASSERT_EQ(run.status, 0) << run.said << run.log;
    expectPixels(run.frame, {
                                {40, 20, RED, "English A, top left"},
                                {49, 31, RED, "English A, bottom right"},
                                {55, 26, GREEN, "English B"},
                                {60, 26, BLACK, "after the English line"},
                                {45, 19, BLACK, "above the English line"},
                                {45, 32, BLACK, "below the English line"},
                                {39, 26, BLACK, "before the English line"},
                                {45, 46, BLUE, "German C"},
                                {55, 46, RED, "German A"},
                                {65, 46, GREEN, "German B"},
                                {70, 46, BLACK, "after the German line"},
                            });
}

TEST_F(UICaptureTest, AWrappedTextsLinesLandInClippedTextAndOnTheScreen) {
    setDraw(
        "  res.loadLocale('WORDS', 'en_EN')\n"
        "  res.useLocale('en_EN')\n"
        "  res.useFont('blocks')\n"
        "  clipText('WORDS', 'LONG', 25)\n"
        "  local lines = clippedText.lines\n"
        "  for i = 1, #lines do drawUITextNative(item('RAW', lines[i], 200, 20 * i), 0, 0) end\n"
        "  if not reported then\n"
        "    print('lines ' .. _G.table.concat(lines, '|') .. ' widest ' ..\n"
        "          clippedText.widestLine .. '\\n')\n"
        "    reported = true\n"
        "  end\n");
    const capturedgame::Run run = m_game.run(2);
    ASSERT_EQ(run.status, 0) << run.said << run.log;
    EXPECT_NE(run.log.find("lines AB|CA|BB widest 20\n"), std::string::npos) << run.log;
    // An unknown group draws the line's own text.
    expectPixels(run.frame, {
                                {205, 26, RED, "first line, A"},
                                {215, 26, GREEN, "first line, B"},
                                {220, 26, BLACK, "after the first line"},
                                {205, 46, BLUE, "second line, C"},
                                {215, 46, RED, "second line, A"},
                                {205, 66, GREEN, "third line, B"},
                                {215, 66, GREEN, "third line, B again"},
                                {205, 86, BLACK, "no fourth line"},
                            });
}

TEST_F(UICaptureTest, ABoxLiesOnExactPixels) {
    setDraw("  drawBoxNative({topLeft = 'corner', topMiddle = 'hedge', left = 'vedge',\n"
            "    center = 'fill'}, 100, 60, 40, 20, 'LEFT', 'TOP')\n"
            "  drawBoxNative({}, 300, 100, 30, 10, 'HCENTER', 'VCENTER',\n"
            "    {red = 1, green = 0, blue = 1})\n");
    const capturedgame::Run run = m_game.run(2);
    ASSERT_EQ(run.status, 0) << run.said << run.log;
    expectPixels(run.frame, {
                                {100, 60, WHITE, "centre, top left"},
                                {139, 79, WHITE, "centre, bottom right"},
                                {140, 70, BLACK, "right of the centre"},
                                {120, 80, BLACK, "below the centre"},
                                {100, 56, CYAN, "top edge, top left"},
                                {139, 59, CYAN, "top edge, bottom right"},
                                {120, 55, BLACK, "above the top edge"},
                                {140, 57, BLACK, "right of the top edge"},
                                {97, 60, MAGENTA, "left edge, top left"},
                                {99, 79, MAGENTA, "left edge, bottom right"},
                                {96, 70, BLACK, "left of the left edge"},
                                {96, 56, YELLOW, "corner, top left"},
                                {99, 59, YELLOW, "corner, bottom right"},
                                {95, 57, BLACK, "left of the corner"},
                                // Centred on (300, 100): from (285, 95) to the far
                                // edges x + w - 1 and y + h - 1, which the fill ends
                                // before.
                                {285, 95, MAGENTA, "filled box, top left"},
                                {313, 103, MAGENTA, "filled box, bottom right"},
                                {284, 100, BLACK, "left of the filled box"},
                                {314, 100, BLACK, "right of the filled box"},
                                {300, 94, BLACK, "above the filled box"},
                                {300, 104, BLACK, "below the filled box"},
                            });
}

} // namespace
