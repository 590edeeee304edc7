/*
 * Runs a uikit::Application on a HeadlessPlatform fed by an event script and checks what reaches
 * the controller, the delegate and the alerts. The script's events are handled as runRefresh is
 * called, and a Recorder, which is delegate and root controller at once, turns the calls it gets
 * into short texts that are compared in order. The fixture's start has to come before any refresh:
 * it builds the platform and the application, launches, shows the window and then forgets the
 * calls made so far.
 */
#include "platform/UIKit/Application.h"

#include "platform/UIKit/AlertView.h"
#include "platform/UIKit/HeadlessPlatform.h"
#include "platform/UIKit/Screen.h"
#include "platform/UIKit/View.h"
#include "platform/UIKit/ViewController.h"
#include "platform/UIKit/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

/// Records what reaches the view and the delegate.
class Recorder : public uikit::ApplicationDelegate, public uikit::ViewController {
public:
    explicit Recorder(uikit::View* view) : uikit::ViewController(view) {}
    Calls calls;
    // The delegate's answer for the window. A test can narrow it while the controller's own answer
    // stays at 30, so a refused orientation is then the delegate's doing.
    int mask = 30;

    bool didFinishLaunchingWithOptions(uikit::Application&) override {
        calls.push_back("launch");
        return true;
    }
    void didBecomeActive(uikit::Application&) override { calls.push_back("active"); }
    void willResignActive(uikit::Application&) override { calls.push_back("inactive"); }
    void willTerminate(uikit::Application&) override { calls.push_back("terminate"); }
    void screenSizeChanged(uikit::Application&) override { calls.push_back("screen"); }
    int supportedInterfaceOrientationsForWindow(uikit::Application&, uikit::Window*) override {
        return mask;
    }
    int supportedInterfaceOrientations() const override { return 30; }
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }

    void touchesBegan(const uikit::TouchSet& t) override { record("began", t); }
    void touchesMoved(const uikit::TouchSet& t) override { record("moved", t); }
    void touchesEnded(const uikit::TouchSet& t) override { record("ended", t); }
    void touchesCancelled(const uikit::TouchSet& t) override { record("cancelled", t); }
    void pressesBegan(const std::string& key) override { calls.push_back("down " + key); }
    void pressesEnded(const std::string& key) override { calls.push_back("up " + key); }

    // The touches in the order they were reported, kept only to compare addresses. An index here
    // matches one in calls only while nothing but touches has been recorded, since keys and
    // activation add to calls alone.
    std::vector<const uikit::Touch*> seen;

private:
    // Adds one entry for each touch in the set, placed in the controller's own view. The int casts
    // cut off fractions, so a touch at 1.9, 2 would read "began 1,2".
    void record(const char* what, const uikit::TouchSet& touches) {
        for (const uikit::Touch* touch : touches) {
            const uikit::Point p = touch->locationInView(view());
            calls.push_back(std::string(what) + " " + std::to_string(int(p.x)) + "," +
                            std::to_string(int(p.y)));
            seen.push_back(touch);
        }
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    // The script is handed to the platform before the application exists, and the calls are
    // cleared last, so what launching and showing the window report stays out of the expected
    // lists. The scripted events are still to come at that point, as no refresh has run.
    void start(const std::string& events, float width = 320, float height = 480) {
        m_platform = std::make_unique<uikit::HeadlessPlatform>(uikit::DeviceDescription(),
                                                               uikit::Size{width, height}, 1.f, -1);
        m_platform->setEventScript(uikit::EventScript::parse(events, "events"));
        m_application = std::make_unique<uikit::Application>(*m_platform, m_recorder);
        m_window.setRootViewController(&m_recorder);
        m_application->launch();
        m_window.makeKeyAndVisible();
        m_recorder.calls.clear();
    }
    // Refreshes until runRefresh answers false. A quit statement brings that about, and so must
    // the end of the script, since most scripts here have no quit.
    void run() {
        while (m_application->runRefresh())
            continue;
    }

    // Members are destroyed in reverse order, so the application goes before the platform, window,
    // recorder and view it works with. Keep the application last.
    uikit::View m_view{uikit::Rect{{}, {320, 480}}};
    Recorder m_recorder{&m_view};
    uikit::Window m_window{uikit::Rect{{}, {320, 480}}};
    std::unique_ptr<uikit::HeadlessPlatform> m_platform;
    std::unique_ptr<uikit::Application> m_application;
};

