#pragma once

class GameApp;
class GameLua;

namespace gr {
class Context;
} // namespace gr

/// Bridge between the script host and the platform's leaderboards and achievements.
/// This platform has no such service, so the bridge reports itself unavailable and
/// the game runs without it.
class GameCenter {
public:
    GameCenter(GameApp* app, GameLua* host, gr::Context* context);
    GameCenter(const GameCenter&) = delete;
    GameCenter& operator=(const GameCenter&) = delete;
    ~GameCenter();

    /// Whether the platform offers the service.
    static bool isGameCenterAvailable();
    /// Signs the local player in without showing errors.
    static void firstInit();

private:
    [[maybe_unused]] GameApp* m_app;
    [[maybe_unused]] GameLua* m_host;
    [[maybe_unused]] gr::Context* m_context;
};
