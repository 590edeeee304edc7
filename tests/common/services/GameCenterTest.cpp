/*
 * Drives the bridge between the game script and the game service, with a service that reads its
 * boards and achievements from a JSON store. A request leaves a completion pending until the test
 * delivers it, so a test can look at the state before and after the answer. The outcome is read
 * from the script's globals, from the calls string that the script callbacks fill, from the
 * recorded stop and start of the updates, and from the platform's alerts. The service's state is
 * static, so it is reset before and after each test.
 */
#include "services/GameCenter.h"

#include "lua/LuaException.h"
#include "platform/GameKit/GameKit.h"
#include "platform/GameKit/GameKitStore.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/HeadlessPlatform.h"
#include "platform/UIKit/View.h"
#include "platform/UIKit/ViewController.h"
#include "platform/UIKit/Window.h"
#include "tests/common/WorldFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using gamekit::Service;

// The local player G:1 has no score on "world1" but has already completed "first". The board
// "empty" has no scores, and "secret" is hidden and not yet completed, so the tests have both
// states of boards and achievements to start from.
const char* const kStore = R"({
  "leaderboards": [
    {"category": "world1", "title": "World 1", "scores": {"G:2": 500, "G:3": 900}},
    {"category": "empty", "title": "Nobody yet"}
  ],
  "achievements": [
    {"identifier": "first", "title": "First", "achievedDescription": "Did it"},
    {"identifier": "secret", "title": "Secret", "achievedDescription": "Hush", "hidden": true}
  ],
  "players": {"G:1": {"first": 100}}
})";

class NoDelegate : public uikit::ApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(uikit::Application&) override { return true; }
};

/// A host with the bridge, in a running application whose window the service screens
/// are shown over, and the service's store in the app-data folder.
class GameCenterTest : public worldtest::HostFixture {
protected:
    uikit::HeadlessPlatform m_platform{uikit::DeviceDescription(), uikit::Size{320, 480}, 1.f, -1};
    NoDelegate m_delegate;
    // Built from the platform and the delegate, which therefore have to be declared above it.
    std::unique_ptr<uikit::Application> m_application =
        std::make_unique<uikit::Application>(m_platform, m_delegate);
    uikit::View m_view{uikit::Rect{{}, {320, 480}}};
    uikit::ViewController m_root{&m_view};
    uikit::Window m_window{uikit::Rect{{}, {320, 480}}};
    // Made at the end of the constructor, when the window is shown and the script is loaded, and
    // released first in the destructor.
    std::unique_ptr<GameCenter> m_bridge;

    GameCenterTest() {
        Service::reset();
        Service::setPlayer("G:1", "Ann");
        m_window.setRootViewController(&m_root);
        m_application->launch();
        m_window.makeKeyAndVisible();
        // Written anew for each test, so a score posted by one test is not found by the next.
        iotest::writeFile(documents() + "/" + Service::kStoreFile, kStore);
        // Each callback adds its name and a semicolon to calls, which shows order and repetition.
        // Two entries share the id 'secret' and only the second has an icon, to show which of them
        // the bridge takes.
        run("calls = ''\n"
            "local function note(s) calls = calls .. s .. ';' end\n"
            "function enableGameCenter() note('enable') end\n"
            "function disableGameCenter() note('disable') end\n"
            "function hideLoadingInitGameCenter() note('hideInit') end\n"
            "function setIndicatorPositions() note('indicators') end\n"
            "function gameCenterAchievementsLoaded() note('achievementsLoaded') end\n"
            "function achievementRegisteredCallback(id) note('registered ' .. id) end\n"
            "function hideLoadingLeaderboards() note('hideLeaderboards') end\n"
            "function hideLoadingAchievements() note('hideAchievements') end\n"
            "leaderboards = { world = 'world1', other = 'empty' }\n"
            "achievements = { a = { id = 'first', icon = 'first.png' }, b = { id = 'secret' },\n"
            "                 c = { id = 'secret', icon = 'secret.png' } }\n");
        m_bridge = std::make_unique<GameCenter>(&m_app, m_host.ptr(), m_context.ptr());
    }
    ~GameCenterTest() override {
        // The bridge goes before the service is reset and before the application and the host it
        // works with are destroyed.
        m_bridge.reset();
        Service::reset();
    }

