// The game in the application shell on the headless platform, with the game service's
// screens over it.
#include "framework/App.h"
#include "framework/iOS/AppController.h"
#include "host/GameApp.h"
#include "host/GameLua.h"
#include "io/detail/Roots.h"
#include "lang/Thread.h"
#include "lua/LuaException.h"
#include "platform/GameKit/GameKit.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/EventScript.h"
#include "platform/UIKit/HeadlessPlatform.h"
#include "tests/common/GameAppFixtures.h"
#include "tests/common/GameFixtures.h"
#include "tests/common/ShellRun.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Runs the whole game in the shell from a bundle in a temporary directory. The service and the
// root paths are global to the process, so the fixture resets the service on both sides of a test
// and sets the paths back at the end.
class GameCenterShellTest : public testing::Test {
protected:
    iotest::TempDir m_dir;

    GameCenterShellTest() {
        gamekit::Service::reset();
        gametest::copyShippedEffects(bundle());
    }
    ~GameCenterShellTest() override {
        gamekit::Service::reset();
        // The paths leave the temporary directory before m_dir is destroyed, which happens after
        // this body.
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }

    std::string bundle() const { return m_dir / "bundle"; }

    /// Runs the game through the event script; returns the script global trace.
    std::string play(const std::string& gameLogic, const std::string& events) {
        // The quiet callbacks come first in the packed script, so a function that gameLogic
        // defines under the same name replaces the quiet one.
        gametest::packBundleFile(bundle(), gametest::gameLogicFile(),
                                 gametest::quietCallbacks() + gameLogic);
        return gametest::playInShell(m_dir.path(), 1.f, events, &m_log);
    }
    std::string m_log;
};

// Each callback appends one letter to trace, so the order and the number of the calls can be
// compared as a single string.
const char* const kGameLogic = "trace = ''\n"
                               "function gameResumed() trace = trace .. 'R' end\n"
                               "function gamePaused() trace = trace .. 'P' end\n"
                               "function update(dt) trace = trace .. 'u' end\n"
                               "function hideLoadingLeaderboards() trace = trace .. 'H' end\n"
                               "function hideLoadingAchievements() trace = trace .. 'A' end\n";

// Read from the left, the trace is the resume at start, the first update, the loading sign hidden,
// the pause, the update of the frame that was already under way, then the resume by the key and
// three more updates.
TEST_F(GameCenterShellTest, TheLeaderboardScreenPausesTheGameUntilAKeyClosesIt) {
    const std::string trace =
        play(std::string(kGameLogic) + "function enableGameCenter() showLeaderboards() end\n",
             "frame 8\nkey down SPACE\nframe 10\n");
    // Signed in during the first frame, the screen opens in the second and stops the
    // frames until the key; then the game resumes.
    EXPECT_EQ(trace, "RuHPuRuuu") << m_log;
}

TEST_F(GameCenterShellTest, TheAchievementScreenPausesTheGameUntilATapClosesIt) {
    // The tap needs both the down and the up event of the same finger. The trace is that of the
    // leaderboard screen with A in place of H.
    const std::string trace =
        play(std::string(kGameLogic) + "function enableGameCenter() showAchievements() end\n",
             "frame 6\ntouch down 1 10 10\ntouch up 1 10 10\nframe 8\n");
    EXPECT_EQ(trace, "RuAPuRuuu") << m_log;
}

// Stands in for usleep and reports success at once, so that the game's waits take no time in a
// test.
int noSleep(useconds_t) {
    return 0;
}

/// The game started through its hooks while an application runs, so the service is
/// there at start-up.
class GameCenterStartTest : public gametest::GameAppFixture {
protected:
    class NoDelegate : public uikit::ApplicationDelegate {
    public:
        bool didFinishLaunchingWithOptions(uikit::Application&) override { return true; }
    };
    NoDelegate m_delegate;
    // Declared before m_application, which is built on it, so that the platform is destroyed after
    // the application.
    std::unique_ptr<uikit::HeadlessPlatform> m_platform;
    std::unique_ptr<uikit::Application> m_application;

    /// Runs an application on a device with the system version.
    void runApplication(const std::string& systemVersion) {
        // The old application goes first, since the assignment to m_platform below destroys the
        // platform it was built on.
        m_application.reset();
        uikit::DeviceDescription device;
        device.systemVersion = systemVersion;
        m_platform =
            std::make_unique<uikit::HeadlessPlatform>(device, uikit::Size{320, 480}, 1.f, -1);
        m_application = std::make_unique<uikit::Application>(*m_platform, m_delegate);
    }

    // The real sleep function is saved in the initializer list, before the body puts noSleep in
    // its place. The destructor restores it for the tests that follow.
    GameCenterStartTest() : m_savedSleep(lang::Thread::systemCalls().usleep) {
        gamekit::Service::reset();
        lang::Thread::systemCalls().usleep = noSleep;
        runApplication("6.1");
    }
    ~GameCenterStartTest() override {
        // The app is deleted while the application, the platform and the replaced sleep are still
        // there; the members are destroyed only after this body.
        framework::App::deleteApp();
        lang::Thread::systemCalls().usleep = m_savedSleep;
        gamekit::Service::reset();
    }

private:
    int (*m_savedSleep)(useconds_t);
};

TEST_F(GameCenterStartTest, AScriptErrorInACompletionTakesTheFramesCrashPath) {
    writeGameLogic("function enableGameCenter() _G.error('sign-in broke') end\n");
    GameApp& app = start();
    // Start-up itself succeeds, because enableGameCenter is not called until the sign-in result is
    // delivered in a frame.
    EXPECT_TRUE(host().getBoolean("gameCenterSupported"));
    testing::internal::CaptureStdout();
    std::string message;
    try {
        // This frame delivers the sign-in result, so the script's error passes out of update as a
        // LuaException.
        app.update(1.f / 60.f, m_context.ptr(), 3);
        ADD_FAILURE() << "the frame did not fail";
    } catch (const lua::LuaException& e) {
        message = e.getMessage().format();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_NE(message.find("sign-in broke"), std::string::npos) << message;
    // The error is reported once as an event and also reaches the caller, both with the same
    // message.
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].name, "Game crashed");
    EXPECT_EQ(m_events[0].params.at("exception"), message);
}

TEST_F(GameCenterStartTest, WithoutTheServiceTheGameSaysSoAndTriesNothing) {
    // The service is switched off before start, because the game looks for it while starting.
    gamekit::Service::setAvailable(false);
    writeGameLogic("");
    testing::internal::CaptureStdout();
    start();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("GameCenter support not available."), std::string::npos);
    EXPECT_FALSE(host().getBoolean("gameCenterSupported"));
    // With no completion pending, the game has not even asked to sign in.
    EXPECT_EQ(gamekit::Service::pendingCompletions(), 0);
}

TEST_F(GameCenterStartTest, OnASystemOlderThanFourPointOneTheServiceIsNotThere) {
    runApplication("4.0");
    writeGameLogic("");
    start();
    EXPECT_FALSE(host().getBoolean("gameCenterSupported"));
    EXPECT_EQ(gamekit::Service::pendingCompletions(), 0);
    // The first app is deleted before runApplication replaces the application under it.
    framework::App::deleteApp();

    runApplication("4.1");
    start();
    EXPECT_TRUE(host().getBoolean("gameCenterSupported"));
    // The sign-in request made at start is still pending, as no frame has run to deliver it.
    EXPECT_EQ(gamekit::Service::pendingCompletions(), 1);
}

} // namespace
