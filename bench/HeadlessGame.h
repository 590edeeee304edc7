#pragma once

// The game on a bundle in the application shell, headless, as the game program runs it,
// for the benchmarks that time its frames in this process.

#include "framework/iOS/AppController.h"
#include "host/GameApp.h"
#include "host/GameLua.h"
#include "io/detail/Roots.h"
#include "lang/Assert.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/EventScript.h"
#include "platform/UIKit/HeadlessPlatform.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t m = values.size();
    return m % 2 ? values[m / 2] : (values[m / 2 - 1] + values[m / 2]) / 2;
}

/// Launched on construction, terminated on destruction. Every refresh is measured as
/// frameMicros of game time; a failure of the game's frame fails the benchmark.
class HeadlessGame {
public:
    struct Setup {
        std::string bundle;
        std::string documents;
        int width = 1024;
        int height = 768;
        int64_t frameMicros = 16667;
        int refreshes = 300;
        std::optional<uikit::EventScript> events;
    };

    explicit HeadlessGame(Setup setup)
        : m_platform(device(setup),
                     uikit::Size{static_cast<float>(setup.width), static_cast<float>(setup.height)},
                     1.f, setup.refreshes),
          m_application(m_platform, m_controller) {
        io::detail::setAppdataPath(setup.documents);
        io::detail::setBundlePath(setup.bundle);
        setenv("ALSOFT_DRIVERS", "null", 0);
        if (setup.events)
            m_platform.setEventScript(std::move(*setup.events));
        m_platform.useFixedFrameTime(setup.frameMicros);
        m_controller.setFailureHandler([this](const std::string& message) { m_failure = message; });
        m_application.launch();
        auto* app = dynamic_cast<GameApp*>(m_controller.app());
        LANG_ASSERT(app && app->host());
        m_host = app->host();
    }
    ~HeadlessGame() {
        m_application.terminate();
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    GameLua& host() { return *m_host; }

    /// Runs one refresh; false when the run has no more.
    bool refresh() {
        const bool more = m_application.runRefresh();
        if (!m_failure.empty()) {
            std::fprintf(stderr, "the game failed: %s\n", m_failure.c_str());
            LANG_ASSERT(m_failure.empty());
        }
        return more;
    }

private:
    static uikit::DeviceDescription device(const Setup& setup) {
        uikit::DeviceDescription d;
        d.documentsPath = setup.documents;
        d.bundlePath = setup.bundle;
        return d;
    }

    uikit::HeadlessPlatform m_platform;
    framework::AppController m_controller;
    uikit::Application m_application;
    std::string m_failure;
    GameLua* m_host = nullptr;
};

} // namespace bench