    /// Delivers completions until none is left; returns the log meanwhile.
    std::string deliver() {
        // The loop is needed because one answer can lead to new requests: a sign-in is followed by
        // the loading of the leaderboards and achievements.
        testing::internal::CaptureStdout();
        while (Service::pendingCompletions() > 0)
            GameCenter::deliverResults();
        return testing::internal::GetCapturedStdout();
    }
    std::string calls() { return m_host->getString("calls"); }
    void clearCalls() { m_host->setString("calls", ""); }
    // The table is fetched anew on each call, so a test sees the current one even after the bridge
    // or the script has replaced it.
    lua::LuaTable gameCenter() { return m_host->getTable("gameCenter"); }
    lua::LuaTable board(const char* category) {
        return gameCenter().getTable("leaderboards").getTable(category);
    }
    lua::LuaTable achievement(const char* identifier) {
        return gameCenter().getTable("achievements").getTable(identifier);
    }
    // Brings a test to the signed-in state and then empties both records, so that later checks see
    // only what the test itself causes. A failed ASSERT leaves this helper but not the test that
    // called it.
    void signIn() {
        GameCenter::firstInit();
        deliver();
        ASSERT_TRUE(m_host->getBoolean("gameCenterEnabled"));
        clearCalls();
        m_os.calls.clear();
    }
    // Returns only what is printed while the script runs. Output of a completion comes later, so
    // callers that need it append the result of deliver().
    std::string logOf(const std::string& text) {
        testing::internal::CaptureStdout();
        run(text);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(GameCenterTest, SigningInPublishesThePlayerItsLeaderboardsAndItsAchievements) {
    GameCenter::firstInit();
    // The request alone calls nothing in the script; the callbacks wait for the delivery.
    EXPECT_EQ(calls(), "");
    const std::string log = deliver();
    EXPECT_NE(log.find("authenticateWithCompletionHandler succeeded!\n"), std::string::npos);
    EXPECT_NE(log.find("authentication changed to enabled!\n"), std::string::npos);
    // The order matters: the script hears that the service is enabled before the loading sign goes
    // and before the achievements arrive.
    EXPECT_EQ(calls(), "enable;hideInit;achievementsLoaded;");
    EXPECT_TRUE(m_host->getBoolean("gameCenterEnabled"));
    EXPECT_TRUE(m_host->getBoolean("gameCenterSupported"));
    EXPECT_EQ(gameCenter().getString("localPlayerID"), "G:1");
    EXPECT_EQ(gameCenter().getString("localPlayerAlias"), "Ann");

    EXPECT_FALSE(gameCenter().getTable("leaderboards").getBoolean("loading"));
    lua::LuaTable world = board("world1");
    EXPECT_EQ(world.getString("title"), "World 1");
    EXPECT_FALSE(world.getBoolean("posted"));
    EXPECT_FALSE(world.getBoolean("loading"));
    // The range is the number of entries on the board, two here, although only the top one is
    // loaded: key 1 is filled and key 2 is nil. The local rank is 0 because G:1 has no score yet.
    EXPECT_EQ(world.getNumber("range"), 2.f);
    EXPECT_EQ(world.getNumber("localRank"), 0.f);
    const lua::LuaTable top = world.getTable(1);
    // G:3 leads with 900 against 500 for G:2, whatever their order in the store.
    EXPECT_EQ(top.getString("playerID"), "G:3");
    EXPECT_EQ(top.getNumber("score"), 900.f);
    EXPECT_EQ(top.getNumber("rank"), 1.f);
    // The alias is present as an empty string, not nil, so a script can use it without a check.
    EXPECT_TRUE(top.isString("alias"));
    EXPECT_EQ(top.getString("alias"), "");
    EXPECT_EQ(top.getString("formattedValue"), "");
    EXPECT_TRUE(world.isNil(2));
    // A leaderboard without entries gets no answer and stays loading.
    EXPECT_TRUE(board("empty").getBoolean("loading"));
    EXPECT_TRUE(board("empty").isNil("range"));

    EXPECT_FALSE(gameCenter().getTable("achievements").getBoolean("loading"));
    EXPECT_EQ(achievement("first").getString("title"), "First");
    EXPECT_EQ(achievement("first").getString("achievedText"), "Did it");
    EXPECT_EQ(achievement("first").getString("icon"), "first.png");
    EXPECT_TRUE(achievement("first").getBoolean("completed"));
    EXPECT_EQ(achievement("first").getNumber("percentComplete"), 100.f);
    // The entry without an icon is passed over for the next with the same id.
    EXPECT_EQ(achievement("secret").getString("icon"), "secret.png");
    EXPECT_FALSE(achievement("secret").getBoolean("completed"));
    // The hidden mark of the store is not passed on to the script.
    EXPECT_TRUE(achievement("secret").isNil("hidden"));
}

// Code 16 removes the support and never alerts. Codes 2 and 7 stay silent even when alerts are
// wanted, and code 3 is shown only then. The filter holds for GKErrorDomain alone: code 16 from
// another domain is shown like an ordinary error and keeps the support.
TEST_F(GameCenterTest, AuthenticationErrorsAreFilteredByCode) {
    struct Case {
        const char* domain;
        int code;
        bool alerts;
        bool shown;
        bool supportRemoved;
    };
    const Case kCases[] = {
        {"GKErrorDomain", 16, false, false, true}, {"GKErrorDomain", 16, true, false, true},
        {"GKErrorDomain", 2, true, false, false},  {"GKErrorDomain", 7, true, false, false},
        {"GKErrorDomain", 3, true, true, false},   {"GKErrorDomain", 3, false, false, false},
        {"OtherDomain", 16, true, true, false},
    };
    for (const Case& c : kCases) {
        const std::string name = std::string(c.domain) + " " + std::to_string(c.code) +
                                 (c.alerts ? " with alerts" : " silently");
        // Each round gets a new bridge on a reset service, since a code 16 in an earlier round
        // would leave the old bridge without sign-in results.
        m_bridge.reset();
        Service::reset();
        // Set back to true by hand, so that a removal in one round is not mistaken for one in the
        // next.
        m_host->setBoolean("gameCenterSupported", true);
        clearCalls();
        m_bridge = std::make_unique<GameCenter>(&m_app, m_host.ptr(), m_context.ptr());
        Service::setError(Service::AUTHENTICATE,
                          gamekit::Error{c.domain, c.code, "No service " + name});
        // The platform keeps the alerts of all rounds, so the check is on the growth of the list
        // and not on its size.
        const size_t alertsBefore = m_platform.alerts().size();
        // The script's initGameCenter asks for alerts, while firstInit signs in silently.
        if (c.alerts)
            run("initGameCenter()");
        else
            GameCenter::firstInit();
        const std::string log = deliver();
        EXPECT_NE(log.find("authenticateWithCompletionHandler failed!\n"), std::string::npos)
            << name;
        if (c.shown) {
            ASSERT_EQ(m_platform.alerts().size(), alertsBefore + 1) << name;
            EXPECT_EQ(m_platform.alerts().back(), "No service " + name);
            // The alert is answered so that it does not stay open into the next round.
            uikit::Event answer;
            answer.type = uikit::Event::ALERT_ANSWER;
            m_application->dispatch(answer);
        } else {
            EXPECT_EQ(m_platform.alerts().size(), alertsBefore) << name;
        }
        // Of these cases, only the removal of support reaches the script, as a single disable
        // call. The other failures call nothing, because the player was not signed in before.
        EXPECT_EQ(m_host->getBoolean("gameCenterSupported"), !c.supportRemoved) << name;
        EXPECT_EQ(calls(), c.supportRemoved ? "disable;" : "") << name;

        // After code 16 the bridge no longer follows the player's sign-in.
        Service::setError(Service::AUTHENTICATE, std::nullopt);
        // The error is gone, so this sign-in succeeds, and an enable call shows whether the bridge
        // still listens. The string is searched, not compared, because it still holds the calls of
        // the first attempt.
        GameCenter::firstInit();
        deliver();
        EXPECT_EQ(calls().find("enable;") != std::string::npos, !c.supportRemoved) << name;
    }
}

TEST_F(GameCenterTest, AnAlertShowsItsTitleAndOneOkButton) {
    Service::setError(Service::AUTHENTICATE, gamekit::Error{"GKErrorDomain", 3, "Denied"});
    // Like the script's initGameCenter, init lets an error be shown; firstInit would keep code 3
    // silent.
    GameCenter::init();
    deliver();
    ASSERT_EQ(m_platform.alerts(), (std::vector<std::string>{"Denied"}));
}

TEST_F(GameCenterTest, AScoreIsTruncatedLoggedPostedAndItsTopEntryReloaded) {
    signIn();
    // The log shows the value before it is cut; the service receives 1234.
    std::string log = logOf("postHighscore('world1', 1234.9)");
    log += deliver();
    // Script numbers are single precision.
    EXPECT_NE(log.find("GameCenter : postHighscore: world1, value: 1234.900024\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("reportScoreWithCompletionHandler succeeded for world1!\n"),
              std::string::npos)
        << log;
    // The store file is read back to show that the score was saved and not just copied into the
    // script's table.
    const std::optional<gamekit::detail::StoreData> store =
        gamekit::detail::parseStore(iotest::readFile(documents() + "/" + Service::kStoreFile));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->boards[0].scores.at("G:1"), 1234);
    EXPECT_TRUE(board("world1").getBoolean("posted"));
    EXPECT_EQ(board("world1").getTable(1).getString("playerID"), "G:1");
    EXPECT_EQ(board("world1").getTable(1).getNumber("score"), 1234.f);
    // 1234 beats 900, so the local player takes rank 1, and as a new entry on the board raises the
    // range from 2 to 3.
    EXPECT_EQ(board("world1").getNumber("localRank"), 1.f);
    EXPECT_EQ(board("world1").getNumber("localScore"), 1234.f);
    EXPECT_EQ(board("world1").getNumber("range"), 3.f);

    // An unknown category is found out only by the service, so the request is made and its failure
    // is logged at delivery.
    std::string failed = logOf("postHighscore('unknown', 5)");
    failed += deliver();
    EXPECT_NE(failed.find("reportScoreWithCompletionHandler failed for unknown!\n"),
              std::string::npos);
}

TEST_F(GameCenterTest, ScoresArePostedOnlyWhileGameCenterIsEnabled) {
    signIn();
    // Only the boolean true lets a score through. The number 1 counts as true in a Lua condition
    // but is refused here like nil and false.
    for (const char* enabled : {"nil", "false", "1"}) {
        run(std::string("gameCenterEnabled = ") + enabled);
        run("postHighscore('world1', 10)");
        EXPECT_EQ(Service::pendingCompletions(), 0) << enabled;
    }
}

TEST_F(GameCenterTest, RefreshedScoresMoveTheIndicatorsWhenTheScriptAllowsIt) {
    signIn();
    run("gameCenter.safeToRefresh = true; getLeaderboardScoresForRange('world1', 1, 1)");
    // The board is marked as loading as soon as the request is made, before an answer arrives.
    EXPECT_TRUE(board("world1").getBoolean("loading"));
    deliver();
    EXPECT_EQ(calls(), "indicators;");
    // A safeToRefresh of 1 is not the boolean true, so the scores arrive but no second indicators
    // call is added. The rank 2.9 is cut to 2, not rounded to 3, which would lie past the two
    // entries of the board.
    run("gameCenter.safeToRefresh = 1; getLeaderboardScoresForRange('world1', 2.9, 1.5)");
    deliver();
    EXPECT_EQ(calls(), "indicators;");
    // The second rank arrived under its own key; the first stays.
    EXPECT_EQ(board("world1").getTable(2).getString("playerID"), "G:2");
    EXPECT_EQ(board("world1").getTable(1).getString("playerID"), "G:3");
}

TEST_F(GameCenterTest, ScoresOfACategoryWithoutATableAreNotAskedFor) {
    signIn();
    run("getLeaderboardScoresForRange('nothing', 1, 1)");
    EXPECT_EQ(Service::pendingCompletions(), 0);
    // A missing board is passed over quietly, but a gameCenter that is no table at all raises a
    // script error.
    run("gameCenter = 5");
    EXPECT_NE(failureOf("getLeaderboardScoresForRange('world1', 1, 1)").find("Tried to get value"),
              std::string::npos);
}

TEST_F(GameCenterTest, AnAchievementIsUnlockedOnlyFromCompletedFalse) {
    signIn();
    run("achievementsBefore = gameCenter.achievements\n"
        "gameCenter.achievements.plain = {}\n");
    // None of these has completed set to false: "first" is already completed, "plain" has no such
    // field and "missing" has no table. Each is passed over without a request or an error.
    for (const char* identifier : {"first", "plain", "missing"}) {
        run(std::string("unlockAchievement('") + identifier + "', 'ignored')");
        EXPECT_EQ(Service::pendingCompletions(), 0) << identifier;
    }
    std::string log = logOf("unlockAchievement('secret', 'ignored')");
    log += deliver();
    EXPECT_NE(log.find("unlockAchievement: secret\n"), std::string::npos);
    EXPECT_NE(log.find("reportAchievementWithCompletionHandler succeeded for secret!\n"),
              std::string::npos);
    // After a successful report the bridge updates the table itself and calls the script with the
    // identifier.
    EXPECT_TRUE(achievement("secret").getBoolean("completed"));
    EXPECT_EQ(calls(), "registered secret;");
}

TEST_F(GameCenterTest, SigningOutKeepsTheOldTable) {
    signIn();
    // The player is signed in at this point, so a failed sign-in now counts as a change to
    // disabled and calls the script, unlike the same failure before any sign-in.
    Service::setError(Service::AUTHENTICATE, gamekit::Error{"GKErrorDomain", 2, "Offline"});
    GameCenter::firstInit();
    const std::string log = deliver();
    EXPECT_NE(log.find("authentication changed to disabled!\n"), std::string::npos);
    EXPECT_EQ(calls(), "disable;hideInit;");
    EXPECT_FALSE(m_host->getBoolean("gameCenterEnabled"));
    // The global localPlayerID reads as 0, while the field of that name inside gameCenter keeps
    // the old player, and the boards loaded earlier also stay readable.
    EXPECT_EQ(m_host->getNumber("localPlayerID"), 0.f);
    EXPECT_EQ(gameCenter().getString("localPlayerID"), "G:1");
    EXPECT_EQ(board("world1").getString("title"), "World 1");
}

// Values are cut to whole numbers even by setStatFloat, so 2.7 is logged as 2. The request for
// players' scores prints nothing.
TEST_F(GameCenterTest, StatsAreOnlyLogged) {
    EXPECT_EQ(logOf("setStat('shots', 12.8)"), "Setting stat shots 12\n");
    EXPECT_EQ(logOf("setStatFloat('x', 2.7)"), "Setting stat x 2\n");
    EXPECT_EQ(logOf("getLeaderboardScoresForPlayers()"), "");
}

TEST_F(GameCenterTest, TheLeaderboardScreenPausesTheGameUntilAKeyClosesIt) {
    signIn();
    EXPECT_EQ(logOf("showLeaderboards()"), "GameLua showLeaderboards \n");
    // Asking for the screen does not stop the game yet; that happens when the answer is delivered
    // and the screen is shown.
    EXPECT_TRUE(m_os.calls.empty());
    deliver();
    EXPECT_EQ(calls(), "hideLeaderboards;");
    EXPECT_EQ(m_os.calls, (std::vector<std::string>{"stopUpdate"}));
    ASSERT_NE(m_root.modalViewController(), nullptr);

    uikit::Event key;
    key.type = uikit::Event::KEY_DOWN;
    key.key = "SPACE";
    // The key closes the screen within the dispatch, and the updates start again without another
    // delivery.
    m_application->dispatch(key);
    EXPECT_EQ(m_os.calls, (std::vector<std::string>{"stopUpdate", "startUpdate"}));
    EXPECT_EQ(m_root.modalViewController(), nullptr);
}

TEST_F(GameCenterTest, TheAchievementScreenPausesTheGameUntilATapClosesIt) {
    signIn();
    EXPECT_EQ(logOf("showAchievements()"), "GameLua showAchievements \n");
    deliver();
    EXPECT_EQ(calls(), "hideAchievements;");
    EXPECT_EQ(m_os.calls, (std::vector<std::string>{"stopUpdate"}));
    ASSERT_NE(m_root.modalViewController(), nullptr);
    // A tap is a began and an ended event of one finger, and both are sent before the screen is
    // expected to be closed.
    for (uikit::Event::Type type : {uikit::Event::TOUCH_BEGAN, uikit::Event::TOUCH_ENDED}) {
        uikit::Event touch;
        touch.type = type;
        touch.finger = 1;
        m_application->dispatch(touch);
    }
    EXPECT_EQ(m_os.calls, (std::vector<std::string>{"stopUpdate", "startUpdate"}));
    EXPECT_EQ(m_root.modalViewController(), nullptr);
}

TEST_F(GameCenterTest, AScreenThatCannotLoadShowsAnAlertAndPausesNothing) {
    signIn();
    // Set after the sign-in, so that only the load for the screen fails.
    Service::setError(Service::LOAD_CATEGORIES,
                      gamekit::Error{"GKErrorDomain", 3, "Leaderboards unavailable"});
    run("showLeaderboards()");
    deliver();
    // The loading sign is hidden on failure too, or the script would go on showing it. As no
    // screen opens, nothing could start the updates again, so they are not stopped.
    EXPECT_EQ(calls(), "hideLeaderboards;");
    EXPECT_TRUE(m_os.calls.empty());
    EXPECT_EQ(m_platform.alerts(), (std::vector<std::string>{"Leaderboards unavailable"}));
    EXPECT_EQ(m_root.modalViewController(), nullptr);
}

TEST_F(GameCenterTest, AScriptErrorInACompletionPassesOutOfTheDelivery) {
    // Replaces the recording callback of the fixture, so the error arises inside the completion.
    run("function enableGameCenter() _G.error('sign-in broke') end");
    GameCenter::firstInit();
    testing::internal::CaptureStdout();
    // The bridge does not swallow the script's error: whoever calls deliverResults receives it and
    // has to handle it. The call is made directly, since the deliver helper would be left before
    // it ended its capture of the output.
    EXPECT_THROW(GameCenter::deliverResults(), lua::LuaException);
    testing::internal::GetCapturedStdout();
}

} // namespace
