#pragma once

// The shell launched on the headless platform around a small application that records
// every call the shell makes into it.

#include "framework/App.h"
#include "framework/iOS/AppController.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

/// Records each call as one line, such as "touchBegan 21 41" or "keyDown LBUTTON".
class RecordingApp : public framework::App {
public:
    explicit RecordingApp(framework::OSInterface* os);
    ~RecordingApp() override;

    std::vector<std::string> calls;
    std::vector<float> frameTimes;
    /// Runs inside each update, after it was recorded.
    std::function<void(gr::Context*)> onUpdate;

    void update(float dt, gr::Context* context, int flags) override;
    void keyDown(KeyType key) override;
    void keyUp(KeyType key) override;
    void orientationChanged() override;
    void resolutionChanged() override;
    void mouseMove(int x, int y) override;
    void touchBegan(const framework::TouchEvent& touch) override;
    void touchMoved(const framework::TouchEvent& touch) override;
    void touchEnded(const framework::TouchEvent& touch) override;
    void activate(bool active) override;
    bool activateAudio(bool active) override;
    void loadFromUrl(const std::string& url) override;

    /// The calls recorded so far, then forgotten.
    std::vector<std::string> take();
};

/// The application made by the last launch, or null.
RecordingApp* launchedApp();
/// Changes the start-up record after the test game's own configuration (orientations 1
/// and 3, renderer 1); cleared by each fixture.
void setConfigure(std::function<void(framework::App::Configuration&)> configure);

struct ShellOptions {
    float width = 320.f;
    float height = 480.f;
    float scale = 2.f;
    std::string systemVersion = "6.1";
    bool pad = false;
    std::string events;
    /// How many refreshes the platform gives; below 0, until the script's end.
    int refreshes = 1000;
    int64_t frameMicros = 16667;
};

class ShellFixture : public ::testing::Test {
protected:
    ShellFixture();
    ~ShellFixture() override;

    /// Makes the platform and the application and launches it (launch and first
    /// become-active).
    void launch(const ShellOptions& options = ShellOptions());
    /// Runs refreshes until the platform ends; returns how many ran.
    int runAll();
    /// Runs one refresh.
    bool refresh();

    RecordingApp& app() { return *launchedApp(); }

    std::unique_ptr<uikit::HeadlessPlatform> m_platform;
    std::unique_ptr<framework::AppController> m_controller;
    std::unique_ptr<uikit::Application> m_application;
};

} // namespace shelltest
