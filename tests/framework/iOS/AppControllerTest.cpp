/*
 * Runs the iOS application shell on a simulated platform and checks what reaches the game.
 * launch() brings up the application, the controller and the game, refresh() runs one display
 * refresh, and runAll() runs the refreshes that the options and the event script ask for. The game
 * records its calls and frame times, and take() hands over the calls so far and empties the list,
 * so many tests call it right after the launch to drop the launch's own activation. Tests that
 * launch repeatedly terminate the application and release it and the controller before the next
 * launch.
 */
#include "framework/iOS/AppController.h"

#include "framework/iOS/IOSOSInterface.h"
#include "framework/iOS/MyEAGLView.h"
#include "framework/iOS/MyEAGLViewController.h"
#include "framework/iOS/Orientation.h"
#include "gr/GraphicsException.h"
#include "io/detail/Roots.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "pf/LocalNotificationsImpl.h"
#include "pf/LocalNotificationsListener.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/QuartzCore/DisplayLink.h"
#include "platform/QuartzCore/RunLoop.h"
#include "platform/UIKit/LocalNotification.h"
#include "platform/UIKit/Window.h"
#include "tests/framework/iOS/ShellFixture.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

using framework::AppController;
using shelltest::ShellOptions;

namespace {

using Calls = std::vector<std::string>;

// Sets the type alone; the other fields keep their defaults.
uikit::Event event(uikit::Event::Type type) {
    uikit::Event e;
    e.type = type;
    return e;
}

class AppControllerTest : public shelltest::ShellFixture {};

TEST_F(AppControllerTest, APortraitPhoneScreenAtScaleTwoStartsTheGameInLandscape) {
    launch(); // 320 x 480 points at scale 2, status bar in portrait
    const framework::App::Configuration& config = m_controller->configuration();
    // The configuration holds the screen in portrait pixels, 320 x 2 = 640 by 480 x 2 = 960. The
    // context below holds the turned size, 960 by 640.
    EXPECT_EQ(config.width, 640);
    EXPECT_EQ(config.height, 960);
    // Portrait is not allowed, so the first allowed orientation is taken.
    EXPECT_EQ(config.orientation, gr::Context::ORIENTATION_LANDSCAPE);
    gr::Context* context = m_controller->context();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->orientation(), gr::Context::ORIENTATION_LANDSCAPE);
    EXPECT_EQ(context->platform(), gr::Context::PLATFORM_GLES2);
    EXPECT_EQ(context->width(), 960);
    EXPECT_EQ(context->height(), 640);
    // The view turned with the interface, so its colour buffer is the drawing's size.
    EXPECT_EQ(m_controller->contentView()->backingWidth(), 960);
    EXPECT_EQ(m_controller->contentView()->backingHeight(), 640);
    EXPECT_EQ(m_controller->contentView()->contentScaleFactor(), 2.f);
    EXPECT_TRUE(m_controller->window()->visible());
    // The first become-active started the driver and activated the game.
    EXPECT_TRUE(m_controller->running());
    // The game is activated first, then its audio.
    EXPECT_EQ(app().take(), (Calls{"activate true", "activateAudio true"}));
}

TEST_F(AppControllerTest, AScreenBeforeScaledSystemsIsMeasuredInPoints) {
    ShellOptions options;
    // On this system version the scale isn't applied, so the sizes stay 320 by 480 instead of 640
    // by 960. The view is still turned, which makes its buffer 480 wide.
    options.systemVersion = "3.2";
    launch(options);
    EXPECT_EQ(m_controller->configuration().width, 320);
    EXPECT_EQ(m_controller->configuration().height, 480);
    EXPECT_EQ(m_controller->contentView()->backingWidth(), 480);
}

