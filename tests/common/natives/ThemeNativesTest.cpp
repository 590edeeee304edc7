// The theme natives over a recording context: the layers setTheme reads, the theme
// sprites the natives add, change and remove, and how the frame moves them.
#include "game/Resources.h"
#include "gr/RenderState2D.h"
#include "host/GameLua.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lang/Math.h"
#include "lua/LuaState.h"
#include "math/float2.h"
#include "scene/ThemeLayers.h"
#include "tests/common/WorldFixtures.h"
#include "tests/game/ResourceTestSupport.h"
#include "tests/io/std/RootFixture.h"
#include "tests/support/RecordingOSInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using restest::Bytes;
using restest::spriteRecord;
using Layer = GameLua::ThemeLayerData;
using ThemeSprite = GameLua::ThemeSpriteData;

/// "hill" 200 x 100 with its pivot at (10, 20), "cloud" 32 x 16 and the animation
/// frames "f1" to "f3".
Bytes sheetFile() {
    // The sizes matter to the drawing tests: the widths 200, 32 and 8 let pivotOfWidth() tell
    // "hill", "cloud" and the frames apart. The frames share one size and pivot, so a width of 8
    // does not say which of them was drawn. The last two numbers of a record are the pivot, the
    // two before them the size.
    const std::vector<Bytes> sprites = {
        spriteRecord("hill", 0, 0, 200, 100, 10, 20), spriteRecord("cloud", 0, 0, 32, 16, 16, 8),
        spriteRecord("f1", 0, 0, 8, 8, 4, 4),         spriteRecord("f2", 8, 0, 8, 8, 4, 4),
        spriteRecord("f3", 16, 0, 8, 8, 4, 4),
    };
    return restest::sheetFile("theme.png", sprites);
}

/// A theme of three background layers and two foreground layers.
const char* const kThemes =
    "themes = { hills = {\n"
    "  skyColor = {r = 10, g = 20, b = 30}, groundColor = {r = 255, g = 128, b = 0},\n"
    "  bgLayers = { {sprite = 'hill'}, {sprite = 'cloud'}, {} },\n"
    "  fgLayers = { {'grass', 'hill', 0.5, 2}, {'stones', 'cloud'} } } }\n";

/// The host on a recording context of the given size, with the theme sheet loaded.
struct ThemeHost {
    // The order of the members matters: app takes the address of os, and host is built from the
    // app, resources, lua and context. Members are destroyed in reverse, so this struct lets go of
    // the host first, while everything it was built from is still there.
    lang::Ptr<lua::LuaState> lua = new lua::LuaState;
    lang::Ptr<restest::StubContext> context;
    testsupport::RecordingOSInterface os;
    worldtest::PlainApp app{&os};
    std::unique_ptr<game::Resources> resources;
    lang::Ptr<GameLua> host;

    // The sheet is loaded here, so theme.dat must be in the bundle before a ThemeHost is made. The
    // screen size is fixed by the context, and a test that needs another size makes another host.
    ThemeHost(int width, int height) : context(new restest::StubContext(width, height)) {
        resources = std::make_unique<game::Resources>(context.ptr());
        resources->createSpriteSheet("theme.dat", false);
        host = new GameLua(&app, resources.get(), lua.ptr(), context.ptr());
    }
    void run(const std::string& text) { gametest::runScript(*lua, host.ptr(), text); }
    // Gives the error text of the script, or an empty string when it ran through, so a test can
    // search for part of a message or compare with "".
    std::string failureOf(const std::string& text) {
        return gametest::scriptFailure(*lua, host.ptr(), text);
    }
    // at() throws for a layer the theme does not have, so a list that came out too short fails the
    // test instead of being read past its end.
    const Layer& background(size_t i) const { return host->themeLayers().at(i); }
    const Layer& foreground(size_t i) const { return host->foregroundThemeLayers().at(i); }
    /// The sprites of the layer of that index, background layers first.
    const std::vector<ThemeSprite>& spritesOf(float index) {
        // themeLayer() gives null for an index outside the theme, so the index must name an
        // existing layer. The result refers to the layer's own list: it shows sprites added or
        // removed later, but should not be held across a setTheme(), which replaces the layers.
        return host->themeLayer(index)->sprites;
    }
};

class ThemeNativesTest : public iotest::RootFixture {
protected:
    restest::Bundle m_bundle;
    std::unique_ptr<ThemeHost> m_theme;

    // The files are written first because the ThemeHost constructor loads them. The assertion
    // stops a test early if the sheet did not load; otherwise layers would get a size of 0 and
    // fail far from the cause. kThemes only fills the Lua table, so no theme is in place until a
    // test calls setTheme().
    void SetUp() override {
        m_bundle.write("theme.png", std::vector<uint8_t>{});
        m_bundle.write("theme.dat", sheetFile());
        m_theme = std::make_unique<ThemeHost>(480, 320);
        ASSERT_NE(m_theme->resources->getSprite("hill"), nullptr);
        m_theme->run(kThemes);
    }
    void run(const std::string& text) { m_theme->run(text); }
    GameLua& host() { return *m_theme->host; }
};

TEST_F(ThemeNativesTest, ABackgroundLayerTableWithoutKeysGetsTheDefaults) {
    // The colours and both layer lists may be empty but have to be there;
    // ADamagedThemeLeavesTheOneBeforeInPlace shows the errors for missing ones.
    run("themes.plain = {skyColor = {}, groundColor = {}, bgLayers = {{}}, fgLayers = {}}\n"
        "setTheme('plain')");
    ASSERT_EQ(host().themeLayers().size(), 1u);
    EXPECT_TRUE(host().foregroundThemeLayers().empty());
    const Layer& l = m_theme->background(0);
    EXPECT_EQ(l.sprite, "");
    EXPECT_TRUE(l.noSprite);
    EXPECT_TRUE(l.bLoop);
    // Factors start at 1 and amounts that are added start at 0, so a layer without keys is neither
    // scaled nor moved.
    for (float one : {l.scale, l.parallaxSpeed, l.xMult, l.yMult, l.scaleSpeed})
        EXPECT_EQ(one, 1.f);
    for (float zero : {l.zDistance, l.autoScroll, l.scroll, l.velX, l.velY, l.posX, l.posY,
                       l.offsetX, l.offsetY, l.angle, l.angleMult})
        EXPECT_EQ(zero, 0.f);
    for (int zero : {l.width, l.height, l.pivotX, l.pivotY})
        EXPECT_EQ(zero, 0);
    EXPECT_FALSE(l.bgLayer || l.verticalRepetition || l.horizontalRepetition);
    EXPECT_TRUE(l.sprites.empty());
    EXPECT_EQ(host().skyColor(), (std::array<float, 3>{0.f, 0.f, 0.f}));
}

