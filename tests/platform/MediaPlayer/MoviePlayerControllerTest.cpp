/*
 * Plays movies with MoviePlayerController on a headless application and records the notifications
 * it sends. The Playback helper covers the full path: scripted events and a fixed frame time drive
 * the refreshes, and the player ends by clock, tap or key. Tests of failing files need no
 * application and pump RunLoop::main() themselves. In both cases a notification is queued and told
 * from a later pump, never from inside present(), so a test has to pump before it looks at told.
 */
#include "platform/MediaPlayer/MoviePlayerController.h"
#include "platform/QuartzCore/RunLoop.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/HeadlessPlatform.h"
#include "platform/UIKit/PlatformModule.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using mediaplayer::MoviePlayerController;

std::string movie(const char* name) {
    const char* dir = std::getenv("TEST_MOVIE_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

/// A screen that counts the movie frames it is shown.
class ImagePlatform : public uikit::HeadlessPlatform {
public:
    ImagePlatform(bool showsImages, int refreshes)
        : uikit::HeadlessPlatform(uikit::DeviceDescription(), uikit::Size{480.f, 320.f}, 1.f,
                                  refreshes),
          m_showsImages(showsImages) {}
    bool showsImages() const override { return m_showsImages; }
    void presentImage(const std::vector<unsigned char>& rgba, int width, int height) override {
        ++images;
        // Joins the size and the byte count, so one comparison covers both: 64x48 at four bytes a
        // pixel is "64x48 12288".
        lastSize = std::to_string(width) + "x" + std::to_string(height) + " " +
                   std::to_string(rgba.size());
    }
    int images = 0;
    std::string lastSize;

private:
    bool m_showsImages;
};

class Delegate : public uikit::ApplicationDelegate {
    bool didFinishLaunchingWithOptions(uikit::Application&) override { return true; }
};

/// An application on a platform of 1/60 s refreshes playing the red movie.
struct Playback {
    // The order of these members matters: application takes references to platform and delegate,
    // so they are built before it and destroyed after it.
    ImagePlatform platform;
    Delegate delegate;
    uikit::Application application{platform, delegate};
    lang::Ptr<MoviePlayerController> player = new MoviePlayerController(movie("red.mp4"));
    std::vector<MoviePlayerController::Notification> told;

    explicit Playback(bool showsImages, const char* events = nullptr) : platform(showsImages, 200) {
        // 1000000 / 60 is 16666 in whole microseconds: sixty steps make 999960, just short of the
        // movie's second, and 61 make 1016626. The 200 refreshes span over three seconds, so a
        // player that tells nothing runs them out.
        platform.useFixedFrameTime(1000000 / 60);
        if (events)
            platform.setEventScript(uikit::EventScript::parse(events, "input"));
        // Set before present(), so that no notification can be missed.
        player->setObserver([this](MoviePlayerController::Notification n) { told.push_back(n); });
        player->present(&application);
    }
    // The observer holds this object's address; a dismissed player tells nothing, so it cannot
    // call back into a Playback that is gone.
    ~Playback() { player->dismiss(); }

    /// Runs refreshes until the player has told something or the refreshes run out;
    /// returns the refresh that told it, or -1.
    int playUntilTold() {
        // Refreshes count from 0, and told is looked at after each has run, so the number returned
        // is that of the refresh that did the telling.
        for (int refresh = 0; application.runRefresh(); ++refresh)
            if (!told.empty())
                return refresh;
        return -1;
    }
};

class MoviePlayerControllerTest : public testing::Test {
protected:
    // The player calls back into this fixture, which outlives the players that are local to a test
    // body.
    void observe(MoviePlayerController& player) {
        player.setObserver([this](MoviePlayerController::Notification n) { told.push_back(n); });
    }

    std::vector<MoviePlayerController::Notification> told;
};

TEST_F(MoviePlayerControllerTest, HeadlessTheMovieEndsAfterItsLengthOnTheShellsClock) {
    Playback playback(false);
    EXPECT_EQ(playback.player->durationMicros(), 1000000);
    EXPECT_TRUE(playback.told.empty()) << "never inside present";
    // Refreshes of 16666 us pass one second at refresh 60, whose display link sees it;
    // the end is told from the pump of the next.
    EXPECT_EQ(playback.playUntilTold(), 61);
    EXPECT_EQ(playback.told, std::vector<MoviePlayerController::Notification>{
                                 MoviePlayerController::PLAYBACK_DID_FINISH});
    // No image was presented, so the end came from the clock and not from running out of shown
    // frames.
    EXPECT_EQ(playback.platform.images, 0);
}

TEST_F(MoviePlayerControllerTest, WithAWindowItsFramesAreShown) {
    Playback playback(true);
    playback.playUntilTold();
    // The movie has ten frames, so 50 or more images mean that a frame is presented again over
    // several refreshes.
    EXPECT_GE(playback.platform.images, 50);
    EXPECT_EQ(playback.platform.lastSize, "64x48 12288");
}

TEST_F(MoviePlayerControllerTest, ATapOrAKeyTakesItOutOfFullScreen) {
    // The finger goes down before refresh 3 and lifts at it. Being told at 3 and no sooner shows
    // that the release counts, not the touch down; a key counts when pressed.
    for (const char* input :
         {"touch down 1 10 10\nframe 3\ntouch up 1 10 10\n", "frame 3\nkey down A\n"}) {
        Playback playback(false, input);
        // Told from the pump of the refresh whose events held the tap or key.
        EXPECT_EQ(playback.playUntilTold(), 3) << input;
        EXPECT_EQ(playback.told,
                  std::vector<MoviePlayerController::Notification>{
                      MoviePlayerController::DID_EXIT_FULLSCREEN})
            << input;
    }
}

TEST_F(MoviePlayerControllerTest, AFileThatCannotBePlayedFinishesAtOnce) {
    lang::Ptr<MoviePlayerController> player = new MoviePlayerController(movie("missing.mp4"));
    observe(*player);
    testing::internal::CaptureStdout();
    // The file fails to open before an application is needed, so none is given. The failure goes
    // to the log, and the observer just hears that playback finished.
    player->present(nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Cannot play the movie"), std::string::npos) << log;
    EXPECT_TRUE(told.empty());
    // The notification waits in the main run loop until this call.
    quartzcore::RunLoop::main().runPerforms();
    EXPECT_EQ(told, std::vector<MoviePlayerController::Notification>{
                        MoviePlayerController::PLAYBACK_DID_FINISH});
}

TEST_F(MoviePlayerControllerTest, WithoutTheCodecsModuleAMovieFinishesAtOnceAndSaysWhy) {
    iotest::TempDir dir;
    uikit::PlatformModule::setFolderForTesting(dir.path());
    lang::Ptr<MoviePlayerController> player = new MoviePlayerController(movie("red.mp4"));
    observe(*player);
    testing::internal::CaptureStdout();
    player->present(nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    // Put back before the checks, so that later tests find the module again whatever the outcome
    // here.
    uikit::PlatformModule::setFolderForTesting("");
    EXPECT_NE(log.find("Movies are not available"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot play the movie " + movie("red.mp4") + ": movies are not available"),
              std::string::npos)
        << log;
    // A movie that could not be opened has a length of zero rather than an error.
    EXPECT_EQ(player->durationMicros(), 0);
    quartzcore::RunLoop::main().runPerforms();
    EXPECT_EQ(told, std::vector<MoviePlayerController::Notification>{
                        MoviePlayerController::PLAYBACK_DID_FINISH});
}

TEST_F(MoviePlayerControllerTest, ADismissedPlayerTellsNothing) {
    lang::Ptr<MoviePlayerController> player = new MoviePlayerController(movie("missing.mp4"));
    observe(*player);
    player->present(nullptr);
    // present() has already queued the finish for the missing file; dismiss() must take it back,
    // or the pump below would tell it.
    player->dismiss();
    quartzcore::RunLoop::main().runPerforms();
    EXPECT_TRUE(told.empty());
}

} // namespace
