/*
 * Drives the local GameKit service through sign-in, scores, achievements and the two screens. A
 * request does not answer inside its own call: its completion is queued in Service, whose static
 * state the tests share, and runs when deliverCompletions() is called. Tests therefore issue
 * requests, pump, and only then look at what the callbacks captured. Scores and achievements rest
 * on a JSON store in the documents folder, which a test writes before its requests and may read
 * back to see what was kept or left untouched.
 */
#include "platform/GameKit/GameKit.h"

#include "platform/GameKit/GameKitStore.h"
#include "platform/GameKit/Screens.h"
#include "tests/io/std/RootFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using gamekit::Service;

// Two leaderboards, the second with no "scores" at all, and two achievements, the second hidden.
// The local player G:1 has no entry, so what a test later finds under that id was reported by the
// test.
const char* const kStore = R"({
  "leaderboards": [
    {"category": "world1", "title": "World 1", "scores": {"G:2": 500, "G:3": 900}},
    {"category": "empty", "title": "Nobody yet"}
  ],
  "achievements": [
    {"identifier": "first", "title": "First", "achievedDescription": "Did it"},
    {"identifier": "secret", "title": "Secret", "achievedDescription": "Hush", "hidden": true}
  ]
})";

// Service is static, so it is reset both before and after a test: a player, a forced error or a
// queued completion would otherwise reach the next one.
class GameKitTest : public iotest::RootFixture {
protected:
    GameKitTest() {
        Service::reset();
        Service::setPlayer("G:1", "Ann");
    }
    ~GameKitTest() override { Service::reset(); }

    std::string storePath() const { return documents() + "/" + Service::kStoreFile; }
    void writeStore(const std::string& text) const { iotest::writeFile(storePath(), text); }

    // A null handler still queues a completion, which has to be pumped before the player counts as
    // signed in. The assertion ends this helper alone, not the test that calls it.
    void signIn() {
        gamekit::LocalPlayer::localPlayer().authenticateWithCompletionHandler(nullptr);
        Service::deliverCompletions();
        ASSERT_TRUE(gamekit::LocalPlayer::localPlayer().isAuthenticated());
    }

    /// The ranks and scores of a request, as "rank:player=value" texts.
    std::vector<std::string> scores(const std::string& category, int from, int count,
                                    std::shared_ptr<gamekit::Leaderboard>* kept = nullptr) {
        // The callback below captures locals by reference, so the pump has to run before this
        // method returns. The board is handed out through kept because loading also fills in its
        // maxRange and localPlayerScore.
        auto board = std::make_shared<gamekit::Leaderboard>();
        board->category = category;
        board->rangeLocation = from;
        board->rangeLength = count;
        std::vector<std::string> out;
        bool answered = false;
        board->loadScoresWithCompletionHandler(
            [&](const std::vector<gamekit::Score>& got, const std::optional<gamekit::Error>& e) {
                answered = true;
                if (e)
                    out.push_back("error " + std::to_string(e->code));
                for (const gamekit::Score& s : got)
                    out.push_back(std::to_string(s.rank) + ":" + s.playerID + "=" +
                                  std::to_string(s.value));
            });
        Service::deliverCompletions();
        EXPECT_TRUE(answered);
        if (kept)
            *kept = board;
        return out;
    }
};

TEST_F(GameKitTest, AuthenticationAnswersFromThePumpThenTellsTheObservers) {
    std::vector<std::string> seen;
    gamekit::LocalPlayer& player = gamekit::LocalPlayer::localPlayer();
    // The observer notes the state at the moment it is told, so the order of the texts in seen
    // shows whether handler or observer ran first.
    player.addAuthenticationObserver(
        [&] { seen.push_back(player.isAuthenticated() ? "in" : "out"); });
    player.authenticateWithCompletionHandler([&](const std::optional<gamekit::Error>& error) {
        seen.push_back(error ? "failed" : "succeeded");
    });
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Service::pendingCompletions(), 1);
    EXPECT_EQ(Service::deliverCompletions(), 1);
    // The handler is answered first and the observer second, both within the single completion
    // that was counted.
    EXPECT_EQ(seen, (std::vector<std::string>{"succeeded", "in"}));
    EXPECT_EQ(player.playerID(), "G:1");
    EXPECT_EQ(player.alias(), "Ann");

    // Signing in again changes nothing; a failure signs the player out.
    player.authenticateWithCompletionHandler(nullptr);
    Service::deliverCompletions();
    // The size stays at 2: the player was signed in already, so the observer is not told again.
    EXPECT_EQ(seen.size(), 2u);
    Service::setError(Service::AUTHENTICATE,
                      gamekit::Error{gamekit::GKErrorDomain, 7, "Invalid player"});
    std::optional<gamekit::Error> got;
    player.authenticateWithCompletionHandler(
        [&](const std::optional<gamekit::Error>& error) { got = error; });
    Service::deliverCompletions();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->domain, "GKErrorDomain");
    EXPECT_EQ(got->code, 7);
    EXPECT_FALSE(player.isAuthenticated());
    EXPECT_EQ(seen.back(), "out");
}

