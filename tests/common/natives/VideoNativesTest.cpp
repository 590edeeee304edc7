/*
 * Plays movies from a script and checks when the game's updates are stopped and started again. The
 * fixture replaces the media clock with its own counter, and each refresh moves that counter and
 * then pumps the application once, so the movie's length passes without waiting.
 */
#include "host/GameLua.h"
#include "platform/QuartzCore/MediaClock.h"
#include "platform/QuartzCore/RunLoop.h"
#include "tests/common/WorldFixtures.h"
#include "tests/support/PumpedApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

class VideoNativesTest : public worldtest::HostFixture {
protected:
    VideoNativesTest() {
        const char* movies = std::getenv("TEST_MOVIE_DIR");
        // A constructor cannot use the ASSERT macros, so a missing variable is reported here and
        // the copy below is skipped.
        EXPECT_NE(movies, nullptr);
        // Where the application's data path puts the script's file name.
        const std::filesystem::path target = bundle() + "/" + m_app.path("intro.mp4");
        std::filesystem::create_directories(target.parent_path());
        if (movies)
            std::filesystem::copy_file(std::string(movies) + "/red.mp4", target);
        quartzcore::MediaClock::setSource([this] { return m_clock; });
    }
    // The source captures this fixture, so it has to be removed before the fixture is gone.
    ~VideoNativesTest() override { quartzcore::MediaClock::setSource(nullptr); }

    void refresh(int64_t stepMicros) {
        m_clock += stepMicros;
        m_pump.refresh();
    }

    int64_t m_clock = 5000000000;
    testsupport::PumpedApplication m_pump;
};

TEST_F(VideoNativesTest, TheGameStopsForTheMoviesLengthAndStartsAgainAfter) {
    run("playVideo('intro.mp4')");
    EXPECT_EQ(m_os.calls, Calls{"stopUpdate"}) << "the end comes after the native returned";
    for (int i = 0; i < 19; ++i)
        refresh(50000);
    EXPECT_EQ(m_os.calls, Calls{"stopUpdate"}) << "0.95 s of the 1 s movie";
    refresh(50000);
    // Time has run out with the twentieth refresh; one more without any advance lets the end be
    // delivered.
    refresh(0);
    EXPECT_EQ(m_os.calls, (Calls{"stopUpdate", "startUpdate"}));
}

TEST_F(VideoNativesTest, AMissingFileEndsAtTheNextRefresh) {
    run("playVideo('missing.mp4')");
    EXPECT_EQ(m_os.calls, Calls{"stopUpdate"});
    refresh(0);
    EXPECT_EQ(m_os.calls, (Calls{"stopUpdate", "startUpdate"}));
}

// Unlike a missing file, a refused path never stops the updates, so no start may follow either.
TEST_F(VideoNativesTest, AFileThePlayerRefusesLeavesTheGameRunning) {
    run("playVideo('../../outside.mp4')");
    refresh(2000000);
    EXPECT_TRUE(m_os.calls.empty());
}

} // namespace
