/*
 * Imitates an asynchronous game service on top of a local store of leaderboards and achievements.
 * A request only queues a function; nothing is checked, read or written until deliverCompletions
 * runs it. At that point the request looks for an error set for its operation, then for a
 * signed-in player, then goes to the store, and hands the outcome to its completion. The queue,
 * the set errors and the one local player are shared by the whole process, and reset returns them
 * to their defaults.
 */
#include "platform/GameKit/GameKit.h"

#include "platform/GameKit/GameKitStore.h"

#include <algorithm>
#include <array>
#include <deque>
#include <utility>

namespace gamekit {

const char* const GKErrorDomain = "GKErrorDomain";

namespace {

struct ServiceState {
    bool available = true;
    std::array<std::optional<Error>, Service::OPERATION_COUNT> errors;
    std::deque<std::function<void()>> queue;
};

ServiceState& state() {
    static ServiceState s_state;
    return s_state;
}

Error notAuthenticated() {
    return Error{GKErrorDomain, GKErrorNotAuthenticated, "The local player is not signed in."};
}

/// The error a request of the local player gets before it reaches the store.
std::optional<Error> requestError(Service::Operation operation) {
    // An error set for the operation wins over the sign-in check, so it is reported even when no
    // player is signed in.
    if (std::optional<Error> error = Service::errorFor(operation))
        return error;
    if (!LocalPlayer::localPlayer().isAuthenticated())
        return notAuthenticated();
    return std::nullopt;
}

/// The players' scores of a board, best first; equal scores by player.
std::vector<Score> ranked(const detail::StoreData::Board& board) {
    std::vector<Score> scores;
    for (const auto& [player, value] : board.scores)
        scores.push_back({player, board.category, value, 0});
    // Being stable, the sort leaves equal scores in the order the board gave them.
    std::stable_sort(scores.begin(), scores.end(),
                     [](const Score& a, const Score& b) { return a.value > b.value; });
    // Ranks are positions counted from 1, so ties still get different ranks: 50, 50 and 30 become
    // 1, 2 and 3.
    for (size_t i = 0; i < scores.size(); ++i)
        scores[i].rank = static_cast<int>(i) + 1;
    return scores;
}

} // namespace

bool Service::available() {
    return state().available;
}

void Service::setAvailable(bool available) {
    state().available = available;
}

// The error stays for later requests of the operation until nullopt replaces it. An operation
// outside the array makes at() throw.
void Service::setError(Operation operation, std::optional<Error> error) {
    state().errors.at(operation) = std::move(error);
}

std::optional<Error> Service::errorFor(Operation operation) {
    return state().errors.at(operation);
}

// Changes only the identity: the sign-in state stays as it is and no observer is told.
void Service::setPlayer(const std::string& playerID, const std::string& alias) {
    LocalPlayer& player = LocalPlayer::localPlayer();
    player.m_playerID = playerID;
    player.m_alias = alias;
}

void Service::post(std::function<void()> completion) {
    state().queue.push_back(std::move(completion));
}

int Service::deliverCompletions() {
    // Completions queued while these run wait for the next delivery.
    size_t count = state().queue.size();
    int ran = 0;
    // The empty check covers a completion that calls reset: with three queued, the first may clear
    // the queue while count is still 2.
    while (count-- > 0 && !state().queue.empty()) {
        // Taken off the queue before it is called, so it may post or reset without destroying the
        // function that is running.
        const std::function<void()> completion = std::move(state().queue.front());
        state().queue.pop_front();
        ++ran;
        completion();
    }
    return ran;
}

int Service::pendingCompletions() {
    return static_cast<int>(state().queue.size());
}

// Queued completions are dropped without being run, and the observers go without being told. The
// player object is assigned over, not replaced, so references to it stay valid.
void Service::reset() {
    state() = ServiceState{};
    LocalPlayer& player = LocalPlayer::localPlayer();
    player = LocalPlayer{};
}

LocalPlayer& LocalPlayer::localPlayer() {
    static LocalPlayer s_player;
    return s_player;
}

void LocalPlayer::setAuthenticated(bool authenticated) {
    // Observers hear only of changes; setting the same state again is silent.
    if (m_authenticated == authenticated)
        return;
    m_authenticated = authenticated;
    // The observers may add or remove observers.
    const auto observers = m_observers;
    // Because the loop walks the copy, an observer removed during the round is still called, and
    // one added waits for the next change.
    for (const auto& [token, observer] : observers)
        observer();
}

// The completion runs before the state changes, so inside it isAuthenticated still gives the old
// answer; the observers follow with the new one. An error signs out a player who was signed in.
void LocalPlayer::authenticateWithCompletionHandler(Completion completion) {
    Service::post([this, completion = std::move(completion)] {
        const std::optional<Error> error = Service::errorFor(Service::AUTHENTICATE);
        if (completion)
            completion(error);
        setAuthenticated(!error);
    });
}

// The returned token is what removeAuthenticationObserver needs; removing an unknown token does
// nothing.
int LocalPlayer::addAuthenticationObserver(std::function<void()> observer) {
    m_observers.emplace_back(m_nextToken, std::move(observer));
    return m_nextToken++;
}

void LocalPlayer::removeAuthenticationObserver(int token) {
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

void Leaderboard::loadCategoriesWithCompletionHandler(
    std::function<void(const std::vector<std::string>&, const std::vector<std::string>&,
                       const std::optional<Error>&)>
        completion) {
    Service::post([completion = std::move(completion)] {
        std::vector<std::string> categories;
        std::vector<std::string> titles;
        // Checked on delivery, so the sign-in state of that moment counts, not the one at the time
        // of the request.
        std::optional<Error> error = requestError(Service::LOAD_CATEGORIES);
        if (!error) {
            if (const std::optional<detail::StoreData> data = detail::readStore(error)) {
                for (const detail::StoreData::Board& board : data->boards) {
                    // The two lists run in parallel: entry i of both belongs to the same board.
                    categories.push_back(board.category);
                    titles.push_back(board.title);
                }
            }
        }
        // Called without a check for empty, so a completion is required here, unlike in the report
        // functions.
        completion(categories, titles, error);
    });
}

void Leaderboard::loadScoresWithCompletionHandler(
    std::function<void(const std::vector<Score>&, const std::optional<Error>&)> completion) {
    // The captured pointer keeps the leaderboard alive until delivery, so the object must be owned
    // by a shared_ptr. Its category and range are read on delivery, and changes made before then
    // take effect.
    Service::post([self = shared_from_this(), completion = std::move(completion)] {
        std::vector<Score> scores;
        std::optional<Error> error = requestError(Service::LOAD_SCORES);
        std::optional<detail::StoreData> data;
        if (!error)
            data = detail::readStore(error);
        if (data) {
            const auto board =
                std::find_if(data->boards.begin(), data->boards.end(),
                             [&](const auto& b) { return b.category == self->category; });
            if (board == data->boards.end()) {
                error = Error{GKErrorDomain, GKErrorInvalidParameter,
                              "No leaderboard " + self->category + "."};
            } else {
                const std::vector<Score> all = ranked(*board);
                // Counts the whole board, not the requested range. This and localPlayerScore keep
                // their earlier values when the request fails.
                self->maxRange = static_cast<int>(all.size());
                self->localPlayerScore.reset();
                const std::string& local = LocalPlayer::localPlayer().playerID();
                for (const Score& score : all) {
                    // Tested before the range, so the local player's score is found even when it
                    // lies outside the scores asked for.
                    if (score.playerID == local)
                        self->localPlayerScore = score;
                    // With rangeLocation 3 and rangeLength 2, ranks 3 and 4 pass. Comparing a
                    // difference avoids a sum that a very large length could overflow.
                    if (score.rank >= self->rangeLocation &&
                        score.rank - self->rangeLocation < self->rangeLength)
                        scores.push_back(score);
                }
            }
        }
        completion(scores, error);
    });
}

void reportScore(const std::string& category, int64_t value, Completion completion) {
    Service::post([category, value, completion = std::move(completion)] {
        std::optional<Error> error = requestError(Service::REPORT_SCORE);
        std::optional<detail::StoreData> data;
        if (!error)
            data = detail::readStore(error);
        if (data) {
            auto board = std::find_if(data->boards.begin(), data->boards.end(),
                                      [&](const auto& b) { return b.category == category; });
            if (board == data->boards.end()) {
                error = Error{GKErrorDomain, GKErrorInvalidParameter,
                              "No leaderboard " + category + "."};
            } else {
                const std::string& player = LocalPlayer::localPlayer().playerID();
                auto best = board->scores.find(player);
                // Only a first or higher score is stored. With a best of 500, a report of 300
                // writes nothing and still completes without an error.
                if (best == board->scores.end() || best->second < value) {
                    board->scores[player] = value;
                    detail::writeStore(*data, error);
                }
            }
        }
        if (completion)
            completion(error);
    });
}

void reportAchievement(const std::string& identifier, double percentComplete,
                       Completion completion) {
    Service::post([identifier, percentComplete, completion = std::move(completion)] {
        std::optional<Error> error = requestError(Service::REPORT_ACHIEVEMENT);
        std::optional<detail::StoreData> data;
        if (!error)
            data = detail::readStore(error);
        if (data) {
            // Progress is accepted only for achievements that the store describes.
            const bool known = std::any_of(
                data->descriptions.begin(), data->descriptions.end(),
                [&](const AchievementDescription& d) { return d.identifier == identifier; });
            if (!known) {
                error = Error{GKErrorDomain, GKErrorInvalidParameter,
                              "No achievement " + identifier + "."};
            } else {
                // Kept within 0 to 100, so a report of 150 is stored as 100.
                const double percent = std::clamp(percentComplete, 0.0, 100.0);
                // A player's first report creates the entry here; it is then empty, so the report
                // counts as new and is written.
                std::map<std::string, double>& progress =
                    data->achievements[LocalPlayer::localPlayer().playerID()];
                auto old = progress.find(identifier);
                // Progress never goes down: after 80, a report of 60 leaves the store alone.
                if (old == progress.end() || old->second < percent) {
                    progress[identifier] = percent;
                    detail::writeStore(*data, error);
                }
            }
        }
        if (completion)
            completion(error);
    });
}

void loadAchievements(
    std::function<void(const std::vector<Achievement>*, const std::optional<Error>&)> completion) {
    Service::post([completion = std::move(completion)] {
        std::optional<Error> error = requestError(Service::LOAD_ACHIEVEMENTS);
        std::optional<detail::StoreData> data;
        if (!error)
            data = detail::readStore(error);
        // Points into data, which therefore has to live until the list below is built.
        const std::map<std::string, double>* progress = nullptr;
        if (data) {
            const auto found = data->achievements.find(LocalPlayer::localPlayer().playerID());
            if (found != data->achievements.end())
                progress = &found->second;
        }
        // A player with nothing stored gets null rather than an empty list.
        if (!progress) {
            completion(nullptr, error);
            return;
        }
        std::vector<Achievement> achievements;
        for (const auto& [identifier, percent] : *progress) {
            // An achievement without a description counts as not hidden.
            bool hidden = false;
            for (const AchievementDescription& d : data->descriptions)
                if (d.identifier == identifier)
                    hidden = d.hidden;
            // Completion is worked out from the percentage, so 99.9 is not yet complete and 100
            // is.
            achievements.push_back({identifier, percent, percent >= 100.0, hidden});
        }
        completion(&achievements, error);
    });
}

void loadAchievementDescriptions(
    std::function<void(const std::vector<AchievementDescription>*, const std::optional<Error>&)>
        completion) {
    Service::post([completion = std::move(completion)] {
        std::optional<Error> error = requestError(Service::LOAD_DESCRIPTIONS);
        std::optional<detail::StoreData> data;
        if (!error)
            data = detail::readStore(error);
        // An empty set of descriptions is given as null too, so the completion must test the
        // pointer.
        if (!data || data->descriptions.empty()) {
            completion(nullptr, error);
            return;
        }
        // The list belongs to this call, so a completion that wants to keep it must copy it.
        completion(&data->descriptions, error);
    });
}

} // namespace gamekit
