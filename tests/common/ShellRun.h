#pragma once
// The game in the application shell on a headless screen of 320 x 480 points, driven by an
// event script, for tests that need the whole launch, frame driver and termination.
#include "framework/App.h"
#include "framework/iOS/AppController.h"
#include "host/GameApp.h"
#include "host/GameLua.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/EventScript.h"
#include "platform/UIKit/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace gametest {

/// Runs the game of the bundle in dir/bundle, with dir/appdata as its app-data folder, at
/// the screen scale until the event script ends. Returns the script global trace as the
/// last frame left it; log, when given, receives what the run printed.
inline std::string playInShell(const std::filesystem::path& dir, float scale,
                               const std::string& events, std::string* log = nullptr) {
    uikit::DeviceDescription device;
    device.bundlePath = dir / "bundle";
    device.documentsPath = dir / "appdata";
    std::filesystem::create_directories(device.documentsPath);
    uikit::HeadlessPlatform platform(device, uikit::Size{320, 480}, scale, -1);
    platform.setEventScript(uikit::EventScript::parse(events, "events"));
    platform.useFixedFrameTime(16667);
    framework::AppController controller;
    uikit::Application application(platform, controller);
    testing::internal::CaptureStdout();
    application.launch();
    while (application.runRefresh())
        continue;
    std::string trace;
    if (framework::App::initialized())
        trace = dynamic_cast<GameApp&>(framework::App::get()).host()->getString("trace");
    application.terminate();
    const std::string printed = testing::internal::GetCapturedStdout();
    if (log)
        *log = printed;
    return trace;
}

} // namespace gametest