TEST_F(AppControllerTest, ALandscapeStatusBarKeepsItsOrientation) {
    ShellOptions options;
    options.width = 480;
    options.height = 320;
    options.scale = 1;
    launch(options);
    // A screen held on its side reports landscape-left, context orientation 1.
    EXPECT_EQ(m_controller->configuration().orientation, gr::Context::ORIENTATION_LANDSCAPE);
    // The screen was given as 480 by 320, but the configuration still has the short side as its
    // width.
    EXPECT_EQ(m_controller->configuration().width, 320);
    EXPECT_EQ(m_controller->configuration().height, 480);
}

// One request for a view: the wanted renderers, what the system can make, and the outcome.
struct RendererCase {
    // In order of preference; the first one that can be made wins.
    std::vector<gr::Context::PlatformType> renderers;
    bool gles1;
    bool gles2;
    // Otherwise the value of the chosen platform type: 0 for OpenGL ES 1 and 1 for OpenGL ES 2.
    int expected; // -1: no renderer
};

TEST(MyEAGLViewTest, TakesTheFirstRendererTheSystemCanMake) {
    using P = gr::Context::PlatformType;
    const P es1 = gr::Context::PLATFORM_GLES1;
    const P es2 = gr::Context::PLATFORM_GLES2;
    // The list's order decides, not the newer API: {es1, es2} with both available gives 0. P(7)
    // matches no renderer and is skipped, so {P(7), es2} gives 1 and {P(7)} alone gives none.
    const RendererCase kCases[] = {
        {{es2}, true, true, 1},       {{es2, es1}, true, false, 0}, {{es1, es2}, true, true, 0},
        {{P(7), es2}, true, true, 1}, {{}, true, true, -1},         {{es2}, true, false, -1},
        {{P(7)}, true, true, -1},
    };
    for (const RendererCase& c : kCases) {
        eagl::EAGLContext::setAPIAvailable(eagl::RENDERING_API_OPENGLES1, c.gles1);
        eagl::EAGLContext::setAPIAvailable(eagl::RENDERING_API_OPENGLES2, c.gles2);
        const uikit::Rect frame{{}, {64, 32}};
        if (c.expected < 0) {
            try {
                framework::MyEAGLView::initWithFrameAndParameters(frame, 16, false, c.renderers);
                // The loop variable is a reference into kCases, so this subtraction gives the
                // row's index.
                ADD_FAILURE() << "a view was made for case " << (&c - kCases);
            } catch (const gr::GraphicsException& e) {
                EXPECT_EQ(e.getMessage().format(), "No renderer was chosen");
            }
        } else {
            auto view =
                framework::MyEAGLView::initWithFrameAndParameters(frame, 16, false, c.renderers);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(view->selectedRenderer(), c.expected) << (&c - kCases);
            EXPECT_EQ(view->context()->api(), c.expected == 0 ? eagl::RENDERING_API_OPENGLES1
                                                              : eagl::RENDERING_API_OPENGLES2);
        }
    }
    // Availability is static and shared by the whole process, so both APIs are switched on again
    // for the tests that follow.
    eagl::EAGLContext::setAPIAvailable(eagl::RENDERING_API_OPENGLES1, true);
    eagl::EAGLContext::setAPIAvailable(eagl::RENDERING_API_OPENGLES2, true);
}

TEST_F(AppControllerTest, WithoutOpenGLES2TheGameGetsTheOpenGLES11Context) {
    shelltest::setConfigure([](framework::App::Configuration& config) {
        // Added behind the renderers already listed, so it is used only when none of those can be
        // made.
        config.renderer.push_back(gr::Context::PLATFORM_GLES1);
    });
    // Has to come before launch(), which creates the view and chooses the renderer.
    eagl::EAGLContext::setAPIAvailable(eagl::RENDERING_API_OPENGLES2, false);
    launch();
    EXPECT_EQ(m_controller->contentView()->selectedRenderer(), gr::Context::PLATFORM_GLES1);
    EXPECT_EQ(m_controller->context()->platform(), gr::Context::PLATFORM_GLES1);
    EXPECT_EQ(m_controller->context()->width(), 960);
}

