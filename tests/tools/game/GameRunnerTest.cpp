#include "GameRunner.h"

#include "host/GameApp.h"
#include "io/detail/Roots.h"
#include "lang/Exception.h"
#include "lang/Thread.h"
#include "lua/LuaState.h"
#include "tests/common/GameFixtures.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gamerunner::Options;

int ignoreSleep(useconds_t) {
    return 0;
}

/// Runs the game in this process on a bundle the test makes, with the crash pause
/// skipped and the analytics events kept.
class GameRunnerTest : public testing::Test {
protected:
    iotest::TempDir m_dir;
    std::vector<gametest::Event> m_events;
    std::string m_log;

    GameRunnerTest() : m_savedSleep(lang::Thread::systemCalls().usleep) {
        lang::Thread::systemCalls().usleep = ignoreSleep;
        GameApp::setAnalyticsObserver(
            [this](const std::string& name, const std::map<std::string, std::string>& params) {
                m_events.push_back({name, params});
            });
        gametest::copyShippedEffects(bundle());
    }
    ~GameRunnerTest() override {
        GameApp::setAnalyticsObserver(AnalyticsEvents());
        lang::Thread::systemCalls().usleep = m_savedSleep;
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }

    std::string bundle() const { return m_dir / "bundle"; }
    std::string appdata() const { return m_dir / "appdata"; }

    /// A game logic that keeps a trace of the script hooks, the device model and the
    /// screen in the saved settings.
    void writeTracingGame(const std::string& extra = "") {
        gametest::packBundleFile(
            bundle(), gametest::gameLogicFile(),
            gametest::quietCallbacks() +
                "function createStartUpAssets()\n"
                "  setPhysicsEnabled(true)\n"
                "  settings.trace = ''\n"
                "  settings.launches = (settings.launches or 0) + 1\n"
                "  settings.model = deviceModel\n"
                "  settings.size = screenWidth .. 'x' .. screenHeight\n"
                "end\n"
                "local function mark(s) settings.trace = settings.trace .. s end\n"
                "function gameResumed() mark('G') end\n"
                "function gamePaused() mark('P') end\n"
                "function applyForcesAtPhysicsStep() mark('A') end\n"
                "function removeBlocks() mark('R') end\n"
                "function clearLuaForceFunctions() mark('C') end\n"
                "function update(dt) mark('U') end\n" +
                extra);
    }

    int run(Options options) {
        options.bundle = bundle();
        options.appdata = appdata();
        testing::internal::CaptureStdout();
        const int code = gamerunner::run(options);
        m_log = testing::internal::GetCapturedStdout();
        return code;
    }

    lua::LuaTable settings() { return gametest::readSavedTable(m_lua.ptr(), "settings.lua"); }

    /// The saved settings as the game reads them, from this test's app-data folder.
    lua::LuaTable savedSettings() {
        const std::string saved = io::detail::appdataPath();
        io::detail::setAppdataPath(appdata());
        lua::LuaTable table = settings();
        io::detail::setAppdataPath(saved);
        return table;
    }

private:
    int (*m_savedSleep)(useconds_t);
    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
};

TEST_F(GameRunnerTest, TheScriptHooksRunAroundEachFixedStepOfEveryFrame) {
    writeTracingGame();
    const struct {
        double frameTime;
        int frames;
        const char* trace;
    } kCases[] = {
        {0.05, 1, "GARCUP"},
        {0.1, 1, "GARARCUP"},
        // The driver clamps a long frame to 0.1 s.
        {5.0, 1, "GARARCUP"},
        {0.02, 2, "GCUARCUP"},
        {0.0, 2, "GCUCUP"},
    };
    for (const auto& c : kCases) {
        std::filesystem::remove_all(appdata());
        Options options;
        options.frameTime = c.frameTime;
        options.frames = c.frames;
        ASSERT_EQ(run(options), 0) << m_log;
        EXPECT_EQ(savedSettings().getString("trace"), c.trace) << c.frameTime;
    }
}

