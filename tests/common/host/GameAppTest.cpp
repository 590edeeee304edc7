/*
 * Takes the game application through configuration, start-up and shutdown, and checks what
 * scripts, the rendering context and the analytics events see of it. A test writes the game logic
 * as Lua text, calls start(), then reads results from host(), from the calls recorded by the
 * context or from m_events. There is one application at a time, so a test that starts it again
 * calls deleteApp() first. Shutdown has effects of its own: the saved settings and the end of the
 * analytics session are read back after deleteApp().
 */
#include "host/GameApp.h"

#include "host/GameLua.h"
#include "lua/LuaException.h"
#include "tests/common/GameAppFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gametest::GameAppFixture;

class GameAppTest : public GameAppFixture {};

TEST_F(GameAppTest, ConfigureAllowsLandscapeAndAsksForOpenGLES2) {
    framework::App::Configuration configuration;
    // configure() runs here without start(), and the empty call list at the end pins that it fills
    // the configuration without asking the OS interface for anything.
    framework::configure(configuration, m_os);
    EXPECT_EQ(configuration.autoOrientations,
              (std::vector<gr::Context::OrientationType>{
                  gr::Context::ORIENTATION_LANDSCAPE, gr::Context::ORIENTATION_LANDSCAPE_FLIPPED}));
    EXPECT_EQ(configuration.renderer,
              std::vector<gr::Context::PlatformType>{gr::Context::PLATFORM_GLES2});
    EXPECT_TRUE(m_os.calls.empty());
}

TEST_F(GameAppTest, InitBuildsTheOneApplicationOverTheDataLayout) {
    // Empty text serves where a test needs nothing from the script. Start-up succeeds with it,
    // whereas having no game logic file at all makes start() throw, as the last test shows.
    writeGameLogic("");
    GameApp& app = start();
    EXPECT_EQ(&framework::App::get(), &app);
    EXPECT_EQ(m_context->shaderPath(), "data_iphone/shaders/");
    EXPECT_EQ(app.path("x.lua"), "data_iphone/x.lua");
    // These values are bare folder names. The data_iphone prefix is added by path(), which turns
    // "x.lua" into "data_iphone/x.lua", so a published value must not carry it already.
    const struct {
        const char* key;
        const char* value;
    } kPublished[] = {
        {"imagePath", "images"},
        {"fontPath", "fonts"},
        {"audioPath", "audio"},
        {"localizationPath", "localization"},
        {"levelPath", "levels"},
        {"scriptPath", "scripts"},
        {"commonScriptPath", "scripts_common"},
    };
    for (const auto& p : kPublished)
        EXPECT_EQ(host().getString(p.key), p.value) << p.key;
    EXPECT_FALSE(host().getString("g_iOSVersion").empty());
    // The type check tells a published false from an entry that is not there.
    EXPECT_TRUE(host().isBoolean("gameCenterSupported"));
    EXPECT_FALSE(host().getBoolean("gameCenterSupported"));
}

TEST_F(GameAppTest, TheDeviceModelFollowsTheContextSize) {
    writeGameLogic("");
    // 960x640 and 1136x640 give "iphone4", while 960x641 and 1024x768 fall back to "iphone".
    // Height 640 is therefore no lower bound: one extra row already changes the model.
    const struct {
        int width;
        int height;
        const char* model;
    } kCases[] = {
        {960, 640, "iphone4"}, {1136, 640, "iphone4"}, {480, 320, "iphone"},
        {1024, 768, "iphone"}, {960, 641, "iphone"},
    };
    for (const auto& c : kCases) {
        // The Ptr lives until the end of the loop body, so the context outlasts the application
        // that deleteApp() removes in the same pass.
        lang::Ptr<testsupport::RecordingContext> context =
            new testsupport::RecordingContext(c.width, c.height);
        start(context.ptr());
        EXPECT_EQ(host().getString("deviceModel"), c.model) << c.width << "x" << c.height;
        framework::App::deleteApp();
    }
}