TEST_F(ApplicationTest, ATouchKeepsItsIdentityFromLandingToLifting) {
    // Without this the second finger would be ignored, as the next test shows.
    m_view.setMultipleTouchEnabled(true);
    // Finger 4 moves once more after lifting and finger 5 lifts after being cancelled. Neither
    // finger is down any longer, so these two statements must report nothing.
    start("touch down 4 1 2\ntouch down 5 3 4\nframe 1\ntouch move 4 5 6\ntouch up 4 5 6\n"
          "touch move 4 7 7\ntouch cancel 5 3 4\ntouch up 5 3 4\n");
    run();
    EXPECT_EQ(m_recorder.calls,
              (Calls{"began 1,2", "began 3,4", "moved 5,6", "ended 5,6", "cancelled 3,4"}));
    // Entries 0, 2 and 3 belong to finger 4 and entries 1 and 4 to finger 5. One finger keeps the
    // same Touch object through all its phases, and two fingers down together have different ones.
    EXPECT_EQ(m_recorder.seen[0], m_recorder.seen[2]);
    EXPECT_EQ(m_recorder.seen[0], m_recorder.seen[3]);
    EXPECT_EQ(m_recorder.seen[1], m_recorder.seen[4]);
    EXPECT_NE(m_recorder.seen[0], m_recorder.seen[1]);
}

TEST_F(ApplicationTest, ASingleTouchViewTakesOnlyTheFirstFinger) {
    // Finger 2 lands while finger 1 is still down, so neither its landing nor its later move is
    // reported.
    start("touch down 1 1 1\ntouch down 2 2 2\ntouch move 2 3 3\ntouch up 1 1 1\n");
    run();
    EXPECT_EQ(m_recorder.calls, (Calls{"began 1,1", "ended 1,1"}));
}

TEST_F(ApplicationTest, ActivationIsToldOnlyWhenItChanges) {
    // The application is already active after start, so the first "active yes" changes nothing,
    // and neither does the second "active no". Keys still arrive while it is inactive.
    start("active yes\nactive no\nactive no\nkey down A\nactive yes\nquit\nframe 5\n");
    run();
    EXPECT_EQ(m_recorder.calls, (Calls{"inactive", "down A", "active"}));
    EXPECT_EQ(m_platform->refreshCount(), 1); // quit ended the run
    m_application->terminate();
    m_application->terminate();
    EXPECT_EQ(m_recorder.calls.back(), "terminate");
    EXPECT_EQ(std::count(m_recorder.calls.begin(), m_recorder.calls.end(), "terminate"), 1);
}

TEST_F(ApplicationTest, TheWindowTurnsToOrientationsTheControllerAndDelegateAccept) {
    // The delegate accepts only orientations 1 and 3, while the controller accepts more.
    m_recorder.mask = uikit::orientationMaskBit(1) | uikit::orientationMaskBit(3);
    start("rotate 3\nframe 1\nrotate 4\nframe 2\nrotate 6\nframe 3\nrotate 1\n");
    std::vector<int> seen;
    uikit::Device::currentDevice().beginGeneratingDeviceOrientationNotifications();
    uikit::Device::currentDevice().addOrientationObserver([&](int d) { seen.push_back(d); });
    // Each row holds the status bar orientation and the view's width and height after one refresh.
    // Turning to 3 swaps 320 by 480 into 480 by 320. The refused 4 and 6 leave the interface at 3,
    // though the device itself still reports them, and 1 turns it back.
    const int expected[][3] = {{3, 480, 320}, {3, 480, 320}, {3, 480, 320}, {1, 320, 480}};
    for (const auto& e : expected) {
        ASSERT_TRUE(m_application->runRefresh());
        EXPECT_EQ(m_application->statusBarOrientation(), e[0]);
        EXPECT_EQ(m_view.bounds().size.width, float(e[1]));
        EXPECT_EQ(m_view.bounds().size.height, float(e[2]));
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 6, 1}));
    EXPECT_EQ(uikit::Device::currentDevice().orientation(), 1);
}

