/*
 * Drives the headless shell by hand, with no real clock or window. A recording app logs the
 * callbacks it gets as strings, and a recording context stands in for the graphics side. The tests
 * compare that log, the context's clock and the shell's answers with fixed expectations, so the
 * order of callbacks counts as much as their content.
 */
#include "HeadlessShell.h"

#include "framework/App.h"
#include "tests/support/RecordingContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using gamerunner::HeadlessShell;

class DrivenApp : public framework::App {
public:
    explicit DrivenApp(framework::OSInterface* os) : App(os) {}
    void update(float dt, gr::Context*, int flags) override {
        // std::to_string prints six decimals, so a dt of 0.05 is logged as "0.050000".
        calls.push_back("update " + std::to_string(dt) + " " + std::to_string(flags));
    }
    void activate(bool active) override { calls.push_back(active ? "activate" : "deactivate"); }
    bool activateAudio(bool active) override {
        calls.push_back(active ? "audio on" : "audio off");
        return true;
    }
    void resolutionChanged() override { calls.push_back("resolution"); }
    std::vector<std::string> calls;
};

TEST(HeadlessShell, FrameTimesAreMeasuredInMicrosecondsAndClamped) {
    const struct {
        double measured;
        float dt;
    } kCases[] = {
        {0.05, 0.05f},
        {0.1, 0.1f},
        {1.0 / 60.0, 0.016667f},
        {5.0, 0.1f},
        {0.0000004, 0.f},
        {-1.0, 0.f},
        {std::numeric_limits<double>::quiet_NaN(), 0.f},
        {std::numeric_limits<double>::infinity(), 0.1f},
    };
    // Compared exactly, so rounding to whole microseconds matters: 1/60 s is 16666.67 µs and gives
    // 0.016667, while 0.4 µs rounds to 0. NaN and negative times give 0, infinity the 0.1 s cap.
    for (const auto& c : kCases)
        EXPECT_EQ(HeadlessShell::clampedFrameTime(c.measured), c.dt) << c.measured;
}

TEST(HeadlessShell, TheDriverRunsFramesOnlyWhileStarted) {
    lang::Ptr<testsupport::RecordingContext> context = new testsupport::RecordingContext(960, 640);
    HeadlessShell shell;
    shell.setContext(context.ptr());
    DrivenApp app(&shell);
    shell.attach(&app);

    // Not started yet, so this frame leaves no entry in the log.
    shell.frame(0.05);
    shell.startDriver();
    shell.frame(0.05);
    shell.frame(0.5);
    shell.stopUpdate();
    // Dropped as well: stopUpdate has already logged "deactivate" and "audio off".
    shell.frame(0.05);
    shell.startUpdate();
    shell.stopDriver();
    EXPECT_EQ(app.calls,
              (std::vector<std::string>{"activate", "audio on", "update 0.050000 3",
                                        "update 0.100000 3", "deactivate", "audio off", "activate",
                                        "audio on", "deactivate", "audio off"}));
    // Only the two frames that ran advance the clock, by their clamped times: 0.05 + 0.1.
    EXPECT_FLOAT_EQ(context->time(), 0.15f);
}

TEST(HeadlessShell, AnswersAsTheDeviceDoes) {
    lang::Ptr<testsupport::RecordingContext> context = new testsupport::RecordingContext(960, 640);
    HeadlessShell shell;
    shell.setContext(context.ptr());
    DrivenApp app(&shell);
    shell.attach(&app);
    EXPECT_EQ(shell.getDefaultDataPath(), "");
    EXPECT_TRUE(shell.isFullscreen());
    // Capture reports success, yet the mouse never counts as captured.
    EXPECT_TRUE(shell.captureMouse(true));
    EXPECT_FALSE(shell.isMouseCaptured());
    shell.setResolution(480, 320);
    EXPECT_EQ(context->width(), 480);
    // The whole log: attaching alone activates nothing.
    EXPECT_EQ(app.calls, std::vector<std::string>{"resolution"});
}

} // namespace
