/*
 * Plays scripted touches and keys through the launched shell and compares the calls that reach the
 * game, refresh by refresh. A finger that goes down while no pointer is held becomes the pointer
 * and drives the mouse position and the left button; other fingers are only reported as touches.
 * The tests follow that role through a second finger, a cancel, cleared keys and a stop of the
 * driver. The calls come from the recording application, whose list is emptied at each reading, so
 * every reading covers just the time since the last one.
 */
#include "framework/iOS/MyEAGLViewController.h"

#include "framework/iOS/AppController.h"
#include "tests/framework/iOS/ShellFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using shelltest::ShellOptions;

namespace {

using Calls = std::vector<std::string>;

/// Touches and keys from an event script, on a phone screen at scale 2.
class TouchInputTest : public shelltest::ShellFixture {
protected:
    /// Launches with the script and returns the calls of each refresh it runs.
    std::vector<Calls> play(const std::string& events) {
        ShellOptions options;
        options.events = events;
        // With a negative count the refreshes end with the script, which is what ends the loop
        // below.
        options.refreshes = -1;
        launch(options);
        // Drops the calls made during launch, so that the first entry holds only what the first
        // refresh caused.
        app().take();
        std::vector<Calls> frames;
        while (refresh()) {
            Calls calls;
            for (const std::string& call : app().take()) {
                // Finding the word at position 0 is a prefix test. Updates come with the frames
                // and would hide the input calls.
                if (call.rfind("update", 0) != 0)
                    calls.push_back(call);
            }
            // A refresh without input still adds an empty list, so an index into the result is the
            // number of the refresh.
            frames.push_back(calls);
        }
        return frames;
    }
};

TEST_F(TouchInputTest, ATouchIsScaledToPixelsAndPlaysThePointer) {
    const auto frames = play("touch down 1 10.75 20.5\nframe 1\ntouch move 1 11 21\n"
                             "frame 2\ntouch up 1 12.9 22.1\n");
    ASSERT_EQ(frames.size(), 3u);
    // Scaling comes before the fraction is cut: 10.75 * 2 = 21.5 gives 21, where cutting first
    // would give 20.
    EXPECT_EQ(frames[0], (Calls{"touchBegan 21 41", "mouseMove 21 41", "keyDown LBUTTON"}));
    EXPECT_EQ(frames[1], (Calls{"touchMoved 22 42", "mouseMove 22 42"}));
    // 12.9 * 2 = 25.8 gives 25 and 22.1 * 2 = 44.2 gives 44, so the end of a touch is cut the same
    // way and not rounded.
    EXPECT_EQ(frames[2], (Calls{"touchEnded 25 44", "mouseMove 25 44", "keyUp LBUTTON"}));
    EXPECT_FALSE(app().isKeyDown(framework::App::LBUTTON));
    EXPECT_TRUE(app().touches().empty());
}

TEST_F(TouchInputTest, ASecondFingerIsReportedButNeverTakesOverThePointer) {
    const auto frames = play("touch down 1 10 10\ntouch down 2 50 50\n"
                             "frame 1\ntouch move 2 60 60\n"
                             "frame 2\ntouch up 1 10 10\n"
                             "frame 3\ntouch move 2 70 70\n"
                             "frame 4\ntouch down 3 5 5\n");
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0], (Calls{"touchBegan 20 20", "mouseMove 20 20", "keyDown LBUTTON",
                                "touchBegan 100 100"}));
    EXPECT_EQ(frames[1], (Calls{"touchMoved 120 120"}));
    EXPECT_EQ(frames[2], (Calls{"touchEnded 20 20", "mouseMove 20 20", "keyUp LBUTTON"}));
    // Finger 2 is still down after the pointer was lifted, yet it does not inherit the role.
    EXPECT_EQ(frames[3], (Calls{"touchMoved 140 140"}));
    // The role was free, so the next finger to go down takes it, although finger 2 is older.
    EXPECT_EQ(frames[4], (Calls{"touchBegan 10 10", "mouseMove 10 10", "keyDown LBUTTON"}));
    // Fingers 2 and 3 are still down.
    EXPECT_EQ(app().touches().size(), 2u);
}