TEST_F(AppControllerTest, ALaunchWithoutARendererEndsWithNoRendererWasChosen) {
    eagl::EAGLContext::setAPIAvailable(eagl::RENDERING_API_OPENGLES2, false);
    try {
        launch();
        FAIL() << "the launch went on";
    } catch (const gr::GraphicsException& e) {
        EXPECT_EQ(e.getMessage().format(), "No renderer was chosen");
    }
    // The exception leaves no game object behind.
    EXPECT_EQ(shelltest::launchedApp(), nullptr);
}

TEST_F(AppControllerTest, FrameTimesAreTheClockStepsClampedToATenthOfASecond) {
    ShellOptions options;
    // Lines before the first "frame" belong to refresh 0, and later lines to the refresh named
    // above them. "clock" gives that refresh's time step in microseconds; refresh 5 has none and
    // gets the usual 16667.
    options.events = "clock 5000\n"
                     "frame 1\nclock 250000\n"
                     "frame 2\nclock -100\n"
                     "frame 3\nclock 0\n"
                     "frame 4\nclock 100000\n"
                     "frame 5\n"
                     "frame 6\nclock 50000\n"
                     "frame 7\nclock 5000000\n";
    // With -1 the script sets the length of the run: its last section is frame 7, so runAll()
    // makes 8 refreshes.
    options.refreshes = -1;
    launch(options);
    EXPECT_EQ(runAll(), 8);
    // 250000 and 5000000 are cut to 0.1 s, -100 is raised to 0, and 100000 lies exactly on the
    // upper limit. Each step is measured from the refresh before, so time cut off in one frame
    // isn't made up in the next.
    const std::vector<float> expected = {0.005f, 0.1f, 0.f, 0.f, 0.1f, 16667e-6f, 0.05f, 0.1f};
    ASSERT_EQ(app().frameTimes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(app().frameTimes[i], expected[i]) << "frame " << i;
    // The context adds up the clamped steps, about 0.3717 s, not the time on the clock. The two
    // frames of 0 are left out of the sum.
    EXPECT_NEAR(m_controller->context()->time(), 0.005f + 0.1f + 0.1f + 0.016667f + 0.05f + 0.1f,
                1e-5f);
}

TEST_F(AppControllerTest, TheFirstFrameAfterBecomingActiveMeasuresFromTheActivation) {
    ShellOptions options;
    // Without the reset on activation the frame would measure the 3 s spent inactive and come out
    // as 0.1.
    options.events = "active no\nframe 1\nclock 3000000\nframe 2\nactive yes\nclock 4000\n";
    options.refreshes = -1;
    launch(options);
    runAll();
    // Refresh 0 resigned before its frame; refresh 1 ran none; the become-active in
    // refresh 2 reset the clock after the 4 ms step.
    ASSERT_EQ(app().frameTimes.size(), 1u);
    EXPECT_FLOAT_EQ(app().frameTimes[0], 0.f);
}

TEST_F(AppControllerTest, AGameThatStopsForTwentySecondsResumesWithATenthOfASecond) {
    launch();
    // One frame before the stop, so that the frame after the restart is frameTimes[1].
    ASSERT_TRUE(refresh());
    m_controller->os()->stopUpdate();
    EXPECT_FALSE(m_controller->running());
    // The refresh count goes on from the launch, so "frame 2" means the third refresh, not the
    // second one after this call.
    m_platform->setEventScript(uikit::EventScript::parse("frame 2\nclock 20000000\n", "events"));
    ASSERT_TRUE(refresh()); // refresh 1: stopped, nothing runs
    ASSERT_TRUE(refresh()); // refresh 2: stopped, the clock moves 20 s
    m_controller->os()->startUpdate();
    ASSERT_TRUE(refresh());
    ASSERT_EQ(app().frameTimes.size(), 2u);
    // Unlike a become-active, the game's own start doesn't reset the clock. The frame measures
    // more than 20 s and is clamped.
    EXPECT_FLOAT_EQ(app().frameTimes[1], 0.1f);
}

/// One row of the activation table: what happens, in order, and what follows.
struct ActivationCase {
    const char* steps;    // r resign, b become active, s game stops, g game starts
    bool running;         // the driver runs at the end
    const char* activate; // the game's activate calls after the launch: + true, - false
};

TEST_F(AppControllerTest, TheDriverFollowsActivationAndTheGamesOwnStops) {
    // Two separate conditions must hold for the driver to run: the application is active and the
    // game hasn't stopped it. In "srbg" the stop gives "-", resigning and returning add nothing
    // because the game's stop still holds, and the start gives "+". The order matters: "sr"
    // deactivates once, but "rs" does so twice, because a stop always reports to the game.
    const ActivationCase kCases[] = {
        {"", true, ""},
        {"r", false, "-"},
        {"rb", true, "-+"},
        {"s", false, "-"},
        {"srb", false, "-"}, // the game's stop outlasts the application's return
        {"srbg", true, "-+"},
        {"rg", false, "-"}, // a start while inactive only clears the game's
                            // stop
        {"rgb", true, "-+"},
        {"srgb", true, "-+"},
        {"g", true, "+"},    // a start while running
                             // activates again
        {"ss", false, "--"}, // a stop while stopped deactivates again
        {"sr", false, "-"},
        {"rs", false, "--"},
    };
    for (const ActivationCase& c : kCases) {
        SCOPED_TRACE(c.steps);
        launch();
        // Drops the activation made by the launch, so the row's string starts empty.
        app().take();
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'r':
                m_application->dispatch(event(uikit::Event::RESIGN_ACTIVE));
                break;
            case 'b':
                m_application->dispatch(event(uikit::Event::BECOME_ACTIVE));
                break;
            case 's':
                m_controller->os()->stopUpdate();
                break;
            case 'g':
                m_controller->os()->startUpdate();
                break;
            }
        }
        EXPECT_EQ(m_controller->running(), c.running);
        std::string activations;
        for (const std::string& call : app().calls) {
            if (call == "activate true")
                activations += '+';
            else if (call == "activate false")
                activations += '-';
        }
        EXPECT_EQ(activations, c.activate);
        // Every activation is followed by the audio's.
        const std::size_t audio =
            std::count_if(app().calls.begin(), app().calls.end(), [](const std::string& call) {
                // Matches the start of the text, so both "activateAudio true" and "activateAudio
                // false" count.
                return call.rfind("activateAudio", 0) == 0;
            });
        EXPECT_EQ(audio, activations.size());
        // Taken before the extra refresh: a running driver adds exactly one frame and a stopped
        // one adds none.
        const int updates = static_cast<int>(app().frameTimes.size());
        ASSERT_TRUE(refresh());
        EXPECT_EQ(static_cast<int>(app().frameTimes.size()), updates + (c.running ? 1 : 0));
        m_application->terminate();
        // The next row launches from scratch, so no stop or inactive state carries over. The
        // application goes before the controller.
        m_application.reset();
        m_controller.reset();
    }
}