TEST_F(GameRunnerTest, TheDeviceModelFollowsTheContextSize) {
    writeTracingGame();
    const struct {
        int width;
        int height;
        const char* model;
    } kCases[] = {{960, 640, "iphone4"}, {1024, 768, "iphone"}};
    for (const auto& c : kCases) {
        Options options;
        options.width = c.width;
        options.height = c.height;
        options.frames = 1;
        ASSERT_EQ(run(options), 0) << m_log;
        const lua::LuaTable saved = savedSettings();
        EXPECT_EQ(saved.getString("model"), c.model);
        EXPECT_EQ(saved.getString("size"),
                  std::to_string(c.width) + "x" + std::to_string(c.height));
    }
}

TEST_F(GameRunnerTest, SettingsSavedAtShutdownAreReadAtTheNextStart) {
    writeTracingGame();
    Options options;
    options.frames = 2;
    ASSERT_EQ(run(options), 0) << m_log;
    ASSERT_EQ(run(options), 0) << m_log;
    EXPECT_EQ(savedSettings().getNumber("launches"), 2.f);
}

TEST_F(GameRunnerTest, AnErrorInTheScriptsUpdateIsOneCrashEventAndAFailedRun) {
    writeTracingGame("function update() _G.error('the update broke') end\n");
    Options options;
    options.frames = 5;
    EXPECT_EQ(run(options), 1);
    EXPECT_NE(m_log.find("Exception from game: "), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("the update broke"), std::string::npos) << m_log;
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].name, "Game crashed");
    EXPECT_NE(m_events[0].params.at("exception").find("the update broke"), std::string::npos);
    EXPECT_FALSE(framework::App::initialized());
}

TEST_F(GameRunnerTest, ABundleWithoutGameLogicFailsTheStartUp) {
    Options options;
    EXPECT_EQ(run(options), 1);
    EXPECT_NE(m_log.find("Exception from game: "), std::string::npos) << m_log;
    EXPECT_FALSE(framework::App::initialized());
}

TEST_F(GameRunnerTest, TheLastFrameIsCapturedAsAPNGOfTheContextSize) {
    writeTracingGame();
    Options options;
    options.frames = 3;
    options.width = 960;
    options.height = 640;
    options.capture = m_dir / "frame.png";
    ASSERT_EQ(run(options), 0) << m_log;
    const std::string png = iotest::readFile(options.capture);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto be32 = [&](std::size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 960u);
    EXPECT_EQ(be32(20), 640u);
}

TEST(GameRunnerOptions, AreReadFromTheCommandLine) {
    const Options options =
        gamerunner::parseOptions({"--bundle", "b", "--appdata", "a", "--frames", "7", "--size",
                                  "960x640", "--capture", "out.png"});
    EXPECT_EQ(options.bundle, "b");
    EXPECT_EQ(options.appdata, "a");
    EXPECT_EQ(options.frames, 7);
    EXPECT_EQ(options.width, 960);
    EXPECT_EQ(options.height, 640);
    EXPECT_EQ(options.capture, "out.png");

    const Options defaults = gamerunner::parseOptions({});
    EXPECT_EQ(defaults.width, 1024);
    EXPECT_EQ(defaults.height, 768);
    EXPECT_TRUE(defaults.capture.empty());
}

TEST(GameRunnerOptions, BadOptionsAreRefusedByName) {
    const struct {
        std::vector<std::string> args;
        const char* named;
    } kCases[] = {
        {{"--speed", "2"}, "--speed"},   {{"--frames"}, "--frames"},
        {{"--frames", "0"}, "--frames"}, {{"--frames", "ten"}, "--frames"},
        {{"--size", "960"}, "--size"},   {{"--size", "960x"}, "--size"},
        {{"--size", "x640"}, "--size"},  {{"--size", "-960x640"}, "--size"},
    };
    for (const auto& c : kCases) {
        try {
            gamerunner::parseOptions(c.args);
            ADD_FAILURE() << c.named << " was accepted";
        } catch (const lang::Exception& e) {
            EXPECT_NE(e.getMessage().format().find(c.named), std::string::npos)
                << e.getMessage().format();
        }
    }
}

} // namespace