TEST_F(GameAppTest, StartUpRunsTheScriptsInOrderWithTheResourceLibraryInPlace) {
    // The three files form a chain that proves the load order: starLimits.lua sets gold to 3,
    // achievements.lua copies starTable.gold into achieved, and the game logic notes achieved. The
    // "3" in "logic iphone 3" appears only if they ran in that order.
    gametest::packBundleFile(bundle(), "data_iphone/scripts/starLimits.lua", "gold = 3");
    gametest::packBundleFile(bundle(), "data_iphone/scripts/gamecenter/iphone/leaderboards.lua",
                             "main = 'board'");
    gametest::packBundleFile(bundle(), "data_iphone/scripts/gamecenter/iphone/achievements.lua",
                             "achieved = starTable.gold");
    // The script logs its progress in seen, and sets keyPressed.A so that the last note can tell
    // whether the key tables were reset in between. tostring is reached through _G because the
    // script's own globals are the entries of the host table.
    writeGameLogic("seen = {}\n"
                   "function note(text) seen[#seen + 1] = text end\n"
                   "note('logic ' .. deviceModel .. ' ' .. _G.tostring(achieved))\n"
                   "keyPressed.A = true\n"
                   "function updateValues() note('values') end\n"
                   "function onLoadLuaFileFail(text) note(text) end\n"
                   "function createStartUpAssets()\n"
                   "  note('assets ' .. _G.tostring(keyPressed.A) .. ' ' .. g_iOSVersion)\n"
                   "end\n");
    start();
    GameLua& game = host();
    EXPECT_EQ(game.getTable("leaderboards").getString("main"), "board");
    const lua::LuaTable seen = game.getTable("seen");
    std::vector<std::string> order;
    for (int i = 1; i <= seen.size(); ++i)
        order.push_back(seen.getString(i));
    // Saved files that are not there yet are announced once the game logic has run;
    // the purchase files load after the device model is published.
    const std::vector<std::string> expected = {
        "logic iphone 3",
        "values",
        "File Created:highscores.lua",
        "File Created:settings.lua",
        "File Created:bi_data.lua",
        "File Created:gamepurchases.lua",
        "File Created:grallopurchases.lua",
        "File Created:episodepurchases.lua",
    };
    // The extra entry is the note from createStartUpAssets(). It ends in the version text, so it
    // is compared by its beginning. "assets false" shows that the key set by the game logic was
    // released before the assets were created.
    ASSERT_EQ(order.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.end() - 1), expected);
    EXPECT_EQ(order.back().rfind("assets false ", 0), 0u) << order.back();
    EXPECT_TRUE(game.isTable("res"));
}

TEST_F(GameAppTest, EveryKeyNameStartsReleasedAfterTheGameLogicRan) {
    // One entry in each table gets a wrong value, and Z even gets a number, so a reset that
    // skipped a table or kept the old type would be noticed below.
    writeGameLogic("keyPressed.LBUTTON = true\nkeyHold.NONE = true\nkeyReleased.Z = 1\n");
    start();
    for (const char* table : {"keyPressed", "keyReleased", "keyHold"}) {
        const lua::LuaTable keys = host().getTable(table);
        // size() counts named entries too, so this equality leaves no room for extra keys beside
        // the KEY_COUNT names checked next.
        EXPECT_EQ(keys.size(), framework::App::KEY_COUNT) << table;
        for (int k = 0; k < framework::App::KEY_COUNT; ++k) {
            const char* name = framework::App::toString(framework::App::KeyType(k));
            EXPECT_TRUE(keys.isBoolean(name)) << table << "." << name;
            EXPECT_FALSE(keys.getBoolean(name)) << table << "." << name;
        }
    }
}

TEST_F(GameAppTest, AnOpenGLES2ContextPreloadsTheFive2DEffectsAndAnotherNone) {
    writeGameLogic("");
    start();
    std::vector<std::string> effects;
    for (const auto& call : m_context->callsNamed("createShader")) {
        effects.push_back(call.text);
        EXPECT_EQ(call.args, std::vector<double>{0.0});
    }
    EXPECT_EQ(effects, (std::vector<std::string>{"data_iphone/shaders/2d-sprite-alpha-masked",
                                                 "data_iphone/shaders/2d-sprite",
                                                 "data_iphone/shaders/2d-sprite-alpha",
                                                 "data_iphone/shaders/2d-vertexcolor-alpha",
                                                 "data_iphone/shaders/2d-vertexcolor"}));
    framework::App::deleteApp();

    // The platform type handed over here is what must turn the preload off: no createShader call
    // may reach this context.
    lang::Ptr<testsupport::RecordingContext> gles1 =
        new testsupport::RecordingContext(1024, 768, gr::Context::PLATFORM_GLES1);
    start(gles1.ptr());
    EXPECT_TRUE(gles1->callsNamed("createShader").empty());
}

