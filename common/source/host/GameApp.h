#pragma once

#include "framework/App.h"
#include "host/GameAppSettings.h"
#include "lang/Ptr.h"

#include <memory>
#include <string>

class GameCenter;
class GameLua;

namespace flurry {
class Flurry;
} // namespace flurry
namespace game {
class LuaResources;
} // namespace game
namespace lua {
class LuaState;
} // namespace lua

// The game's framework::configure allows the two landscape orientations, asks for the
// OpenGL ES 2.0 renderer and fixes the data layout; its framework::init builds a GameApp.

/// The game's application object. Its constructor is the start-up of the whole game
/// and its destructor the shutdown; each frame it animates the zoom, follows a pinch,
/// publishes the keys, runs the script host's frame step and draws.
class GameApp : public framework::App, public GameAppSettings {
public:
    GameApp(gr::Context* context, framework::OSInterface* os);
    ~GameApp() override;

    void update(float dt, gr::Context* context, int flags) override;
    void keyDown(KeyType key) override;
    void keyUp(KeyType key) override;
    void orientationChanged() override;
    void resolutionChanged() override;
    void mouseMove(int x, int y) override;
    void mouseWheel(int steps) override;
    void activate(bool active) override;
    bool activateAudio(bool active) override;
    bool safeToQuit() const override;
    void setMouseAvailable(bool available) override;

    void setMultitouchWheelSimulation(bool enabled) override;
    void setSmoothZooming(bool enabled) override;

    float zoom() const override { return m_zoom; }
    float publishedZoom() const override { return m_publishedZoom; }
    void setPublishedZoom(float zoom) override { m_publishedZoom = zoom; }
    void setWorldScale(float scale) override { m_worldScale = scale; }
    void setMaxZoom(float zoom) override { m_maxZoom = zoom; }
    void resetZoom(float zoom) override {
        m_zoom = zoom;
        m_publishedZoom = zoom;
    }
    float worldScale() const { return m_worldScale; }
    float maxZoom() const { return m_maxZoom; }
    /// The last value given to activateAudio.
    bool audioActive() const override { return m_audioActive; }

    GameLua* host() const { return m_game.ptr(); }
    /// The scripts' resource library, which owns the game's registry.
    game::LuaResources* resourceLibrary() const { return m_luaResources.ptr(); }

private:
    float m_worldScale = 1.f;
    float m_zoom = 1.f;
    /// Only compared while a smooth zoom runs; starts at the zoom clamp.
    float m_maxZoom = 100.f;
    float m_zoomFrom = 1.f;
    float m_zoomTo = 1.f;
    float m_zoomTime = -1.f;
    float m_zoomDuration = -1.f;
    bool m_smoothZooming = true;
    float m_publishedZoom = 1.f;
    bool m_audioActive = false;
    bool m_multitouchWheelSimulation = false;
    lang::Ptr<lua::LuaState> m_luaState;
    lang::Ptr<GameLua> m_game;
    std::unique_ptr<GameCenter> m_gameCenter;
    std::unique_ptr<flurry::Flurry> m_analytics;
    gr::Context* m_context;
    lang::Ptr<game::LuaResources> m_luaResources;
    bool m_keyPressedEvents[KEY_COUNT] = {};
    bool m_keyReleasedEvents[KEY_COUNT] = {};
    bool m_wheelEventPending = false;
    bool m_wheelEventSeen = false;
    // The pinch in progress. One application exists per run, so these live as long as
    // the run does.
    bool m_zooming = false;
    float m_pinchStartDistance = 0.f;
    float m_pinchStartScale = 1.f;

    /// Sends "Game crashed" with the exception's message and waits before the frame
    /// passes the exception on.
    void reportCrash(const std::string& message);
    void animateZoom(float dt);
    void followPinch();
    void publishKeys();
    void applyVolumeKeys();
};
