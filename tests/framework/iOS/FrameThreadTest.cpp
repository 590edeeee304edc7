// Systems without a display link drive the frames from a thread that hands each update
// to the main thread.
#include "framework/iOS/AppController.h"
#include "framework/iOS/IOSOSInterface.h"
#include "tests/framework/iOS/ShellFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using shelltest::ShellOptions;

namespace {

class FrameThreadTest : public shelltest::ShellFixture {
protected:
    // A system version of 3.1 puts the controller on its frame thread instead of a display link.
    void launchOldSystem() {
        ShellOptions options;
        options.systemVersion = "3.1";
        // A refresh can pass without a frame, because the thread sets the pace, so the supply must
        // be far larger than the frame count a test waits for.
        options.refreshes = 1 << 30;
        launch(options);
    }

    /// Refreshes until the game has run count frames in all.
    void refreshUntil(std::size_t count) {
        // Frames are counted, not refreshes, and the deadline of 20 seconds turns a driver that
        // never delivers into a failure instead of a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (app().frameTimes.size() < count && std::chrono::steady_clock::now() < end) {
            ASSERT_TRUE(refresh());
            std::this_thread::yield();
        }
        ASSERT_GE(app().frameTimes.size(), count);
    }
};

TEST_F(FrameThreadTest, UpdatesArriveOnTheMainThreadFromTheFrameThread) {
    launchOldSystem();
    EXPECT_FALSE(m_controller->usesDisplayLink());
    EXPECT_TRUE(m_controller->running());
    EXPECT_EQ(m_controller->displayLink(), nullptr);
    const std::thread::id main = std::this_thread::get_id();
    int offMain = 0;
    app().onUpdate = [&](gr::Context*) {
        if (std::this_thread::get_id() != main)
            ++offMain;
    };
    refreshUntil(3);
    EXPECT_EQ(offMain, 0);
}

TEST_F(FrameThreadTest, StoppingEndsTheThreadAndLaterCallsRunNoFrame) {
    launchOldSystem();
    refreshUntil(1);
    m_controller->os()->stopUpdate();
    EXPECT_FALSE(m_controller->running());
    // The count is taken after the stop, so it includes any frame that ran before it. Neither the
    // refreshes nor the direct update call below may raise it.
    const std::size_t frames = app().frameTimes.size();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(refresh());
    m_controller->update(); // a call that was on its way
    EXPECT_EQ(app().frameTimes.size(), frames);
    m_controller->os()->startUpdate();
    EXPECT_TRUE(m_controller->running());
    refreshUntil(frames + 1);
}

TEST_F(FrameThreadTest, TheGameMayStopTheDriverFromInsideAFrame) {
    launchOldSystem();
    app().onUpdate = [&](gr::Context*) { m_controller->os()->stopUpdate(); };
    refreshUntil(1);
    EXPECT_FALSE(m_controller->running());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(refresh());
    // The time is recorded before onUpdate stops the driver, so the stopping frame itself counts
    // and nothing follows it.
    EXPECT_EQ(app().frameTimes.size(), 1u);
}

} // namespace