TEST_F(GameAppTest, ACustomerStringIsLoggedAndSentOnce) {
    writeGameLogic("");
    start();
    EXPECT_TRUE(m_events.empty());
    framework::App::deleteApp();

    writeGameLogic("customerString = 'C-42'");
    // The customer string is logged during start-up, so the capture has to begin before start().
    testing::internal::CaptureStdout();
    start();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Customer string: C-42"), std::string::npos);
    // A fatal assertion, because the next lines index the vector and must not do so when it is
    // empty.
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].name, "Customer String");
    EXPECT_EQ(m_events[0].params, (std::map<std::string, std::string>{{"ID", "C-42"}}));
}

TEST_F(GameAppTest, TheScriptsAndTheApplicationsEventsTakeOneAnalyticsPath) {
    writeGameLogic(
        "customerString = 'C-7'\n"
        "function createStartUpAssets() logFlurryEventWithParam('assets', 'n', '2') end\n");
    start();
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[0].name, "Customer String");
    EXPECT_EQ(m_events[1].name, "assets");
    EXPECT_EQ(m_events[1].params, (std::map<std::string, std::string>{{"n", "2"}}));
    // The session end is expected in the file, so the application is shut down before the file is
    // read.
    framework::App::deleteApp();

    const std::string recorded =
        iotest::readFile(documents() + "/" + flurry::AnalyticsClient::kEventsFile);
    const size_t start = recorded.find("\"type\":\"sessionStart\"");
    const size_t customer = recorded.find("\"name\":\"Customer String\"");
    const size_t assets = recorded.find("\"name\":\"assets\"");
    const size_t end = recorded.find("\"type\":\"sessionEnd\"");
    // Checking this one position is enough. find() returns npos, the largest size_t, for a missing
    // marker, so if one of the other three were absent, its own "less than" comparison below would
    // fail.
    ASSERT_NE(end, std::string::npos) << recorded;
    EXPECT_LT(start, customer) << recorded;
    EXPECT_LT(customer, assets) << recorded;
    EXPECT_LT(assets, end) << recorded;
}

TEST_F(GameAppTest, SettingsSavedAtShutdownAreReadBackAtTheNextStart) {
    writeGameLogic("function createStartUpAssets()\n"
                   "  settings.launches = (settings.launches or 0) + 1\n"
                   "end\n");
    for (int launch = 1; launch <= 3; ++launch) {
        // The first launch finds no saved count and makes 0 + 1 = 1. Each later one adds 1 to what
        // the previous deleteApp() saved, giving 2 and then 3.
        start();
        EXPECT_EQ(host().getTable("settings").getNumber("launches"), float(launch));
        framework::App::deleteApp();
    }
    // A fresh Lua state reads the file, so the 3 comes from disk and not from tables the
    // application left in memory.
    lang::Ptr<lua::LuaState> lua = new lua::LuaState;
    EXPECT_EQ(gametest::readSavedTable(lua.ptr(), "settings.lua").getNumber("launches"), 3.f);
}

TEST_F(GameAppTest, AFailingStartUpPassesTheErrorOnAndLeavesNoApplication) {
    writeGameLogic("function createStartUpAssets() _G.error('no assets') end");
    EXPECT_THROW(start(), lua::LuaException);
    // A half-started application must not stay registered, or a later start() would meet it.
    EXPECT_FALSE(framework::App::initialized());
}

TEST_F(GameAppTest, WithoutTheGameLogicTheStartUpFailsAtTheStartUpAssets) {
    // The capture keeps the output of the failing start-up out of the test log; its text is
    // discarded.
    testing::internal::CaptureStdout();
    EXPECT_THROW(start(), lua::LuaException);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(framework::App::initialized());
}

} // namespace
