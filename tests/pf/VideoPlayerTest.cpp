/*
 * Checks full-screen playback: when the observer is told of the end, which paths are refused, and
 * what happens to the status bar. The media clock reads a fixture member, so a test moves time by
 * refreshing the pumped application with a step in microseconds instead of waiting. Playback and
 * its end advance through those refreshes.
 */
#include "pf/VideoPlayer.h"
#include "pf/VideoPlayerImpl.h"
#include "pf/VideoPlayerObserver.h"
#include "platform/QuartzCore/MediaClock.h"
#include "platform/QuartzCore/RunLoop.h"
#include "tests/io/std/RootFixture.h"
#include "tests/support/PumpedApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Observer final : pf::VideoPlayerObserver {
    int ended = 0;
    void videoPlayEnded() override { ++ended; }
};

class VideoPlayerTest : public iotest::RootFixture {
protected:
    // The movie comes from a directory named by the environment and is copied into the fixture's
    // bundle under the name the tests play.
    VideoPlayerTest() {
        const char* movies = std::getenv("TEST_MOVIE_DIR");
        EXPECT_NE(movies, nullptr);
        if (movies)
            std::filesystem::copy_file(std::string(movies) + "/red.mp4", bundle() + "/intro.mp4");
        quartzcore::MediaClock::setSource([this] { return m_clock; });
    }
    // The clock source captures this fixture, so it must not stay installed. The orientation
    // source is cleared here too, which spares the one test that sets it from cleaning up.
    ~VideoPlayerTest() override {
        quartzcore::MediaClock::setSource(nullptr);
        pf::VideoPlayerImpl::setOrientationSource(nullptr);
    }

    /// One refresh of the pump with the clock moved on by the step.
    void refresh(int64_t stepMicros) {
        m_clock += stepMicros;
        m_app.refresh();
    }

    int64_t m_clock = 1000000000;
    testsupport::PumpedApplication m_app;
    Observer m_observer;
};

TEST_F(VideoPlayerTest, TheEndIsToldOnceAfterTheMoviesLength) {
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    EXPECT_TRUE(player->playFullscreen("intro.mp4", &m_observer));
    EXPECT_EQ(m_observer.ended, 0);
    for (int i = 0; i < 9; ++i)
        refresh(100000);
    EXPECT_EQ(m_observer.ended, 0) << "0.9 s of a 1 s movie";
    // Nine steps of 100000 made 0.9 seconds, and this one reaches the full second. The zero step
    // gives the pump another refresh without moving time.
    refresh(100000);
    refresh(0);
    EXPECT_EQ(m_observer.ended, 1);
    for (int i = 0; i < 5; ++i)
        refresh(100000);
    EXPECT_EQ(m_observer.ended, 1);
}

TEST_F(VideoPlayerTest, ATapAndTheEndTogetherTellTheEndOnce) {
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    player->playFullscreen("intro.mp4", &m_observer);
    // Leaves 10 ms of the one-second movie. The tap and the 20 ms step then bring both reasons to
    // end into the same refresh.
    refresh(990000);
    uikit::Event tap;
    tap.type = uikit::Event::TOUCH_ENDED;
    m_app.application().dispatch(tap);
    refresh(20000); // the movie's end too
    refresh(0);
    EXPECT_EQ(m_observer.ended, 1);
}

TEST_F(VideoPlayerTest, WithoutAnObserverThePlaybackStillEnds) {
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    EXPECT_TRUE(player->playFullscreen("intro.mp4", nullptr));
    refresh(1000000);
    refresh(0);
    // A second playback afterwards starts and ends as usual.
    EXPECT_TRUE(player->playFullscreen("missing.mp4", &m_observer));
    // A missing file still counts as started, and its end is told on a refresh, not inside
    // playFullscreen.
    refresh(0);
    EXPECT_EQ(m_observer.ended, 1);
}

TEST_F(VideoPlayerTest, APathLeavingTheBundleIsRefused) {
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    EXPECT_FALSE(player->playFullscreen("../outside.mp4", &m_observer));
    // Twice the movie's length passes, to show that a refused path does not report an end later
    // either.
    refresh(2000000);
    EXPECT_EQ(m_observer.ended, 0);
}

TEST_F(VideoPlayerTest, TheStatusBarTakesTheContextsOrientationBack) {
    const int kStatusBar[] = {1, 3, 2, 4};
    for (int context = 0; context < 4; ++context)
        EXPECT_EQ(pf::VideoPlayerImpl::statusBarOrientation(context), kStatusBar[context]);
    // Context orientation 3 stands for status bar orientation 4 in the table above. The bar keeps
    // its 1 after the start and takes the 4 only once the end has been handled.
    pf::VideoPlayerImpl::setOrientationSource([] { return 3; });
    m_app.application().setStatusBarOrientation(1);
    lang::Ptr<pf::VideoPlayer> player = new pf::VideoPlayer;
    player->playFullscreen("missing.mp4", &m_observer);
    EXPECT_EQ(m_app.application().statusBarOrientation(), 1);
    refresh(0);
    EXPECT_EQ(m_observer.ended, 1);
    EXPECT_EQ(m_app.application().statusBarOrientation(), 4);
}

} // namespace