TEST_F(AppControllerTest, StartingTwiceMakesOneLinkAndActivatesTwice) {
    launch();
    quartzcore::DisplayLink* link = m_controller->displayLink();
    ASSERT_NE(link, nullptr);
    // The driver already runs after the launch. A second link would call the controller twice per
    // refresh, so the existing one has to be kept.
    m_controller->startUpdate();
    EXPECT_EQ(m_controller->displayLink(), link);
    EXPECT_EQ(quartzcore::RunLoop::main().linkCount(), 1);
    // The first pair comes from the launch, the second from the extra start.
    EXPECT_EQ(app().take(), (Calls{"activate true", "activateAudio true", "activate true",
                                   "activateAudio true"}));
}

TEST(OrientationMapping, TurnsPlatformOrientationsIntoContextOrientations) {
    // Indexed by the platform's device orientation. 0 is unknown and 5 and 6 are lying flat; these
    // have no direction of their own and fall back to portrait, as does a value out of range such
    // as -1.
    const gr::Context::OrientationType kExpected[] = {
        gr::Context::ORIENTATION_PORTRAIT,          gr::Context::ORIENTATION_PORTRAIT,
        gr::Context::ORIENTATION_PORTRAIT_FLIPPED,  gr::Context::ORIENTATION_LANDSCAPE,
        gr::Context::ORIENTATION_LANDSCAPE_FLIPPED, gr::Context::ORIENTATION_PORTRAIT,
        gr::Context::ORIENTATION_PORTRAIT};
    for (int platform = 0; platform <= 6; ++platform)
        EXPECT_EQ(framework::contextOrientation(platform), kExpected[platform]) << platform;
    EXPECT_EQ(framework::contextOrientation(-1), gr::Context::ORIENTATION_PORTRAIT);
}

