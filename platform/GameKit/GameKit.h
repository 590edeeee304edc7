#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gamekit {

/// The domain of the service's own errors.
extern const char* const GKErrorDomain;

/// Codes of the service's own errors that callers tell apart.
enum ErrorCode {
    GKErrorUnknown = 0,
    GKErrorCommunicationsFailure = 2,
    GKErrorNotAuthenticated = 6,
    GKErrorInvalidPlayer = 7,
    GKErrorNotSupported = 16,
    GKErrorInvalidParameter = 17,
};

struct Error {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
};
using Completion = std::function<void(const std::optional<Error>& error)>;

/// The service's side that a test or a developer sets, and the queue of completions.
/// Every request answers through its completion, which waits in the queue until
/// deliverCompletions runs it on the main thread, never inside the request.
class Service {
public:
    /// The requests whose answer a test can make fail.
    enum Operation {
        AUTHENTICATE,
        LOAD_CATEGORIES,
        LOAD_SCORES,
        REPORT_SCORE,
        LOAD_DESCRIPTIONS,
        LOAD_ACHIEVEMENTS,
        REPORT_ACHIEVEMENT,
        OPERATION_COUNT
    };

    /// The file below the app-data folder that keeps leaderboards, scores, achievement
    /// descriptions and each player's achievements.
    static constexpr const char* kStoreFile = "gamecenter.json";

    /// Whether the service exists on this system (true unless a test says otherwise).
    static bool available();
    static void setAvailable(bool available);
    /// Every later request of the kind fails with the error until it is cleared.
    static void setError(Operation operation, std::optional<Error> error);
    /// The player that authentication signs in.
    static void setPlayer(const std::string& playerID, const std::string& alias);

    /// Runs the completions queued before it started, in order; returns how many ran. A
    /// completion that throws leaves the rest queued, and the exception passes on.
    static int deliverCompletions();
    static int pendingCompletions();
    /// Drops the queue, the errors, the player's sign-in and the observers, and makes
    /// the service available again.
    static void reset();

    /// Queues a completion (for the layer's own requests).
    static void post(std::function<void()> completion);
    static std::optional<Error> errorFor(Operation operation);
};

/// The player of this device.
class LocalPlayer {
public:
    static LocalPlayer& localPlayer();

    bool isAuthenticated() const { return m_authenticated; }
    const std::string& playerID() const { return m_playerID; }
    const std::string& alias() const { return m_alias; }

    /// Signs the player in. On success the completion comes first, then the
    /// authentication-changed observers when the state changed; a failure signs the
    /// player out, with the observers told likewise.
    void authenticateWithCompletionHandler(Completion completion);

    /// The authentication-changed notification. Returns a token for removing it.
    int addAuthenticationObserver(std::function<void()> observer);
    void removeAuthenticationObserver(int token);

private:
    friend class Service;
    bool m_authenticated = false;
    std::string m_playerID = "G:1000000001";
    std::string m_alias = "Player";
    std::vector<std::pair<int, std::function<void()>>> m_observers;
    int m_nextToken = 1;

    void setAuthenticated(bool authenticated);
};

/// One score of a leaderboard.
struct Score {
    std::string playerID;
    std::string category;
    int64_t value = 0;
    int rank = 0;
};

/// A leaderboard request: which category and which ranks. Its answer also fills
/// maxRange and localPlayerScore.
class Leaderboard : public std::enable_shared_from_this<Leaderboard> {
public:
    enum PlayerScope { PLAYER_SCOPE_GLOBAL = 0, PLAYER_SCOPE_FRIENDS = 1 };
    enum TimeScope { TIME_SCOPE_TODAY = 0, TIME_SCOPE_WEEK = 1, TIME_SCOPE_ALL_TIME = 2 };

    int playerScope = PLAYER_SCOPE_GLOBAL;
    int timeScope = TIME_SCOPE_ALL_TIME;
    /// The first rank, from 1, and how many ranks.
    int rangeLocation = 1;
    int rangeLength = 10;
    std::string category;

    /// The number of scores the leaderboard holds, once loaded.
    int maxRange = 0;
    std::optional<Score> localPlayerScore;

    /// The categories with their titles, in the order the service keeps them.
    static void loadCategoriesWithCompletionHandler(
        std::function<void(const std::vector<std::string>& categories,
                           const std::vector<std::string>& titles, const std::optional<Error>&)>
            completion);
    /// The scores of the ranks asked for, best first. The leaderboard is kept alive
    /// until the completion has run.
    void loadScoresWithCompletionHandler(
        std::function<void(const std::vector<Score>& scores, const std::optional<Error>&)>
            completion);
};

/// Reports the local player's score; a leaderboard keeps each player's best.
void reportScore(const std::string& category, int64_t value, Completion completion);

struct Achievement {
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
};

struct AchievementDescription {
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    bool hidden = false;
};

/// Reports the local player's progress; an achievement keeps the highest percentage.
void reportAchievement(const std::string& identifier, double percentComplete,
                       Completion completion);
/// The local player's achievements; no list at all while the player has none.
void loadAchievements(
    std::function<void(const std::vector<Achievement>* achievements, const std::optional<Error>&)>
        completion);
/// The game's achievements; no list at all while the service knows none.
void loadAchievementDescriptions(
    std::function<void(const std::vector<AchievementDescription>* descriptions,
                       const std::optional<Error>&)>
        completion);

} // namespace gamekit
