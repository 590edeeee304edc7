// The theme natives over a recording context: the layers setTheme reads, the theme
// sprites the natives add, change and remove, and how the frame moves them.
#include "game/Resources.h"
#include "host/GameLua.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lang/Math.h"
#include "lua/LuaState.h"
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
    const std::vector<Bytes> sprites = {
        spriteRecord("hill", 0, 0, 200, 100, 10, 20), spriteRecord("cloud", 0, 0, 32, 16, 16, 8),
        spriteRecord("f1", 0, 0, 8, 8, 4, 4),         spriteRecord("f2", 8, 0, 8, 8, 4, 4),
        spriteRecord("f3", 16, 0, 8, 8, 4, 4),
    };
    Bytes body;
    body.s16(1).str("theme.png").s16(static_cast<int>(sprites.size()));
    for (const Bytes& s : sprites)
        body.append(s);
    return Bytes::file(Bytes().chunk("SPRT", body));
}

/// A theme of three background layers and two foreground layers.
const char* const kThemes =
    "themes = { hills = {\n"
    "  skyColor = {r = 10, g = 20, b = 30}, groundColor = {r = 255, g = 128, b = 0},\n"
    "  bgLayers = { {sprite = 'hill'}, {sprite = 'cloud'}, {} },\n"
    "  fgLayers = { {'grass', 'hill', 0.5, 2}, {'stones', 'cloud'} } } }\n";

/// The host on a recording context of the given size, with the theme sheet loaded.
struct ThemeHost {
    lang::Ptr<lua::LuaState> lua = new lua::LuaState;
    lang::Ptr<restest::StubContext> context;
    testsupport::RecordingOSInterface os;
    worldtest::PlainApp app{&os};
    std::unique_ptr<game::Resources> resources;
    lang::Ptr<GameLua> host;

    ThemeHost(int width, int height) : context(new restest::StubContext(width, height)) {
        resources = std::make_unique<game::Resources>(context.ptr());
        resources->createSpriteSheet("theme.dat", false);
        host = new GameLua(&app, resources.get(), lua.ptr(), context.ptr());
    }
    void run(const std::string& text) {
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        lua->compile(in, "test", host.ptr());
    }
    std::string failureOf(const std::string& text) {
        try {
            run(text);
        } catch (const lang::Exception& e) {
            return e.getMessage().format();
        }
        return "";
    }
    const Layer& background(size_t i) const { return host->themeLayers().at(i); }
    const Layer& foreground(size_t i) const { return host->foregroundThemeLayers().at(i); }
    /// The sprites of the layer of that index, background layers first.
    const std::vector<ThemeSprite>& spritesOf(float index) {
        return host->themeLayer(index)->sprites;
    }
};

class ThemeNativesTest : public iotest::RootFixture {
protected:
    restest::Bundle m_bundle;
    std::unique_ptr<ThemeHost> m_theme;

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
    run("themes.plain = {skyColor = {}, groundColor = {}, bgLayers = {{}}, fgLayers = {}}\n"
        "setTheme('plain')");
    ASSERT_EQ(host().themeLayers().size(), 1u);
    EXPECT_TRUE(host().foregroundThemeLayers().empty());
    const Layer& l = m_theme->background(0);
    EXPECT_EQ(l.sprite, "");
    EXPECT_TRUE(l.noSprite);
    EXPECT_TRUE(l.bLoop);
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
    EXPECT_TRUE(wrong.bLoop);
    EXPECT_FALSE(wrong.bgLayer);
    // A string that reads as a number is a number to Lua.
    EXPECT_EQ(wrong.zDistance, 0.25f);
    EXPECT_EQ(host().skyColor(), (std::array<float, 3>{1.f, 2.f, 3.f}));
    EXPECT_EQ(host().groundColor(), (std::array<float, 3>{4.f, 5.f, 6.f}));
}

TEST_F(ThemeNativesTest, AForegroundEntryTakesItsPositionalValues) {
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
    for (float i = 0; i < 5; ++i)
        EXPECT_TRUE(m_theme->spritesOf(i).empty()) << i;
}

TEST_F(ThemeNativesTest, AThemeSpriteStartsWhereItWasMade) {
    run("setTheme('hills')\n"
        "createThemeSprite('sun', 'cloud', 3, 4, 0.5, 2, 0.25, 3.5, -1, true, 5, 6)\n"
        "createThemeSprite('ghost', 'unknown', 0, 0, 1, 1, 0, 3, 0, false, 0, 0)");
    const std::vector<ThemeSprite>& sprites = m_theme->spritesOf(3);
    ASSERT_EQ(sprites.size(), 2u);
    const ThemeSprite& sun = sprites[0];
    EXPECT_EQ(sun.name, "sun");
    EXPECT_EQ(sun.spriteName, "cloud");
    EXPECT_EQ(sun.sprite, m_theme->resources->getSprite("cloud"));
    EXPECT_EQ((std::vector<float>{sun.startX, sun.x, sun.originX, sun.startY, sun.y, sun.originY}),
              (std::vector<float>{3, 3, 3, 4, 4, 4}));
    EXPECT_EQ((std::vector<float>{sun.scaleX, sun.scaleY, sun.angle, sun.scaleSpeed, sun.velX,
                                  sun.velY, sun.spin}),
              (std::vector<float>{0.5f, 2, 0.25f, -1, 5, 6, 0}));
    EXPECT_TRUE(sun.flip);
    EXPECT_FALSE(sun.isAnimation);
    EXPECT_EQ(sprites[1].sprite, nullptr);
}

TEST_F(ThemeNativesTest, TheNativesFindTheFirstSpriteOfTheName) {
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
    EXPECT_EQ(sprites[1].spriteName, "unknown");
    EXPECT_EQ(sprites[1].sprite, nullptr);
    EXPECT_EQ(sprites[2].x, 3.f);
    EXPECT_EQ(sprites[2].spriteName, "cloud");

    run("removeThemeSprite('twin', 1)");
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].name, "other");
    EXPECT_EQ(sprites[1].name, "twin");
    EXPECT_EQ(sprites[1].x, 3.f);
}

TEST_F(ThemeNativesTest, AnAnimationTableTakesTheKeysOfItsTypes) {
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
        while (time < step.time) {
            host().moveLayerSprites(0.25f);
            time += 0.25f;
        }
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
    const float angles[] = {7.f, -1.f, 0.5f, -8.f};
    for (size_t i = 0; i < std::size(angles); ++i)
        run("createThemeSprite('s', 'cloud', 0, 0, 1, 1, " + std::to_string(angles[i]) + ", " +
            std::to_string(i + 1) + ", 0, false, 0, 0)");
    run("rotateThemeSprites(0.1)");
    for (size_t i = 0; i < std::size(angles); ++i) {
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
        ThemeHost theme(1024, c.height);
        theme.run(kOffsetTheme);
        EXPECT_FLOAT_EQ(theme.background(0).offsetY, c.first) << c.height;
        EXPECT_FLOAT_EQ(theme.background(1).offsetY, c.second) << c.height;
        EXPECT_FLOAT_EQ(theme.background(2).offsetY, c.third) << c.height;
    }
}

TEST_F(ThemeNativesTest, AnOffsetForAThemeWithTooFewLayersMovesNoLayer) {
    run("setTheme('hills')\n"
        "themes.short = {bgLayers = {{offsetY = 1}, {offsetY = 1}}}");
    const std::string failure = m_theme->failureOf("setThemeOffsetY('short', 10)");
    EXPECT_NE(failure.find("Tried to get value 3 from table"), std::string::npos) << failure;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_theme->background(i).offsetY, 0.f) << i;
}

} // namespace