TEST(AppControllerFrameInterval, IsAWholeNumberOfRefreshes) {
    // Pairs of frame rate and interval. The results are 60 divided by the rate, rounded down: 20
    // gives 3 and 45 gives 1. A rate of 0 or below gives 1, which also avoids dividing by zero.
    const int kCases[][2] = {{0, 1}, {-5, 1}, {60, 1}, {30, 2}, {20, 3}, {45, 1}, {1, 60}};
    for (const auto& c : kCases)
        EXPECT_EQ(AppController::frameInterval(c[0]), c[1]) << c[0];
}

TEST_F(AppControllerTest, AThirtyFrameGameRunsEveryOtherRefresh) {
    shelltest::setConfigure([](framework::App::Configuration& config) { config.framerate = 30; });
    ShellOptions options;
    // Six refreshes at an interval of 2 make three frames.
    options.refreshes = 6;
    launch(options);
    EXPECT_EQ(m_controller->displayLink()->frameInterval(), 2);
    runAll();
    ASSERT_EQ(app().frameTimes.size(), 3u);
    // Each frame measures the two refreshes since the last.
    EXPECT_FLOAT_EQ(app().frameTimes[1], 2 * 16667e-6f);
}

TEST_F(AppControllerTest, AnUpdateFromInsideAFrameOrAfterAStopDoesNothing) {
    launch();
    int nested = 0;
    app().onUpdate = [&](gr::Context*) {
        // Called while the outer update is still running. It has to return at once, or the
        // callback would call itself without end and nested would pass 1.
        m_controller->update();
        ++nested;
    };
    ASSERT_TRUE(refresh());
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(app().frameTimes.size(), 1u);
    // Once stopped, even a direct call to update() runs no frame.
    m_controller->stopUpdate();
    m_controller->update();
    EXPECT_EQ(app().frameTimes.size(), 1u);
}

TEST_F(AppControllerTest, AGameExceptionIsLoggedAndEndsTheProcess) {
    // In this style the death test starts the test again in a new process instead of forking one
    // whose other threads are gone.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the GL driver runs threads of its own
    launch();
    app().onUpdate = [](gr::Context*) {
        lang::throwError(lang::Exception(lang::Format("The level is broken")));
    };
    EXPECT_EXIT(
        {
            dup2(2, 1); // the log goes to standard output
            m_controller->update();
        },
        ::testing::ExitedWithCode(1), "Exception from game: The level is broken");
    // An int isn't a lang::Exception, so it has no message to log and the general text is used.
    // The exit code is 1 as before.
    app().onUpdate = [](gr::Context*) { throw 42; };
    EXPECT_EXIT(
        {
            dup2(2, 1);
            m_controller->update();
        },
        ::testing::ExitedWithCode(1), "Unknown exception from game!");
}

