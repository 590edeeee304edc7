#pragma once

// A game started through the shell's hooks over a recording context, on a bundle
// whose game-logic script each test writes.

#include "flurry/iOS/AnalyticsClient.h"
#include "host/GameApp.h"
#include "host/GameLua.h"
#include "io/ByteArrayInputStream.h"
#include "lua/LuaState.h"
#include "tests/common/GameFixtures.h"
#include "tests/io/std/RootFixture.h"
#include "tests/support/RecordingContext.h"
#include "tests/support/RecordingOSInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gametest {

class GameAppFixture : public iotest::RootFixture {
protected:
    testsupport::RecordingOSInterface m_os;
    lang::Ptr<testsupport::RecordingContext> m_context =
        new testsupport::RecordingContext(1024, 768);
    std::vector<Event> m_events;

    GameAppFixture() {
        flurry::AnalyticsClient::setObserver(
            [this](const std::string& name, const std::map<std::string, std::string>& params) {
                m_events.push_back({name, params});
            });
    }
    ~GameAppFixture() override {
        framework::App::deleteApp();
        flurry::AnalyticsClient::setObserver({});
    }

    /// Ships the text as the game-logic script, after callbacks that do nothing.
    void writeGameLogic(const std::string& text) {
        packBundleFile(bundle(), gameLogicFile(), quietCallbacks() + text);
    }

    /// Configures and starts the game as the shell does.
    GameApp& start(gr::Context* context = nullptr) {
        framework::App::Configuration configuration;
        framework::configure(configuration, m_os);
        m_configuration = configuration;
        framework::App* app = framework::init(&m_os, context ? context : m_context.ptr());
        return dynamic_cast<GameApp&>(*app);
    }

    GameLua& host() { return *dynamic_cast<GameApp&>(framework::App::get()).host(); }

    /// Runs Lua text in the running game's host table.
    void run(const std::string& text) {
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        host().getLuaState()->compile(in, "test", &host());
    }

    framework::App::Configuration m_configuration;
};

} // namespace gametest