TEST_F(ApplicationTest, ANewScreenSizeLaysTheWindowOutAgain) {
    start("screen 600 400\n");
    run();
    EXPECT_EQ(m_recorder.calls, (Calls{"screen"}));
    // The screen is reported in portrait; the interface stays portrait.
    const uikit::Rect bounds = uikit::Screen::mainScreen().bounds();
    EXPECT_EQ(bounds.size.width, 400.f);
    EXPECT_EQ(bounds.size.height, 600.f);
    // The view was made 320 points wide, so 400 shows that the window has laid it out again.
    EXPECT_EQ(m_view.bounds().size.width, 400.f);
}

TEST_F(ApplicationTest, AlertsAreAnsweredInOrderFromThePump) {
    // The number is the index of the button, so "alert 1" picks "Now" in the first alert. In frame
    // 2 the first answer goes to the second alert, and the last one finds no alert waiting and has
    // no effect.
    start("frame 1\nalert 1\nframe 2\nalert 0\nalert 0\n");
    std::vector<std::string> answers;
    uikit::AlertView first("Rate", "Rate the game?", {"Later", "Now"}, [&](int button) {
        answers.push_back("first " + std::to_string(button));
    });
    uikit::AlertView second("Store", "Buy?", {"No"}, [&](int button) {
        answers.push_back("second " + std::to_string(button));
    });
    first.show();
    second.show();
    EXPECT_TRUE(answers.empty()); // never inside show
    // The platform's list has the titles shown so far. The second alert waits until the first is
    // answered, and joins the list during run.
    EXPECT_EQ(m_platform->alerts(), (std::vector<std::string>{"Rate"}));
    run();
    EXPECT_EQ(answers, (std::vector<std::string>{"first 1", "second 0"}));
    EXPECT_EQ(m_platform->alerts(), (std::vector<std::string>{"Rate", "Store"}));
}

TEST_F(ApplicationTest, AControllerShownModallyTakesTheInputUntilItIsDismissed) {
    uikit::View modalView{uikit::Rect{{}, {320, 480}}};
    Recorder modal{&modalView};
    start("key down A\nframe 1\ntouch down 1 5 6\ntouch up 1 5 6\nframe 2\nkey up A\n");
    // Presented after start, which sets the root controller and clears the calls, but before the
    // first refresh, so that the modal controller gets frame 0 as well.
    m_recorder.presentModalViewController(&modal, true);
    EXPECT_EQ(m_recorder.modalViewController(), &modal);
    EXPECT_EQ(modal.parentViewController(), &m_recorder);
    // These two refreshes play frames 0 and 1, the key and the touch. Frame 2 comes after the
    // dismissal, so "up A" goes to the root controller although the modal one saw the key go down.
    ASSERT_TRUE(m_application->runRefresh());
    ASSERT_TRUE(m_application->runRefresh());
    modal.dismissModalViewControllerAnimated(true);
    EXPECT_EQ(m_recorder.modalViewController(), nullptr);
    run();
    EXPECT_EQ(modal.calls, (Calls{"down A", "began 5,6", "ended 5,6"}));
    EXPECT_EQ(m_recorder.calls, (Calls{"up A"}));
}

// Uses no fixture, so no application exists while it runs. In a process that ran the tests above,
// it also needs their applications to have left nothing behind in the shared screen.
TEST(ScreenTest, WithoutAnApplicationTheScreenIsEmpty) {
    EXPECT_EQ(uikit::Screen::mainScreen().bounds().size.width, 0.f);
    EXPECT_EQ(uikit::Screen::mainScreen().scale(), 1.f);
}

} // namespace