TEST_F(ThemeNativesTest, LayerKeysOfTheWrongTypeGiveTheDefaults) {
    // The first entry gives its keys values of the right type, the second gives its keys values of
    // another type. The fifth position, [5], is the automatic scroll, which has no key of its own
    // here.
    run("themes.typed = {skyColor = {r = 1, g = 2, b = 3}, groundColor = {r = 4, g = 5, b = 6},\n"
        "  bgLayers = {\n"
        "    {sprite = 'cloud', zDistance = 0.5, scale = 2, bLoop = false, xMult = 3,\n"
        "     angleMult = 0.1, offsetY = 7, bgLayer = true, [5] = 1.5},\n"
        "    {sprite = {}, scale = {}, bLoop = 1, bgLayer = 'yes', zDistance = '0.25'} },\n"
        "  fgLayers = {} }\n"
        "setTheme('typed')");
    const Layer& keyed = m_theme->background(0);
    EXPECT_EQ(keyed.sprite, "cloud");
    EXPECT_FALSE(keyed.noSprite);
    EXPECT_EQ(keyed.width, 32);
    EXPECT_EQ(keyed.height, 16);
    EXPECT_EQ(keyed.pivotX, 16);
    // The background entry takes no pivot y.
    EXPECT_EQ(keyed.pivotY, 0);
    EXPECT_EQ(keyed.zDistance, 0.5f);
    EXPECT_EQ(keyed.scale, 2.f);
    EXPECT_FALSE(keyed.bLoop);
    EXPECT_EQ(keyed.xMult, 3.f);
    EXPECT_EQ(keyed.angleMult, 0.1f);
    EXPECT_EQ(keyed.offsetY, 7.f);
    EXPECT_TRUE(keyed.bgLayer);
    EXPECT_EQ(keyed.autoScroll, 1.5f);
    const Layer& wrong = m_theme->background(1);
    EXPECT_TRUE(wrong.noSprite);
    EXPECT_EQ(wrong.scale, 1.f);
    // The number 1 is no boolean, so bLoop keeps its default of true; for the same reason the
    // string 'yes' leaves bgLayer false.
    EXPECT_TRUE(wrong.bLoop);
    EXPECT_FALSE(wrong.bgLayer);
    // A string that reads as a number is a number to Lua.
    EXPECT_EQ(wrong.zDistance, 0.25f);
    EXPECT_EQ(host().skyColor(), (std::array<float, 3>{1.f, 2.f, 3.f}));
    EXPECT_EQ(host().groundColor(), (std::array<float, 3>{4.f, 5.f, 6.f}));
}

TEST_F(ThemeNativesTest, AForegroundEntryTakesItsPositionalValues) {
    // The positions are name, sprite, parallax speed, scale and automatic scroll. 'grass' stops
    // after the fourth, so its scroll is 0; 'stones' stops after the second, so its speed and
    // scale are 1. A foreground entry takes both pivot values from the sprite, here (10, 20).
    run("setTheme('hills')");
    ASSERT_EQ(host().foregroundThemeLayers().size(), 2u);
    const Layer& grass = m_theme->foreground(0);
    EXPECT_EQ(grass.name, "grass");
    EXPECT_EQ(grass.sprite, "hill");
    EXPECT_EQ(grass.parallaxSpeed, 0.5f);
    EXPECT_EQ(grass.scale, 2.f);
    EXPECT_EQ(grass.autoScroll, 0.f);
    EXPECT_EQ(grass.zDistance, 0.f);
    EXPECT_EQ(grass.width, 200);
    EXPECT_EQ(grass.height, 100);
    EXPECT_EQ(grass.pivotX, 10);
    EXPECT_EQ(grass.pivotY, 20);
    const Layer& stones = m_theme->foreground(1);
    EXPECT_EQ(stones.parallaxSpeed, 1.f);
    EXPECT_EQ(stones.scale, 1.f);
    // Positions and keys can be mixed in one entry: 4 in fifth place is the scroll, while velX,
    // bgLayer, verticalRepetition and offsetX are read by key.
    run("themes.scrolling = {skyColor = {}, groundColor = {}, bgLayers = {},\n"
        "  fgLayers = {{'far', 'nothing', 0.25, 3, 4, velX = 2, bgLayer = true,\n"
        "               verticalRepetition = true, offsetX = 0.5}}}\n"
        "setTheme('scrolling')");
    const Layer& far = m_theme->foreground(0);
    EXPECT_EQ(far.autoScroll, 4.f);
    EXPECT_EQ(far.velX, 2.f);
    EXPECT_TRUE(far.bgLayer);
    EXPECT_TRUE(far.verticalRepetition);
    EXPECT_EQ(far.offsetX, 0.5f);
    // An unknown sprite has no size.
    EXPECT_EQ(far.width, 0);
    EXPECT_EQ(far.height, 0);
}

TEST_F(ThemeNativesTest, TheLayerListsEndAtTheFirstEntryThatIsNoTable) {
    // Reading starts at position 1 and stops at the first gap or other value, even if tables
    // follow. In the first row 'x' stands third, so the fourth entry is lost and 2 layers remain;
    // in the third row position 1 is nil, so the table at 2 is not reached. An empty table still
    // counts as a layer.
    const struct {
        const char* layers;
        size_t background;
        size_t foreground;
    } kCases[] = {
        {"bgLayers = {{}, {}, 'x', {}}, fgLayers = {}", 2, 0},
        {"bgLayers = {{}, {}, {}}, fgLayers = {{'a', 'hill'}, 5, {'b', 'hill'}}", 3, 1},
        {"bgLayers = {[2] = {}}, fgLayers = {}", 0, 0},
        {"bgLayers = {}, fgLayers = {{}, {}}", 0, 2},
    };
    for (const auto& c : kCases) {
        run(std::string("themes.listed = {skyColor = {}, groundColor = {}, ") + c.layers +
            "}\nsetTheme('listed')");
        EXPECT_EQ(host().themeLayers().size(), c.background) << c.layers;
        EXPECT_EQ(host().foregroundThemeLayers().size(), c.foreground) << c.layers;
    }
}

TEST_F(ThemeNativesTest, ADamagedThemeLeavesTheOneBeforeInPlace) {
    // A whole theme with one sprite in layer 0 is set first, so a failed setTheme() has layers, a
    // sprite and colours it could damage.
    run("setTheme('hills') createThemeSprite('sun', 'cloud', 0, 0, 1, 1, 0, 0, 0, false, 0, 0)");
    const struct {
        const char* theme;
        const char* error;
    } kCases[] = {
        {"missing = nil", "Tried to get value missing from table, but type was NIL"},
        {"missing = 5", "Tried to get value missing from table, but type was NUMBER"},
        {"missing = {groundColor = {}, bgLayers = {}, fgLayers = {}}",
         "Tried to get value skyColor from table"},
        {"missing = {skyColor = {r = 1}, groundColor = 7, bgLayers = {}, fgLayers = {}}",
         "Tried to get value groundColor from table"},
        {"missing = {skyColor = {r = 1}, groundColor = {}, bgLayers = {{}}}",
         "Tried to get value fgLayers from table"},
        {"missing = {skyColor = {r = 1}, groundColor = {}, bgLayers = 'x', fgLayers = {}}",
         "Tried to get value bgLayers from table"},
    };
    // In the later rows skyColor reads well before another key fails, so storing values as they
    // are read would leave a red of 1 instead of 10. The row without fgLayers has one good
    // background layer, and storing that early would leave 1 layer instead of 3. The theme must be
    // read in full before any of it replaces the old one.
    for (const auto& c : kCases) {
        const std::string failure =
            m_theme->failureOf(std::string("themes.") + c.theme + "\nsetTheme('missing')");
        EXPECT_NE(failure.find(c.error), std::string::npos) << c.theme << ": " << failure;
        EXPECT_EQ(host().themeLayers().size(), 3u) << c.theme;
        EXPECT_EQ(host().foregroundThemeLayers().size(), 2u) << c.theme;
        EXPECT_EQ(m_theme->spritesOf(0).size(), 1u) << c.theme;
        EXPECT_EQ(host().skyColor(), (std::array<float, 3>{10.f, 20.f, 30.f})) << c.theme;
    }
    // No themes table at all.
    EXPECT_NE(m_theme->failureOf("themes = nil setTheme('hills')"), "");
    EXPECT_EQ(host().themeLayers().size(), 3u);
}