TEST_F(GameKitTest, ScoresKeepEachPlayersBestAndAreRankedBestFirst) {
    writeStore(kStore);
    signIn();
    std::vector<std::optional<gamekit::Error>> answers;
    // The middle report is lower than the first and still succeeds; it just does not replace the
    // 700. The last one raises the best to 1000, ahead of the stored 900 and 500.
    for (int64_t value : {700, 650, 1000})
        gamekit::reportScore("world1", value,
                             [&](const std::optional<gamekit::Error>& e) { answers.push_back(e); });
    Service::deliverCompletions();
    ASSERT_EQ(answers.size(), 3u);
    for (const auto& answer : answers)
        EXPECT_FALSE(answer);

    std::shared_ptr<gamekit::Leaderboard> board;
    EXPECT_EQ(scores("world1", 1, 10, &board),
              (std::vector<std::string>{"1:G:1=1000", "2:G:3=900", "3:G:2=500"}));
    EXPECT_EQ(board->maxRange, 3);
    ASSERT_TRUE(board->localPlayerScore);
    EXPECT_EQ(board->localPlayerScore->rank, 1);
    // Ranges count from 1 and ranks belong to the whole board: location 2 with length 1 gives the
    // second player, still ranked 2.
    EXPECT_EQ(scores("world1", 2, 1), (std::vector<std::string>{"2:G:3=900"}));
    // Location 4 lies past the three players. That gives an empty answer without an error, as does
    // a board without scores, while an unknown category is an error.
    EXPECT_TRUE(scores("world1", 4, 5).empty());
    EXPECT_TRUE(scores("empty", 1, 1).empty());
    EXPECT_EQ(scores("unknown", 1, 1), (std::vector<std::string>{"error 17"}));
}

TEST_F(GameKitTest, ScoresSurviveInTheAppDataFolder) {
    writeStore(kStore);
    signIn();
    gamekit::reportScore("empty", 42, nullptr);
    Service::deliverCompletions();
    const std::optional<gamekit::detail::StoreData> data =
        gamekit::detail::parseStore(iotest::readFile(storePath()));
    ASSERT_TRUE(data);
    ASSERT_EQ(data->boards.size(), 2u);
    // The board had no scores before, so the entry for G:1 comes from the report. The counts
    // around it show that rewriting the file kept the other board and both descriptions.
    EXPECT_EQ(data->boards[1].scores.at("G:1"), 42);
    EXPECT_EQ(data->descriptions.size(), 2u);
}

TEST_F(GameKitTest, RequestsOfAPlayerWhoIsNotSignedInFail) {
    writeStore(kStore);
    std::optional<gamekit::Error> error;
    gamekit::reportScore("world1", 5, [&](const std::optional<gamekit::Error>& e) { error = e; });
    Service::deliverCompletions();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, gamekit::GKErrorNotAuthenticated);
    // The refused report leaves the file byte for byte as it was, even though the category exists.
    EXPECT_EQ(iotest::readFile(storePath()), kStore);
}

TEST_F(GameKitTest, ADamagedStoreIsAnErrorAndStaysAsItWas) {
    signIn();
    // The texts break in different places: an unclosed object, an array at the top, an object
    // where the list of leaderboards belongs, a score that is not whole, and a text where a
    // player's number belongs.
    for (const char* damaged : {"{", "[]", R"({"leaderboards": {}})",
                                R"({"leaderboards": [{"category": "c", "scores": {"p": 1.5}}]})",
                                R"({"players": {"G:1": {"a": "x"}}})"}) {
        writeStore(damaged);
        std::optional<gamekit::Error> error;
        gamekit::reportScore("c", 5, [&](const std::optional<gamekit::Error>& e) { error = e; });
        Service::deliverCompletions();
        ASSERT_TRUE(error) << damaged;
        // The damage is what gets reported, although most of these texts also lack a board "c".
        // The file is not replaced by a fresh store, so its contents can still be rescued by hand.
        EXPECT_EQ(error->localizedDescription, "gamecenter.json is damaged") << damaged;
        EXPECT_EQ(iotest::readFile(storePath()), damaged);
    }
}