TEST_F(AppControllerTest, SetOrientationTurnsAndResizesTheContextOnlyForANewOrientation) {
    launch();
    app().take();
    framework::IOSOSInterface& os = *m_controller->os();
    // The launch already left the context in landscape, so the game hears nothing.
    os.setOrientation(gr::Context::ORIENTATION_LANDSCAPE);
    EXPECT_TRUE(app().take().empty());
    // A direct request isn't limited to the orientations that turning the device may choose:
    // portrait is accepted here.
    os.setOrientation(gr::Context::ORIENTATION_PORTRAIT);
    EXPECT_EQ(os.orientation(), gr::Context::ORIENTATION_PORTRAIT);
    EXPECT_EQ(m_controller->context()->orientation(), gr::Context::ORIENTATION_PORTRAIT);
    // The size turns with the orientation, from 960 by 640 to 640 by 960.
    EXPECT_EQ(m_controller->context()->width(), 640);
    EXPECT_EQ(m_controller->context()->height(), 960);
    // The game hears of the new size before the new orientation.
    EXPECT_EQ(app().take(), (Calls{"resolutionChanged", "orientationChanged"}));
}

TEST_F(AppControllerTest, TheDeviceTurnsTheContextWithinTheAllowedOrientations) {
    ShellOptions options;
    // One turn per refresh: 4 in refresh 0, then 1, 5, 0 and finally 3 in refresh 4.
    options.events = "rotate 4\nframe 1\nrotate 1\nframe 2\nrotate 5\nframe 3\nrotate 0\n"
                     "frame 4\nrotate 3\n";
    launch(options);
    app().take();
    ASSERT_TRUE(refresh());
    EXPECT_EQ(m_controller->context()->orientation(), gr::Context::ORIENTATION_LANDSCAPE_FLIPPED);
    // The status bar uses the platform's number for the orientation, not the context's.
    EXPECT_EQ(m_application->statusBarOrientation(), 4);
    Calls calls = app().take();
    // Only this call is counted, so other calls made during the refresh don't matter.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "orientationChanged"), 1);
    // Portrait (1) isn't allowed, and flat (5) and unknown (0) name no direction. Each leaves the
    // context as refresh 0 set it.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(refresh());
        calls = app().take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "orientationChanged"), 0) << i;
        EXPECT_EQ(m_controller->context()->orientation(),
                  gr::Context::ORIENTATION_LANDSCAPE_FLIPPED);
    }
    ASSERT_TRUE(refresh());
    EXPECT_EQ(m_controller->context()->orientation(), gr::Context::ORIENTATION_LANDSCAPE);
}

TEST_F(AppControllerTest, OnlyAnIPadAllowsPortraitUpsideDown) {
    // The configuration asks for upside down in both passes, so the device type alone makes the
    // difference.
    const auto allowUpsideDown = [](framework::App::Configuration& config) {
        config.autoOrientations.push_back(gr::Context::ORIENTATION_PORTRAIT_FLIPPED);
    };
    for (bool pad : {false, true}) {
        shelltest::setConfigure(allowUpsideDown);
        ShellOptions options;
        options.pad = pad;
        launch(options);
        EXPECT_EQ(
            m_controller->isAllowedContextOrientation(gr::Context::ORIENTATION_PORTRAIT_FLIPPED),
            pad);
        EXPECT_EQ(m_controller->isAllowedDeviceOrientation(2), pad);
        EXPECT_EQ(m_controller->getViewController()->shouldAutorotateToInterfaceOrientation(2),
                  pad);
        // Bit n of the mask stands for interface orientation n. 30 is 2 + 4 + 8 + 16; on a phone
        // the 4 for upside down is missing, which leaves 26.
        EXPECT_EQ(m_controller->supportedInterfaceOrientationsForWindow(*m_application, nullptr),
                  pad ? 30 : 26);
        // Unknown, the two flat positions and a value past the known ones are refused on both
        // devices.
        for (int d : {0, 5, 6, 7})
            EXPECT_FALSE(m_controller->isAllowedDeviceOrientation(d)) << d;
        m_application->terminate();
        m_application.reset();
        m_controller.reset();
    }
}