TEST_F(TouchInputTest, ACancelledPointerIsEndedAndReleasesTheButton) {
    const auto frames = play("touch down 1 10 10\nframe 1\ntouch cancel 1 11 11\n");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], (Calls{"touchEnded 22 22", "mouseMove 22 22", "keyUp LBUTTON"}));
}

TEST_F(TouchInputTest, MovingThePointerAfterTheKeysWereClearedPressesTheButtonAgain) {
    ShellOptions options;
    options.events = "touch down 1 10 10\nframe 1\ntouch move 1 12 12\n";
    options.refreshes = -1;
    launch(options);
    ASSERT_TRUE(refresh());
    app().activate(false); // clears the key states, not the pointer
    // Also forgets the "activate false" line that the direct call just recorded.
    app().take();
    ASSERT_TRUE(refresh());
    // The pointer survived the clearing, so its move finds the button up and presses it after the
    // mouse has moved. The list is read unfiltered here, which is why the update with its flags
    // shows.
    EXPECT_EQ(app().take(),
              (Calls{"touchMoved 24 24", "mouseMove 24 24", "keyDown LBUTTON", "update 3"}));
}

TEST_F(TouchInputTest, AfterTheDriverStopsTheOldPointerIsOnlyReported) {
    const auto frames = play("touch down 1 10 10\n"
                             "frame 1\nactive no\nactive yes\n"
                             "frame 2\ntouch move 1 20 20\ntouch down 2 30 30\n"
                             "frame 3\ntouch up 1 20 20\n");
    ASSERT_EQ(frames.size(), 4u);
    // The stop and the start cleared the keys and the touch list.
    EXPECT_EQ(frames[1], (Calls{"activate false", "activateAudio false", "activate true",
                                "activateAudio true"}));
    // Finger 1 lost the role with the stop, so its move gives no mouse call and finger 2 can
    // become the pointer.
    EXPECT_EQ(frames[2], (Calls{"touchMoved 40 40", "touchBegan 60 60", "mouseMove 60 60",
                                "keyDown LBUTTON"}));
    // Lifting finger 1 must not release the button, which finger 2 now holds.
    EXPECT_EQ(frames[3], (Calls{"touchEnded 40 40"}));
    EXPECT_TRUE(app().isKeyDown(framework::App::LBUTTON));
}

TEST_F(TouchInputTest, KeysArriveByTheirTableNames) {
    const auto frames = play("key down SPACE\nkey down NOSUCHKEY\nframe 1\nkey up SPACE\n"
                             "key down 7\nkey down KEY_BACK\n");
    ASSERT_EQ(frames.size(), 2u);
    // The unknown name is dropped without a call and without ending the script.
    EXPECT_EQ(frames[0], (Calls{"keyDown SPACE"}));
    EXPECT_EQ(frames[1], (Calls{"keyUp SPACE", "keyDown 7", "keyDown KEY_BACK"}));
    EXPECT_FALSE(app().isKeyDown(framework::App::SPACE));
    EXPECT_TRUE(app().isKeyDown(framework::App::KEY_7));
    EXPECT_TRUE(app().isKeyDown(framework::App::KEY_BACK));
}

TEST_F(TouchInputTest, WithoutScaledCoordinatesPointsArePixels) {
    ShellOptions options;
    options.systemVersion = "3.2";
    options.events = "touch down 1 10.75 20.5\n";
    options.refreshes = -1;
    launch(options);
    app().take();
    ASSERT_TRUE(refresh());
    // Without the scale of 2, 10.75 and 20.5 are just cut to 10 and 20. Only the first call is
    // compared.
    EXPECT_EQ(app().take().front(), "touchBegan 10 20");
}

} // namespace