TEST_F(ThemeNativesTest, ALayerIndexNamesTheBackgroundLayersThenTheForegroundOnes) {
    run("setTheme('hills')");
    // The fraction is cut towards zero: 2.9 gives layer 2 and -0.5 gives layer 0. With three
    // background layers, 3 is the first foreground layer and 5 is past the end. NaN counts as 0,
    // and values too large for an int give null. The rows hold addresses, so the test compares the
    // layer itself and not a copy with equal values.
    const struct {
        float index;
        const Layer* layer;
    } kCases[] = {
        {0.f, &m_theme->background(0)},
        {2.9f, &m_theme->background(2)},
        {1.7f, &m_theme->background(1)},
        {3.f, &m_theme->foreground(0)},
        {4.f, &m_theme->foreground(1)},
        {4.99f, &m_theme->foreground(1)},
        {-0.5f, &m_theme->background(0)},
        {NAN, &m_theme->background(0)},
        {5.f, nullptr},
        {-1.f, nullptr},
        {1e10f, nullptr},
        {-1e10f, nullptr},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(host().themeLayer(c.index), c.layer) << c.index;
    // A sprite for a layer that does not exist goes nowhere, and the natives that look
    // one up there find none.
    run("createThemeSprite('lost', 'cloud', 0, 0, 1, 1, 0, 5, 0, false, 0, 0)\n"
        "createThemeAnimation({layer = -1, name = 'lost'})\n"
        "removeThemeSprite('lost', 7) modifyThemeSprite('lost', 1, 1, 1, 1, 1, 9)\n"
        "setThemeSprite('lost', 'hill', -3)");
    // All five layers are looked at, since an index wrongly clamped into range would put 'lost' in
    // the first or the last of them.
    for (float i = 0; i < 5; ++i)
        EXPECT_TRUE(m_theme->spritesOf(i).empty()) << i;
}

TEST_F(ThemeNativesTest, AThemeSpriteStartsWhereItWasMade) {
    // After the two names the arguments are x, y, scale x, scale y, angle, layer, scale speed,
    // flip, velocity x and velocity y. Layer 3.5 is cut to 3, the first foreground layer.
    run("setTheme('hills')\n"
        "createThemeSprite('sun', 'cloud', 3, 4, 0.5, 2, 0.25, 3.5, -1, true, 5, 6)\n"
        "createThemeSprite('ghost', 'unknown', 0, 0, 1, 1, 0, 3, 0, false, 0, 0)");
    const std::vector<ThemeSprite>& sprites = m_theme->spritesOf(3);
    ASSERT_EQ(sprites.size(), 2u);
    const ThemeSprite& sun = sprites[0];
    EXPECT_EQ(sun.name, "sun");
    EXPECT_EQ(sun.spriteName, "cloud");
    EXPECT_EQ(sun.sprite, m_theme->resources->getSprite("cloud"));
    // Start, current and origin position are equal at creation. They part later: movement changes
    // x and y, while wrapping measures from the start or the origin.
    EXPECT_EQ((std::vector<float>{sun.startX, sun.x, sun.originX, sun.startY, sun.y, sun.originY}),
              (std::vector<float>{3, 3, 3, 4, 4, 4}));
    EXPECT_EQ((std::vector<float>{sun.scaleX, sun.scaleY, sun.angle, sun.scaleSpeed, sun.velX,
                                  sun.velY, sun.spin}),
              (std::vector<float>{0.5f, 2, 0.25f, -1, 5, 6, 0}));
    EXPECT_TRUE(sun.flip);
    EXPECT_FALSE(sun.isAnimation);
    // An unknown sprite name is no error. The theme sprite is added with a null sprite, so code
    // that draws it has to expect null.
    EXPECT_EQ(sprites[1].sprite, nullptr);
}

TEST_F(ThemeNativesTest, TheNativesFindTheFirstSpriteOfTheName) {
    // The loop makes 'twin' at x = 1, 'other' at x = 2 and 'twin' at x = 3, all in layer 1. The x
    // values tell the two twins apart. The layer is the last argument of the natives that modify,
    // set and remove, and 1.9 is cut to 1.
    run("setTheme('hills')\n"
        "for i = 1, 3 do\n"
        "  createThemeSprite(i == 2 and 'other' or 'twin', 'cloud', i, 0, 1, 1, 0, 1, 0, false,"
        " 0, 0)\n"
        "end\n"
        "modifyThemeSprite('twin', 10, 20, 3, 4, 0.5, 1)\n"
        "setThemeSprite('twin', 'hill', 1.9)\n"
        "setThemeSprite('other', 'unknown', 1)\n"
        "modifyThemeSprite('nobody', 0, 0, 0, 0, 0, 1) removeThemeSprite('nobody', 1)");
    const std::vector<ThemeSprite>& sprites = m_theme->spritesOf(1);
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ((std::vector<float>{sprites[0].x, sprites[0].y, sprites[0].scaleX, sprites[0].scaleY,
                                  sprites[0].angle}),
              (std::vector<float>{10, 20, 3, 4, 0.5f}));
    EXPECT_EQ(sprites[0].spriteName, "hill");
    EXPECT_EQ(sprites[0].sprite, m_theme->resources->getSprite("hill"));
    // Setting an unknown sprite keeps the new name but clears the sprite, so the old picture does
    // not stay behind under another name.
    EXPECT_EQ(sprites[1].spriteName, "unknown");
    EXPECT_EQ(sprites[1].sprite, nullptr);
    EXPECT_EQ(sprites[2].x, 3.f);
    EXPECT_EQ(sprites[2].spriteName, "cloud");

    // This takes out the first twin alone and keeps the order of the rest. The reference still
    // shows the layer's list, so after the call index 0 is 'other' and index 1 is the twin made at
    // x = 3.
    run("removeThemeSprite('twin', 1)");
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].name, "other");
    EXPECT_EQ(sprites[1].name, "twin");
    EXPECT_EQ(sprites[1].x, 3.f);
}