TEST(MyEAGLViewControllerTest, WithoutAnAllowedListOnlyTheLandscapesRotate) {
    uikit::View view(uikit::Rect{{}, {10, 10}});
    // Built on a plain view: the answers need no GL.
    framework::MyEAGLViewController controller(&view, {}, true);
    // 8 + 16, the bits of the two landscapes, 3 and 4.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 24);
    // Indexed by interface orientation, and in line with the mask above.
    const bool expected[] = {false, false, false, true, true, false};
    for (int o = 0; o <= 5; ++o)
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(o), expected[o]) << o;
}

TEST_F(AppControllerTest, TheOSInterfaceAnswersAsTheDeviceDoes) {
    launch();
    app().take();
    framework::IOSOSInterface& os = *m_controller->os();
    EXPECT_EQ(os.getDefaultDataPath(), "");
    EXPECT_FALSE(os.isSilentProfile());
    EXPECT_TRUE(os.isFullscreen());
    // Capturing the mouse reports success but has no effect: isMouseCaptured() stays false.
    EXPECT_TRUE(os.captureMouse(true));
    EXPECT_FALSE(os.isMouseCaptured());
    EXPECT_FALSE(os.setMousePosition(3, 4));
    // This call and the next two are accepted without effect. The game gets no call and the screen
    // stays full.
    os.loadShaders("2d", true);
    os.setCursor("arrow");
    os.setFullscreen(false);
    EXPECT_TRUE(os.isFullscreen());
    EXPECT_TRUE(app().take().empty());
    // The platform's flag has the opposite sense: forbidding sleep disables the idle timer.
    os.allowSleep(false);
    EXPECT_TRUE(m_application->idleTimerDisabled());
    os.allowSleep(true);
    EXPECT_FALSE(m_application->idleTimerDisabled());
    os.setResolution(480, 320); // a portrait size, turned for the landscape context
    // The given 480 by 320 is swapped to 320 by 480 for the landscape context. The orientation
    // stays as it is, so only the resolution is reported.
    EXPECT_EQ(m_controller->context()->width(), 320);
    EXPECT_EQ(m_controller->context()->height(), 480);
    EXPECT_EQ(app().take(), (Calls{"resolutionChanged"}));
}

// Keeps the event names in the order they arrive.
class RecordingListener : public pf::LocalNotificationsListener {
public:
    std::vector<std::string> received;
    void notificationReceived(const std::string& eventName) override {
        received.push_back(eventName);
    }
};

TEST_F(AppControllerTest, ANotificationLowersTheBadgeAndReachesTheListeners) {
    ShellOptions options;
    // One notification in each of refreshes 0, 1 and 2. The second has no event name, so listeners
    // aren't told of it.
    options.events = "notification daily\nframe 1\nnotification\nframe 2\nnotification again\n";
    options.refreshes = -1;
    launch(options);
    RecordingListener listener;
    pf::LocalNotificationsImpl::addListener(&listener);
    m_application->setApplicationIconBadgeNumber(2);
    runAll();
    // The listener is a local variable registered by address, so it has to be taken out before the
    // test returns.
    pf::LocalNotificationsImpl::removeListener(&listener);
    EXPECT_EQ(listener.received, (std::vector<std::string>{"daily", "again"}));
    // Three notifications against a badge of 2: it goes to 1, then 0, and stays there instead of
    // going negative.
    EXPECT_EQ(m_application->applicationIconBadgeNumber(), 0);
}

TEST_F(AppControllerTest, OpeningAnAddressLaunchesFirstWhenNeeded) {
    launch();
    // The game is already running, so the address goes straight to it as its latest call.
    m_controller->openURL(*m_application, "game://level/3");
    EXPECT_EQ(app().calls.back(), "loadFromUrl game://level/3");
}