TEST_F(GameKitTest, AchievementsKeepTheHighestPercentageAndCompleteAtAHundred) {
    writeStore(kStore);
    signIn();
    bool answered = false;
    // Loaded before anything is reported: a player without progress gets a null list and no error,
    // so callers must test the pointer before using it.
    gamekit::loadAchievements(
        [&](const std::vector<gamekit::Achievement>* list, const std::optional<gamekit::Error>& e) {
            answered = true;
            EXPECT_EQ(list, nullptr);
            EXPECT_FALSE(e);
        });
    gamekit::reportAchievement("first", 40.0, nullptr);
    gamekit::reportAchievement("secret", 100.0, nullptr);
    // Lower than the 40 reported above, so the stored percentage must stay at 40.
    gamekit::reportAchievement("first", 20.0, nullptr);
    std::optional<gamekit::Error> unknown;
    gamekit::reportAchievement("nope", 100.0,
                               [&](const std::optional<gamekit::Error>& e) { unknown = e; });
    Service::deliverCompletions();
    EXPECT_TRUE(answered);
    ASSERT_TRUE(unknown);

    std::vector<gamekit::Achievement> got;
    gamekit::loadAchievements(
        [&](const std::vector<gamekit::Achievement>* list, const std::optional<gamekit::Error>&) {
            ASSERT_NE(list, nullptr);
            got = *list;
        });
    Service::deliverCompletions();
    // The unknown "nope" left no entry, and the two reports for "first" share one.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].identifier, "first");
    EXPECT_EQ(got[0].percentComplete, 40.0);
    EXPECT_FALSE(got[0].completed);
    EXPECT_EQ(got[1].identifier, "secret");
    EXPECT_TRUE(got[1].completed);
    // The report carried no such flag; it comes from the achievement's description in the store.
    EXPECT_TRUE(got[1].hidden);
}

TEST_F(GameKitTest, ACompletionThatThrowsLeavesTheRestQueued) {
    signIn();
    int later = 0;
    gamekit::Leaderboard::loadCategoriesWithCompletionHandler(
        [](const auto&, const auto&, const auto&) { throw std::runtime_error("script"); });
    gamekit::Leaderboard::loadCategoriesWithCompletionHandler(
        [&](const auto&, const auto&, const auto&) { ++later; });
    EXPECT_THROW(Service::deliverCompletions(), std::runtime_error);
    // The throwing completion has left the queue before the exception gets out, so the next pump
    // goes on with the second one and does not throw again.
    EXPECT_EQ(Service::pendingCompletions(), 1);
    Service::deliverCompletions();
    EXPECT_EQ(later, 1);
}

// Counts the finish calls of both screens, so one object can serve as delegate to either.
class Finished : public gamekit::LeaderboardViewControllerDelegate,
                 public gamekit::AchievementViewControllerDelegate {
public:
    int leaderboards = 0;
    int achievements = 0;
    void leaderboardViewControllerDidFinish(gamekit::LeaderboardViewController*) override {
        ++leaderboards;
    }
    void achievementViewControllerDidFinish(gamekit::AchievementViewController*) override {
        ++achievements;
    }
};

TEST(GameKitScreensTest, AKeyOrAFinishedTapClosesAScreen) {
    Finished delegate;
    gamekit::LeaderboardViewController leaderboard;
    leaderboard.setLeaderboardDelegate(&delegate);
    gamekit::AchievementViewController achievements;
    achievements.setAchievementDelegate(&delegate);
    // The start of a touch closes nothing; the screen waits for the touch to end.
    leaderboard.touchesBegan({});
    EXPECT_EQ(delegate.leaderboards, 0);
    leaderboard.touchesEnded({});
    leaderboard.pressesBegan("SPACE");
    achievements.pressesBegan("A");
    // Two calls, one from the ended touch and one from the key. They arrive directly, with no pump
    // in between, and the key's name makes no difference.
    EXPECT_EQ(delegate.leaderboards, 2);
    EXPECT_EQ(delegate.achievements, 1);
}

} // namespace