TEST_F(ThemeNativesTest, AnAnimationTableTakesTheKeysOfItsTypes) {
    // Values of the wrong type fall back one by one: scaleY = 'big' gives 1, velY = {} gives 0 and
    // bLoop = 1 gives false. Here the default of bLoop is false, unlike that of a layer. The
    // second call passes no table and the third names no layer, so neither adds a sprite and the
    // list ends with two.
    run("setTheme('hills')\n"
        "createThemeAnimation({layer = 2, name = 'lamp', spriteName = 'f1', x = 1, y = 2,\n"
        "  scaleX = 3, scaleY = 'big', angle = 0.5, velX = 4, velY = {}, scaleSpeed = 0.1,\n"
        "  startAnimTimer = 9, animDelay = 0.5, startingDelay = 1, isAnimation = true,\n"
        "  bLoop = 1, animation = {'f1', 'f2', 3, 'f3', {}, 'f1'}})\n"
        "createThemeAnimation(5)\n"
        "createThemeAnimation({name = 'nowhere'})\n"
        "createThemeAnimation({layer = 2})");
    const std::vector<ThemeSprite>& sprites = m_theme->spritesOf(2);
    ASSERT_EQ(sprites.size(), 2u);
    const ThemeSprite& lamp = sprites[0];
    EXPECT_EQ(lamp.name, "lamp");
    EXPECT_EQ(lamp.sprite, m_theme->resources->getSprite("f1"));
    EXPECT_EQ(
        (std::vector<float>{lamp.startX, lamp.x, lamp.originX, lamp.startY, lamp.y, lamp.originY}),
        (std::vector<float>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(
        (std::vector<float>{lamp.scaleX, lamp.scaleY, lamp.angle, lamp.velX, lamp.velY,
                            lamp.scaleSpeed, lamp.startAnimTimer, lamp.animDelay, lamp.delay}),
        (std::vector<float>{3, 1, 0.5f, 4, 0, 0.1f, 9, 0.5f, 1}));
    EXPECT_TRUE(lamp.isAnimation);
    EXPECT_FALSE(lamp.bLoop);
    // A number reads as a name; the first value that is neither ends the frames.
    EXPECT_EQ(lamp.animation, (std::vector<std::string>{"f1", "f2", "3", "f3"}));
    // A table with a layer alone: still, unnamed, of scale 1, neither growing nor moving.
    const ThemeSprite& bare = sprites[1];
    EXPECT_FALSE(bare.isAnimation);
    EXPECT_EQ(bare.sprite, nullptr);
    EXPECT_EQ((std::vector<float>{bare.x, bare.y, bare.scaleX, bare.scaleY, bare.scaleSpeed,
                                  bare.velX, bare.velY}),
              (std::vector<float>{0, 0, 1, 1, 0, 0, 0}));
}

TEST_F(ThemeNativesTest, AnAnimationShowsEachFrameAfterItsDelayThenEnds) {
    // The two sprites differ in bLoop and name alone. The one-shot is made first, so it stands in
    // front of the looping one in the list.
    run("setTheme('hills')\n"
        "for _, loop in _G.ipairs({false, true}) do\n"
        "  createThemeAnimation({layer = 0, name = _G.tostring(loop), spriteName = 'f1',\n"
        "    animDelay = 0.5, startingDelay = 1, isAnimation = true, bLoop = loop,\n"
        "    animation = {'f1', 'f2', 'f3'}})\n"
        "end");
    const std::vector<ThemeSprite>& sprites = m_theme->spritesOf(0);
    // The frame shown after each quarter second, for the one-shot and the looping one.
    const struct {
        float time;
        const char* once;
        const char* looping;
    } kSteps[] = {
        {0.25f, "f1", "f1"}, {1.f, "f1", "f1"},  {1.25f, "f2", "f2"}, {1.75f, "f2", "f2"},
        {2.f, "f3", "f3"},   {2.5f, "f3", "f3"}, {2.75f, "", "f1"},   {3.5f, "", "f2"},
    };
    float time = 0.f;
    for (const auto& step : kSteps) {
        // Quarters are exact in binary floating point, so the summed time meets every listed time
        // without drift and the number of steps is certain.
        while (time < step.time) {
            host().moveLayerSprites(0.25f);
            time += 0.25f;
        }
        // A one-shot animation is removed from the layer when it ends. The looping one is
        // therefore last in the list both before and after, which is why it is read with back().
        const bool ended = std::string(step.once).empty();
        ASSERT_EQ(sprites.size(), ended ? 1u : 2u) << step.time;
        EXPECT_EQ(sprites.back().spriteName, step.looping) << step.time;
        EXPECT_EQ(sprites.back().sprite, m_theme->resources->getSprite(step.looping));
        if (!ended) {
            EXPECT_EQ(sprites.front().spriteName, step.once) << step.time;
        }
    }
}

TEST_F(ThemeNativesTest, TheFrameMovesLayersAndSprites) {
    run("themes.drifting = {skyColor = {}, groundColor = {},\n"
        "  bgLayers = {{velX = 2, velY = -1, posX = 1}}, fgLayers = {{'f', 'hill', velY = 4}}}\n"
        "setTheme('drifting')\n"
        "createThemeSprite('bg', 'cloud', 0, 0, 1, 1, 0, 0, 0.5, false, 10, 20)\n"
        "createThemeSprite('fg', 'cloud', 5, 5, 1, 2, 0, 1, -0.5, false, -10, 0)");
    // Half a second at velocity (2, -1) takes the layer from (1, 0) to (2, -0.5). The sprite 'bg'
    // moves by (10, 20) x 0.5 to (5, 10), without the layer's own motion added. Its scales grow by
    // 0.5 x 0.5 to 1.25, and those of 'fg' lose 0.25 from 1 and 2.
    host().moveLayerSprites(0.5f);
    const Layer& back = m_theme->background(0);
    EXPECT_EQ(back.posX, 2.f);
    EXPECT_EQ(back.posY, -0.5f);
    EXPECT_EQ(m_theme->foreground(0).posY, 2.f);
    const ThemeSprite& bg = back.sprites[0];
    EXPECT_EQ((std::vector<float>{bg.x, bg.y, bg.scaleX, bg.scaleY}),
              (std::vector<float>{5, 10, 1.25f, 1.25f}));
    const ThemeSprite& fg = m_theme->foreground(0).sprites[0];
    EXPECT_EQ((std::vector<float>{fg.x, fg.y, fg.scaleX, fg.scaleY}),
              (std::vector<float>{0, 5, 0.75f, 1.75f}));
}

TEST_F(ThemeNativesTest, AShrinkingSpriteStopsBeforeAScaleOfZero) {
    run("setTheme('hills')\n"
        "createThemeSprite('bg', 'cloud', 0, 0, 0.5, 2, 0, 0, -1, false, 0, 0)\n"
        "createThemeSprite('fg', 'cloud', 0, 0, 0.5, 2, 0, 3, -1, false, 0, 0)");
    // Both scales change together or not at all. After the first step they are 0.25 and 1.75; the
    // second would bring x to 0, so y stays at 1.75 as well. A step of 0.2 still leaves 0.05 and
    // is taken, and a further 0.1 would go below zero and is not. Layers 0 and 3 show the same
    // rule for background and foreground.
    const struct {
        float dt;
        float scaleX;
        float scaleY;
    } kSteps[] = {
        {0.25f, 0.25f, 1.75f}, {0.25f, 0.25f, 1.75f}, {0.2f, 0.05f, 1.55f}, {0.1f, 0.05f, 1.55f}};
    for (const auto& step : kSteps) {
        host().moveLayerSprites(step.dt);
        for (float layer : {0.f, 3.f}) {
            const ThemeSprite& s = m_theme->spritesOf(layer)[0];
            EXPECT_FLOAT_EQ(s.scaleX, step.scaleX) << layer;
            EXPECT_FLOAT_EQ(s.scaleY, step.scaleY) << layer;
        }
    }
}

TEST_F(ThemeNativesTest, AForegroundSpriteWrapsAroundItsOrigin) {
    // The screen is 480 x 320; with a simulation scale of 2, a sprite wraps 4 x 240 to
    // the side of its origin (100, 50) and 160 above or below it.
    run("setTheme('hills') setPhysicsSimulationScale(2)");
    // At velocity 10, 96.1 seconds make 961, past the limit of 960, and the sprite comes back at
    // 100 - 600. The distance beyond the limit is dropped, not carried over. 95.9 seconds make 959
    // and leave it at 1059. Upright, 161 is past 160 and gives 50 - 160, while 159 stays. The last
    // row shows that both axes wrap in one step.
    const struct {
        float velX, velY, dt;
        float x, y;
    } kCases[] = {
        {10, 0, 96.1f, 100 - 600, 50},        {-10, 0, 96.1f, 100 + 600, 50},
        {10, 0, 95.9f, 100 + 959, 50},        {0, 10, 16.1f, 100, 50 - 160},
        {0, -10, 16.1f, 100, 50 + 160},       {0, 10, 15.9f, 100, 50 + 159},
        {10, 10, 96.1f, 100 - 600, 50 - 160},
    };
    for (const auto& c : kCases) {
        // The sprite is made anew for every row so that it starts at its origin; otherwise the
        // distance of the row before would count too. The first removal finds no sprite, which is
        // allowed.
        run("removeThemeSprite('s', 3)\n"
            "createThemeSprite('s', 'cloud', 100, 50, 1, 1, 0, 3, 0, false, " +
            std::to_string(c.velX) + ", " + std::to_string(c.velY) + ")");
        host().moveLayerSprites(c.dt);
        const ThemeSprite& s = m_theme->spritesOf(3).at(0);
        EXPECT_NEAR(s.x, c.x, 0.01f) << c.velX << " " << c.velY << " " << c.dt;
        EXPECT_NEAR(s.y, c.y, 0.01f) << c.velX << " " << c.velY << " " << c.dt;
    }
    // Background sprites drift on.
    run("createThemeSprite('b', 'cloud', 0, 0, 1, 1, 0, 0, 0, false, 10, 0)");
    host().moveLayerSprites(1000.f);
    EXPECT_EQ(m_theme->spritesOf(0).at(0).x, 10000.f);
}

TEST_F(ThemeNativesTest, RotatingKeepsEveryAngleWithinOneTurn) {
    constexpr float kTurn = 2.f * lang::Math::PI;
    run("setTheme('hills')");
    // One angle goes to each of layers 1 to 4, two in the background and two in the foreground. 7
    // loses a turn and becomes about 0.717, -1 gains one and becomes about 5.283, 0.5 stays, and
    // -8 ends at about 4.566. The 0.1 passed to the native does not show in the results.
    const float angles[] = {7.f, -1.f, 0.5f, -8.f};
    for (size_t i = 0; i < std::size(angles); ++i)
        run("createThemeSprite('s', 'cloud', 0, 0, 1, 1, " + std::to_string(angles[i]) + ", " +
            std::to_string(i + 1) + ", 0, false, 0, 0)");
    run("rotateThemeSprites(0.1)");
    for (size_t i = 0; i < std::size(angles); ++i) {
        // fmod keeps the sign of its first argument: -8 gives about -1.717, which needs one more
        // turn to land between 0 and a full turn.
        float expected = std::fmod(angles[i], kTurn);
        if (expected < 0.f)
            expected += kTurn;
        EXPECT_FLOAT_EQ(m_theme->spritesOf(static_cast<float>(i + 1))[0].angle, expected)
            << angles[i];
    }
}

TEST_F(ThemeNativesTest, TheOffsetOfALayerWithoutSpritesIsMeasuredOnA768PixelScreen) {
    const char* const kOffsetTheme =
        "themes = {high = {skyColor = {}, groundColor = {}, fgLayers = {},\n"
        "  bgLayers = {{offsetY = 5}, {offsetY = 'x'}, {offsetY = 5}}}}\n"
        "setTheme('high')\n"
        "createThemeSprite('s', 'cloud', 0, 0, 1, 1, 0, 2, 0, false, 0, 0)\n"
        "setThemeOffsetY('high', 96)";
    // The offset of 96 is multiplied by 768 / height, and the layer's own offsetY is added
    // unscaled: at height 320 that is 230.4 + 5, at 1536 it is 48 + 5. The second layer's 'x' is
    // no number and adds 0. The third layer has a sprite, so its offset stays 96 + 5 at any of
    // these heights.
    const struct {
        int height;
        float first;
        float second;
        float third;
    } kCases[] = {
        {768, 96 + 5, 96, 96 + 5},
        {320, 96 * 768 / 320.f + 5, 96 * 768 / 320.f, 96 + 5},
        {1536, 48 + 5, 48, 96 + 5},
    };
    // One application at a time.
    m_theme.reset();
    for (const auto& c : kCases) {
        // The height comes from the context, so each row needs a new host. It can load the sheet
        // because SetUp() has already written the files to the bundle.
        ThemeHost theme(1024, c.height);
        theme.run(kOffsetTheme);
        EXPECT_FLOAT_EQ(theme.background(0).offsetY, c.first) << c.height;
        EXPECT_FLOAT_EQ(theme.background(1).offsetY, c.second) << c.height;
        EXPECT_FLOAT_EQ(theme.background(2).offsetY, c.third) << c.height;
    }
}

TEST_F(ThemeNativesTest, AnOffsetForAThemeWithTooFewLayersMovesNoLayer) {
    // The current theme has three background layers but 'short' lists two, so the third lookup
    // fails.
    run("setTheme('hills')\n"
        "themes.short = {bgLayers = {{offsetY = 1}, {offsetY = 1}}}");
    const std::string failure = m_theme->failureOf("setThemeOffsetY('short', 10)");
    EXPECT_NE(failure.find("Tried to get value 3 from table"), std::string::npos) << failure;
    // The first two layers had offsets that could be read. Values of 0 show that no layer is
    // changed before all the offsets are known.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_theme->background(i).offsetY, 0.f) << i;
}

} // namespace

namespace {

/// Where one sprite of the theme sheet was drawn: its size, and its pivot on the screen
/// under the render state of the draw.
struct Placed {
    float width;
    float height;
    float x;
    float y;
};

/// The pivot of the theme sheet's sprite of that width.
math::float2 pivotOfWidth(float width) {
    // Any width other than 200 and 32 is taken for an animation frame. The exact comparison works
    // because the recorded corners are in the sprite's own units and the scale is kept apart in
    // the render state.
    return width == 200.f  ? math::float2(10, 20)
           : width == 32.f ? math::float2(16, 8)
                           : math::float2(4, 4);
}

/// The layers drawn on a 1024 x 768 screen, where the screen's ratios to 1024 x 768 are 1.
class ThemeDrawingTest : public ThemeNativesTest {
protected:
    // The base class runs first because it writes the sheet files. Its host is then released
    // before the new one is made, as two applications must not exist together. The new host has
    // its own Lua state, so kThemes has to be run again. The screen table is needed by
    // drawBackgroundNative() and drawForeground().
    void SetUp() override {
        ThemeNativesTest::SetUp();
        m_theme.reset();
        m_theme = std::make_unique<ThemeHost>(1024, 768);
        run(kThemes);
        run("screen = {x = 0, y = 0}");
    }
    restest::StubContext& context() { return *m_theme->context; }
    // Sprites are recorded in the draw list and filled rectangles in the call list, so both are
    // emptied before a measured draw.
    void clear() {
        context().draws->clear();
        context().clearCalls();
    }
    // Corners 0 and 3 lie on a diagonal, so their difference is the unscaled size. The position
    // adds the sprite's pivot and the translation to corner 0 and scales the sum, so a translation
    // is in units before scaling. The state's angle does not enter; tests that care about it read
    // the recorded state.
    std::vector<Placed> placed() const {
        std::vector<Placed> out;
        for (const restest::Draw& d : *m_theme->context->draws) {
            const float w = d.corners[3].x - d.corners[0].x;
            const float h = d.corners[3].y - d.corners[0].y;
            const math::float2 p = pivotOfWidth(w);
            out.push_back({w, h, (d.corners[0].x + p.x + d.state.translation.x) * d.state.scale.x,
                           (d.corners[0].y + p.y + d.state.translation.y) * d.state.scale.y});
        }
        return out;
    }
    // Keeps the order of drawing, so comparing the widths checks which sprites were drawn, how
    // often and in what sequence.
    std::vector<float> widths() const {
        std::vector<float> out;
        for (const Placed& p : placed())
            out.push_back(p.width);
        return out;
    }
    std::vector<testsupport::RecordingContext::Call> fills() const {
        return m_theme->context->callsNamed("fillRect2D");
    }
};

TEST_F(ThemeDrawingTest, TheBackgroundDrawsTheLayersOfItsArgumentOnTheSkyColour) {
    run("themes.three = {skyColor = {r = 10, g = 20, b = 300}, groundColor = {}, fgLayers = {},\n"
        "  bgLayers = {{sprite = 'hill', bLoop = false}, {sprite = 'cloud', bLoop = false},\n"
        "              {sprite = 'f1', bLoop = false}}}\n"
        "setTheme('three')");
    // Any negative argument draws all layers, and the sign is looked at before the fraction is
    // cut: -0.5 draws all three, although themeLayer() takes -0.5 for layer 0. From 0 on the
    // fraction is cut, so 1.7 draws layer 1. An index past the last layer draws nothing.
    const struct {
        float layer;
        std::vector<float> widths;
    } kCases[] = {
        {-1.f, {200, 32, 8}}, {-0.5f, {200, 32, 8}}, {1.7f, {32}},
        {0.f, {200}},         {2.2f, {8}},           {3.f, {}},
    };
    for (const auto& c : kCases) {
        clear();
        host().drawBackground(c.layer);
        EXPECT_EQ(widths(), c.widths) << c.layer;
        // Each component is kept between 0 and 255.
        EXPECT_EQ(host().getBGColor(), 0x0A14FF) << c.layer;
    }
}

TEST_F(ThemeDrawingTest, WithoutAThemeOnlyTheBackgroundColourIsSet) {
    m_theme.reset();
    ThemeHost bare(1024, 768);
    // This host has neither a theme nor a screen table, so the calls must return before they read
    // the screen or latch the starting camera.
    bare.run("drawBackgroundNative(-1) drawForegroundNative() drawForeground()");
    EXPECT_EQ(bare.host->getBGColor(), 0);
    EXPECT_TRUE(bare.context->draws->empty());
    EXPECT_TRUE(bare.context->callsNamed("fillRect2D").empty());
    EXPECT_FALSE(bare.host->cameraInitialised());
}

TEST_F(ThemeDrawingTest, TheBackgroundParallaxFollowsTheScreenFromTheStartingCamera) {
    // A still layer of "hill" (200 x 100, pivot (10, 20)); the camera is latched at the
    // screen (10, 20) and zoom 1, then the screen and the zoom move.
    const struct {
        const char* layer;
        float screenX, screenY, zoom;
        float x, y, angle;
    } kCases[] = {
        // No depth: the screen does not move the layer; A = -200, B = 100.
        {"", 110, 60, 1, -100, 50, 0},
        // Depth 0.5: dX = 50, dY = 20, lz = 0.5, S = 1.5, A = -400, B = 200.
        {"zDistance = 0.5", 110, 60, 1, -225, 90, 0},
        {"zDistance = 0.5, angleMult = 0.1, xMult = 2, yMult = 0", 110, 60, 1, -250, 100, 0.25f},
        {"zDistance = 0.5", 10, 20, 1, -200, 100, 0},
        // The zoom grows by 0.5 at twice the speed: lz = 1, S = 2, A = -600, B = 300.
        {"scaleSpeed = 2", 10, 20, 1.5f, -300, 150, 0},
        {"posX = -3201, posY = 4", 10, 20, 1, -101, 54, 0},
        {"offsetX = 30, offsetY = -10, scale = 2", 10, 20, 1, -170, 90, 0},
    };
    for (const auto& c : kCases) {
        // Clearing the starting camera value makes the next draw latch again. Screen and zoom must
        // have their starting values before that draw, because it is the draw that records them;
        // the move set afterwards is then measured from there.
        run(std::string("themes.deep = {skyColor = {}, groundColor = {}, fgLayers = {},\n"
                        "  bgLayers = {{sprite = 'hill', bLoop = false, ") +
            c.layer +
            "}}}\n"
            "setTheme('deep') setStartingCameraValue(false) setWorldScale(1)\n"
            "screen.x = 10 screen.y = 20 drawBackgroundNative(-1)");
        ASSERT_TRUE(host().startingCameraValue());
        run("screen.x = " + std::to_string(c.screenX) + " screen.y = " + std::to_string(c.screenY) +
            " setWorldScale(" + std::to_string(c.zoom) + ")");
        // The latching draw has been recorded too and has to go, so that the one draw left is that
        // of the moved camera.
        clear();
        run("drawBackgroundNative(0)");
        const std::vector<Placed> drawn = placed();
        ASSERT_EQ(drawn.size(), 1u) << c.layer;
        EXPECT_FLOAT_EQ(drawn[0].x, c.x) << c.layer;
        EXPECT_FLOAT_EQ(drawn[0].y, c.y) << c.layer;
        EXPECT_FLOAT_EQ(m_theme->background(0).angle, c.angle) << c.layer;
        EXPECT_FLOAT_EQ((*context().draws)[0].state.angle, c.angle) << c.layer;
    }
    EXPECT_EQ(m_theme->background(0).posX, 0.f);
}

TEST_F(ThemeDrawingTest, ALoopingLayerRepeatsOneSpriteWidthApartWithItsSpritesOnceEarly) {
    // Scale 1, no depth: S = 1, A = -200; copies from A - 8 x 200 in steps of 2 x 200
    // while below 1024 + 10 + 8 x 200, each pivot landing at half its x.
    run("themes.loop = {skyColor = {}, groundColor = {}, fgLayers = {},\n"
        "  bgLayers = {{sprite = 'hill', offsetY = 10}}}\n"
        "setTheme('loop')\n"
        "createThemeAnimation({layer = 0, spriteName = 'cloud', isAnimation = true, x = 30,"
        " y = 5})");
    clear();
    run("drawBackgroundNative(-1)");
    const std::vector<Placed> drawn = placed();
    // The copies start at -200 - 1600 = -1800 and go on in steps of 400 while below 2634. The last
    // is at 2600, which makes 12 copies, and the layer's one theme sprite makes 13.
    ASSERT_EQ(drawn.size(), 13u);
    std::vector<float> widthsSeen;
    std::vector<float> pivots;
    for (const Placed& p : drawn) {
        widthsSeen.push_back(p.width);
        if (p.width == 200.f)
            pivots.push_back(p.x);
    }
    EXPECT_EQ(widthsSeen,
              (std::vector<float>{200, 32, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}));
    // The theme sprite is drawn right after the first copy. Copy 0 is therefore at index 0 of the
    // draws and every later copy i at index i + 1. The first pivot is -1800 / 2 = -900.
    for (size_t i = 0; i < pivots.size(); ++i) {
        EXPECT_FLOAT_EQ(pivots[i], -900.f + 200.f * static_cast<float>(i)) << i;
        EXPECT_FLOAT_EQ(drawn[i == 0 ? 0 : i + 1].y, 10.f + 50.f) << i;
    }
    // The sprite: x = C / 2 + 30, y = (100 + 2 x offsetY) / 2 + 5.
    EXPECT_FLOAT_EQ(drawn[1].x, -100.f + 30.f);
    EXPECT_FLOAT_EQ(drawn[1].y, 60.f + 5.f);
}

TEST_F(ThemeDrawingTest, TheStartingCameraStaysUntilItIsCleared) {
    run("themes.deep = {skyColor = {}, groundColor = {}, fgLayers = {},\n"
        "  bgLayers = {{sprite = 'hill', bLoop = false, zDistance = 1, scaleSpeed = 0}}}\n"
        "setTheme('deep')");
    EXPECT_FALSE(host().cameraInitialised());
    // Each step: the screen x, whether the latch is cleared first, the pivot's x.
    const struct {
        // With scaleSpeed 0 the depth of 1 does not change the size, so the layer stands at -100
        // whenever the screen is at the latched place. The first draw latches 40; at 60 the layer
        // has moved by (60 - 40) / 2 = 10, at 100 by 30. Clearing makes 100 the new start, and
        // going back to 90 moves the layer 5 to the right.
        float screenX;
        bool clearLatch;
        float x;
    } kSteps[] = {{40, false, -100},
                  {60, false, -110},
                  {100, false, -130},
                  {100, true, -100},
                  {90, false, -95}};
    for (const auto& step : kSteps) {
        if (step.clearLatch)
            run("setStartingCameraValue(false)");
        run("screen.x = " + std::to_string(step.screenX));
        clear();
        run("drawBackgroundNative(-1)");
        ASSERT_EQ(placed().size(), 1u);
        EXPECT_FLOAT_EQ(placed()[0].x, step.x) << step.screenX;
        EXPECT_TRUE(host().startingCameraValue());
        EXPECT_TRUE(host().cameraInitialised());
    }
}

TEST_F(ThemeDrawingTest, BackgroundThemeSpritesWrapWithinTheCameraLimits) {
    // Camera limits 10 at simulation scale 1: a still layer wraps beyond 200, a looping
    // one beyond R = 10 * (10 + 1) = 110; both bring y back beyond 4 x 768 from startY.
    const struct {
        bool loop;
        float x, y, velX, velY;
        float wrappedX, wrappedY;
    } kCases[] = {
        {false, 201, 0, 5, 0, 5 - 200, 0},     {false, 201, 0, -5, 0, 201 + 800, 0},
        {false, -201, 0, 5, 0, -201 - 800, 0}, {false, -201, 0, -5, 0, -201 + 800, 0},
        {false, 199, 0, 5, 0, 199, 0},         {true, 111, 0, 5, 0, 1, 0},
        {true, 111, 0, -5, 0, 221, 0},         {true, -111, 0, 5, 0, -221, 0},
        {true, 109, 0, 5, 0, 109, 0},          {false, 0, 3073, 0, 0, 0, 10},
        {false, 0, 3073, 0, 101, 0, -10},      {true, 0, -3073, 0, 100, 0, 10},
    };
    for (const auto& c : kCases) {
        // The sprite is created at (5, 0), which fixes its start, and modifyThemeSprite() then
        // moves it without changing that start. No time passes in this test, so the wrap comes
        // from drawBackgroundNative() alone and the velocity matters for its direction only.
        run(std::string("themes.wrap = {skyColor = {}, groundColor = {}, fgLayers = {},\n"
                        "  bgLayers = {{sprite = 'hill', bLoop = ") +
            (c.loop ? "true" : "false") +
            "}}}\n"
            "setTheme('wrap') setCameraLimits(10)\n"
            "createThemeSprite('s', 'cloud', 5, 0, 1, 1, 0, 0, 0, false, " +
            std::to_string(c.velX) + ", " + std::to_string(c.velY) + ")\n" +
            "modifyThemeSprite('s', " + std::to_string(c.x) + ", " + std::to_string(c.y) +
            ", 1, 1, 0, 0)\n"
            "createThemeAnimation({layer = 0, spriteName = 'cloud', isAnimation = true,"
            " x = 5000})\n"
            "drawBackgroundNative(0)");
        const std::vector<ThemeSprite>& sprites = m_theme->spritesOf(0);
        EXPECT_FLOAT_EQ(sprites[0].x, c.wrappedX) << c.loop << " " << c.x << " " << c.velX;
        EXPECT_FLOAT_EQ(sprites[0].y, c.wrappedY) << c.loop << " " << c.y << " " << c.velY;
        // Animations do not wrap.
        EXPECT_EQ(sprites[1].x, 5000.f);
    }
}

TEST_F(ThemeDrawingTest, TheGroundBandFillsBelowTheFirstForegroundLayer) {
    // The first layer's sprite "hill" is 100 high with its pivot 20 from the top.
    const struct {
        const char* scale;
        float topLeftY, zoom;
        const char* colour;
        int top;
        uint32_t argb;
    } kCases[] = {
        {"1", 0, 1, "r = 255, g = 128, b = 0", 80, 0xFFFF8000},
        {"2", 30, 0.5f, "r = 0, g = 0, b = 255", 65, 0xFF0000FF},
        {"1", 100.5f, 1, "r = 1, g = 2, b = 3", -20, 0xFF010203},
        // Components are not kept in range: 256 spills into the red byte.
        {"1", 0, 2, "r = 0, g = 256, b = 0", 160, 0xFF010000},
    };
    for (const auto& c : kCases) {
        run(std::string("themes.ground = {skyColor = {}, groundColor = {") + c.colour +
            "}, bgLayers = {},\n"
            "  fgLayers = {{'front', 'hill', 1, " +
            c.scale +
            "}, {'back', 'cloud'}}}\n"
            "setTheme('ground') setWorldScale(" +
            std::to_string(c.zoom) + ") setTopLeft(0, " + std::to_string(c.topLeftY) + ")");
        clear();
        // An alpha left over from earlier drawing must not reach the band, which is expected at
        // full alpha and unscaled.
        context().getRenderState2D().alpha = 0.5f;
        run("drawForegroundNative()");
        const auto filled = fills();
        ASSERT_EQ(filled.size(), 1u) << c.colour;
        // The height of 769 - top takes the band one unit past the 768 high screen, whatever its
        // top is.
        EXPECT_EQ(filled[0].args,
                  (std::vector<double>{static_cast<double>(c.argb), 0, static_cast<double>(c.top),
                                       1024, static_cast<double>(769 - c.top)}))
            << c.colour;
        EXPECT_EQ(filled[0].state.alpha, 1.f);
        EXPECT_EQ(filled[0].state.scale.x, 1.f);
    }
}

TEST_F(ThemeDrawingTest, ForegroundLayersTileWithTheirParallax) {
    // "hill" is 200 wide with its pivot 10 from the left; copies go on while they start
    // left of 1024 + 10 at zoom 1.
    const struct {
        const char* parallax;
        float topLeftX;
        float zoom;
        float first;
        size_t copies;
        float fraction;
    } kCases[] = {
        {"1", 0, 1, -200, 7, 0},
        {"0.5", 50, 1, -225, 7, 0},
        {"1", 50.5f, 1, -250, 7, -0.5f},
        {"1", -50, 1, -150, 6, 0},
        {"0", 123, 1, -200, 7, 0},
        // At zoom 2 half as many layer units cover the screen.
        {"1", 0, 2, -200, 4, 0},
    };
    for (const auto& c : kCases) {
        run(std::string("themes.tiles = {skyColor = {}, groundColor = {}, bgLayers = {},\n"
                        "  fgLayers = {{'front', 'hill', ") +
            c.parallax +
            "}}}\n"
            "setTheme('tiles') setWorldScale(" +
            std::to_string(c.zoom) + ") setTopLeft(" + std::to_string(c.topLeftX) + ", 40)");
        clear();
        run("drawForegroundNative()");
        const auto& draws = *context().draws;
        ASSERT_EQ(draws.size(), c.copies) << c.parallax << " " << c.topLeftX;
        // Adding 10, the pivot of "hill", turns the left edge back into the position the layer was
        // placed at.
        for (size_t i = 0; i < draws.size(); ++i)
            EXPECT_FLOAT_EQ(draws[i].corners[0].x + 10.f, c.first + 200.f * static_cast<float>(i))
                << c.parallax << " " << c.topLeftX << " copy " << i;
        EXPECT_FLOAT_EQ(draws[0].state.translation.x, c.fraction) << c.parallax;
        EXPECT_FLOAT_EQ(draws[0].state.translation.y, -40.f) << c.parallax;
        EXPECT_FLOAT_EQ(draws[0].state.scale.x, c.zoom) << c.parallax;
    }
}

TEST_F(ThemeDrawingTest, AForegroundThemeSpriteIsMirroredInPlace) {
    run("themes.flip = {skyColor = {}, groundColor = {}, bgLayers = {},\n"
        "  fgLayers = {{'front', 'hill', 0.5}}}\n"
        "setTheme('flip') setTopLeft(100, 20) setPhysicsSimulationScale(2)\n"
        "createThemeSprite('a', 'cloud', 300, 50, 2, 1, 0.25, 0, 0, false, 0, 0)\n"
        "createThemeSprite('b', 'cloud', 300, 50, 2, 1, 0.25, 0, 0, true, 0, 0)");
    clear();
    run("drawForegroundNative()");
    std::vector<Placed> drawn = placed();
    ASSERT_GE(drawn.size(), 2u);
    // Theme sprites are drawn after the tiles of their layer and in the order they were made, so
    // the last two draws are 'a' and 'b'. The theme has no background layers, which makes index 0
    // its foreground layer.
    const Placed plain = drawn[drawn.size() - 2];
    const Placed mirrored = drawn.back();
    ASSERT_EQ(plain.width, 32.f);
    // x = (300 x 2 - 100 x 0.5) at zoom 1, y = 50 x 2 - 20.
    EXPECT_FLOAT_EQ(plain.x, 550.f);
    EXPECT_FLOAT_EQ(plain.y, 80.f);
    EXPECT_FLOAT_EQ(mirrored.x, 550.f);
    EXPECT_FLOAT_EQ(mirrored.y, 80.f);
    const gr::RenderState2D& state = context().draws->back().state;
    // Mirroring negates the horizontal scale and the angle. Under a scale of -2 the sum in
    // placed() must be -275 instead of 275 to land on 550 again, so changing the sign alone would
    // throw the sprite to the other side of the screen.
    EXPECT_FLOAT_EQ(state.scale.x, -2.f);
    EXPECT_FLOAT_EQ(state.angle, -0.25f);
    EXPECT_EQ(state.pivot.x, 16.f);
}

TEST_F(ThemeDrawingTest, DrawForegroundGivesForegroundLayersNoDepth) {
    // Depth 0: neither the camera nor the scroll moves the tiles; zoom is 1 + dws.
    for (const char* camera : {"setTopLeft(0, 0)", "setTopLeft(130, -70)"}) {
        run(std::string("themes.second = {skyColor = {}, groundColor = {}, bgLayers = {},\n"
                        "  fgLayers = {{'front', 'hill', 1, 1, 7, posY = 5, offsetY = 0.25}}}\n"
                        "setTheme('second') ") +
            camera);
        // A background layer without a sprite latches the zoom, so the tiles are unzoomed.
        run("themes.second.bgLayers = {{}} setTheme('second') drawBackgroundNative(-1)");
        clear();
        run("drawForeground()");
        // The copies stand at -200, 0 and so on up to 1200, the last below 1234, which makes 8.
        // The camera at (130, -70) gives the same count and places as the one at (0, 0).
        const auto& draws = *context().draws;
        // From -200 while x < 1024 + 10 + 200.
        ASSERT_EQ(draws.size(), 8u) << camera;
        EXPECT_FLOAT_EQ(draws[0].corners[0].x + 10.f, -200.f) << camera;
        EXPECT_FLOAT_EQ(draws[0].state.translation.x, 0.f) << camera;
        // Here offsetY is a share of the screen's height, 0.25 x 768 = 192, while posY is added as
        // it is. In a background layer offsetY is added in plain units instead.
        EXPECT_FLOAT_EQ(draws[0].state.translation.y, 50.f + 5.f + 192.f) << camera;
        EXPECT_EQ(m_theme->foreground(0).zDistance, 0.f);
    }
}

TEST_F(ThemeDrawingTest, DrawForegroundTilesUpwardsAndDrawsBackdrops) {
    // 'wall' repeats upwards and 'sky' is a backdrop because of bgLayer. The sprite 'moon' goes to
    // index 1, which is 'sky', as there are no background layers.
    run("themes.second = {skyColor = {}, groundColor = {}, bgLayers = {},\n"
        "  fgLayers = {{'wall', 'hill', verticalRepetition = true, posY = -250},\n"
        "              {'sky', 'cloud', 1, 2, bgLayer = true}}}\n"
        "setTheme('second') setWorldScale(1)\n"
        "createThemeSprite('moon', 'f1', 10, 20, 1, 1, 0, 1, 0, false, 0, 0)");
    clear();
    run("drawForeground()");
    const auto& draws = *context().draws;
    // Eight columns of four rows, then the backdrop and its sprite.
    ASSERT_EQ(draws.size(), 8u * 4u + 2u);
    // The tiles are drawn column by column, so the first four draws are the rows of one column
    // from the bottom up. Each row lies one sprite height of 100 above the row before; adding 20
    // turns the top edge into the pivot.
    std::vector<float> rows;
    for (size_t i = 0; i < 4; ++i)
        rows.push_back(draws[i].corners[0].y + 20.f);
    EXPECT_EQ(rows, (std::vector<float>{100, 0, -100, -200}));
    const restest::Draw& backdrop = draws[draws.size() - 2];
    // Sb = 2 + 0.25 plus the zoom's growth since the latch; nothing has latched the
    // zoom, so that is all of zoom 1.
    EXPECT_FLOAT_EQ(backdrop.state.scale.x, 3.25f);
    // The translation is applied before the scale, so dividing by 3.25 leaves a shift of 16 on the
    // screen, half the width of "cloud".
    EXPECT_FLOAT_EQ(backdrop.state.translation.x, 0.5f * 32.f / 3.25f);
    EXPECT_FLOAT_EQ(draws.back().corners[0].x + 4.f, 10.f);
}

TEST_F(ThemeDrawingTest, LayersWithoutASpriteSizeNeverLoopForever) {
    // Each layer here has a step between copies that is zero, negative or unknown. The second one
    // has scale 1 and depth -1.5, so its drawn scale is -0.5. The theme sprites go to layers 0 to
    // 3, which leaves the last layer, 'flat', without one, so a width of 8 in the foreground can
    // only come from 'none'.
    run("themes.broken = {skyColor = {}, groundColor = {}, bgLayers = {\n"
        "    {sprite = 'missing'}, {sprite = 'hill', zDistance = -1.5, posX = 1000},\n"
        "    {sprite = 'hill', scale = 0}},\n"
        "  fgLayers = {{'none', 'missing'}, {'flat', 'hill', 1, 0}}}\n"
        "setTheme('broken')\n"
        "for layer = 0, 3 do\n"
        "  createThemeSprite('s', 'f1', 0, 0, 1, 1, 0, layer, 0, false, 0, 0)\n"
        "end");
    const struct {
        const char* call;
        std::vector<float> widths;
    } kCases[] = {
        // The unknown sprite's layer draws its theme sprite once; the layer whose scale
        // turns negative, so that its copies would step backwards, draws one copy and its
        // theme sprite; the layer of scale 0, whose copies would never reach the screen's
        // edge, none.
        {"drawBackgroundNative(-1)", {8, 200, 8}},
        {"drawForegroundNative()", {8}},
        // Every 512 units from -512 while x < 1024 + 512.
        {"drawForeground()", {8, 8, 8, 8}},
    };
    for (const auto& c : kCases) {
        clear();
        run(c.call);
        EXPECT_EQ(widths(), c.widths) << c.call;
    }
}

TEST_F(ThemeDrawingTest, TheLayersNeedTheScreenTableWhereTheyReadIt) {
    // The theme is set before the table is removed. Without a theme the calls would return early
    // and raise no error.
    run("setTheme('hills') screen = nil");
    for (const char* call : {"drawBackgroundNative(-1)", "drawForeground()"})
        EXPECT_NE(m_theme->failureOf(call).find("Tried to get value screen from table"),
                  std::string::npos)
            << call;
    // drawForegroundNative() takes its camera from setTopLeft(), so it works without the screen
    // table.
    EXPECT_EQ(m_theme->failureOf("drawForegroundNative()"), "");
}

TEST_F(ThemeDrawingTest, TheGameDrawsTheForegroundAtItsKey) {
    // The ground band of 'hills' is one fill for each pass over the foreground, so the number of
    // fills tells whether drawGameNative() drew the foreground. The world table is replaced by an
    // empty one to leave no objects to draw.
    run("setTheme('hills') objects.world = {}");
    const struct {
        int key;
        size_t fills;
    } kCases[] = {{0, 1}, {5, 1}, {169, 1}, {170, 0}, {-1, 0}};
    for (const auto& c : kCases) {
        clear();
        run("drawGameNative(" + std::to_string(c.key) + ")");
        EXPECT_EQ(fills().size(), c.fills) << c.key;
    }
}

} // namespace