TEST_F(AppControllerTest, TerminationStopsTheDriverAndDeletesTheGame) {
    launch();
    app().take();
    // The game and its context are deleted, but the controller lives on, so it can still be asked
    // for its state.
    m_application->terminate();
    EXPECT_EQ(shelltest::launchedApp(), nullptr);
    EXPECT_EQ(m_controller->context(), nullptr);
    EXPECT_FALSE(m_controller->running());
    // The configuration is cleared as well, so nothing of the ended game's settings remains.
    EXPECT_EQ(m_controller->configuration().autoOrientations.size(), 0u);
}

/// The notification schedule in a folder of its own, and a listener of the received ones.
class NotificationShellTest : public shelltest::ShellFixture,
                              public pf::LocalNotificationsListener {
protected:
    NotificationShellTest() {
        // Set before a test can schedule anything, so the schedule doesn't end up in the working
        // folder.
        io::detail::setAppdataPath(m_dir.path());
        pf::LocalNotificationsImpl::addListener(this);
    }
    ~NotificationShellTest() override {
        // The fixture itself is the listener, so it has to be removed before the object is gone.
        pf::LocalNotificationsImpl::removeListener(this);
        // m_dir is destroyed after this body, so the path must stop pointing at it.
        io::detail::setAppdataPath(".");
    }
    void notificationReceived(const std::string& eventName) override {
        received.push_back(eventName);
    }
    // Builds a notification due at fireDate, in milliseconds. An empty name leaves out the
    // eventName entry, which makes a notification that the listeners aren't told of.
    static uikit::LocalNotification named(const std::string& name, int64_t fireDate) {
        uikit::LocalNotification notification;
        notification.fireDate = fireDate;
        notification.alertBody = "Come back for " + name;
        notification.applicationIconBadgeNumber = 1;
        if (!name.empty())
            notification.userInfo["eventName"] = name;
        return notification;
    }

    iotest::TempDir m_dir;
    std::vector<std::string> received;
};

TEST_F(NotificationShellTest, ANotificationDueWhileRunningLowersTheBadgeAndReachesTheListeners) {
    launch();
    m_application->setApplicationIconBadgeNumber(3);
    // 100 ms on the shell's clock: the sixth refresh of 16.667 ms.
    const int64_t now = uikit::LocalNotificationSchedule::now();
    // Both are due at the same moment, so one refresh has to deliver the two of them.
    uikit::LocalNotificationSchedule::schedule(named("bonus", now + 100));
    uikit::LocalNotificationSchedule::schedule(named("", now + 100));
    // Five refreshes come to about 83.3 ms, still short of 100. The sixth reaches 100.002 ms.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(refresh());
    EXPECT_TRUE(received.empty());
    ASSERT_TRUE(refresh());
    EXPECT_EQ(received, std::vector<std::string>{"bonus"});
    // The unnamed one lowered the badge too, but told nobody.
    EXPECT_EQ(m_application->applicationIconBadgeNumber(), 1);
    // Delivered notifications leave the schedule, so a later refresh or launch won't deliver them
    // again.
    EXPECT_TRUE(uikit::LocalNotificationSchedule::scheduled().empty());
}

TEST_F(NotificationShellTest, ANotificationThatCameDueWhileNotRunningIsOnlyLoggedAtLaunch) {
    // This time is already past when launch() runs, and the game isn't running yet to receive it.
    uikit::LocalNotificationSchedule::schedule(named("bonus", 1000));
    // The message is written during the launch, so capturing has to start before it.
    testing::internal::CaptureStdout();
    launch();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Received Notification while launching: Come back for bonus\n"),
              std::string::npos)
        << log;
    // One refresh more, to show that the notification isn't delivered late to the listeners.
    ASSERT_TRUE(refresh());
    EXPECT_TRUE(received.empty());
    // The notification set the badge to 1; the launch lowered it.
    EXPECT_EQ(m_application->applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(uikit::LocalNotificationSchedule::scheduled().empty());
}

} // namespace
