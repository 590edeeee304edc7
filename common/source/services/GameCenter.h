#pragma once

#include <memory>
#include <string>

class GameLua;

namespace framework {
class App;
} // namespace framework
namespace gr {
class Context;
} // namespace gr

/// Bridge between the script host and the platform's leaderboards and achievements:
/// it signs the local player in, posts scores and achievements, loads leaderboards and
/// achievements, and shows the two service screens, which pause the game while they are
/// up. Every result goes to the host's handlers from the service's completions, which
/// the application delivers inside its frame.
class GameCenter {
public:
    /// Hands itself to the session delegate and, where the service exists, has the
    /// delegate watch the player's authentication.
    GameCenter(framework::App* app, GameLua* host, gr::Context* context);
    GameCenter(const GameCenter&) = delete;
    GameCenter& operator=(const GameCenter&) = delete;
    ~GameCenter();

    /// Whether the platform offers the service: it exists and the system is 4.1 or later.
    static bool isGameCenterAvailable();
    /// Signs the local player in without showing errors.
    static void firstInit();
    /// Signs the local player in; errors other than the quiet ones show an alert.
    static void init();
    /// Runs the service's completions that are waiting; a script error in one passes on.
    static void deliverResults();

    /// Publishes an authenticated local player to the script host.
    void enableGameCenter();
    void loadLeaderboardCategories();
    void loadAchievementMetaData();
    void loadAchievements();
    void postHighscore(const std::string& category, double value);
    void unlockAchievement(const std::string& identifier, float percent);
    void getLeaderboardScoresForRange(const std::string& category, int from, int count);
    void showLeaderboards();
    void showAchievement();

    framework::App* app() const { return m_app; }
    GameLua* host() const { return m_host; }

private:
    framework::App* m_app;
    GameLua* m_host;
    [[maybe_unused]] gr::Context* m_context;
    /// Shows the leaderboard or the achievement screen once the service answers.
    void showScreen(bool achievementScreen);
    /// Completions still queued when the bridge goes find it gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
