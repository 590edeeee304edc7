/*
 * Connects the host to Game Center through GameKit: it signs the local player in, loads
 * categories, achievements and scores, reports results and presents the leaderboard and
 * achievement screens. A single delegate object, shared through delegate(), watches the
 * authentication and the closing of the screens. Apart from signing in, requests are dropped while
 * the player is not authenticated. Their answers come in callbacks that test a weak reference to
 * m_alive before they touch the bridge. Updates of the app stop before a screen is presented and
 * start again when it closes.
 */
#include "services/GameCenter.h"

#include "framework/App.h"
#include "framework/OSInterface.h"
#include "host/GameLua.h"
#include "lang/Debug.h"
#include "lang/Numeric.h"
#include "platform/GameKit/GameKit.h"
#include "platform/GameKit/Screens.h"
#include "platform/UIKit/AlertView.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/Device.h"
#include "platform/UIKit/ViewController.h"
#include "platform/UIKit/Window.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

/// The delegate of the two service screens and the watcher of the player's
/// authentication; one exists while a bridge does.
class GameCenterSessionDelegate : public gamekit::LeaderboardViewControllerDelegate,
                                  public gamekit::AchievementViewControllerDelegate {
public:
    // The observer's callback captures this object, so it has to be removed before the object
    // goes.
    ~GameCenterSessionDelegate() override { removeAuthenticationNotification(); }

    void registerForAuthenticationNotification() {
        // An observer id of 0 means that none is registered, so repeated calls add no second
        // observer and removing twice does no harm.
        if (m_observer == 0)
            m_observer = gamekit::LocalPlayer::localPlayer().addAuthenticationObserver(
                [this] { authenticationChanged(); });
    }
    void removeAuthenticationNotification() {
        if (m_observer != 0)
            gamekit::LocalPlayer::localPlayer().removeAuthenticationObserver(m_observer);
        m_observer = 0;
    }

    void authenticationChanged() {
        // The constructor registers the observer before it hands over the bridge, so a change
        // reported in between finds no bridge and is dropped.
        if (!gc)
            return;
        if (gamekit::LocalPlayer::localPlayer().isAuthenticated()) {
            lang::Debug::printf("authentication changed to enabled!\n");
            gc->enableGameCenter();
        } else {
            lang::Debug::printf("authentication changed to disabled!\n");
            gc->host()->removeGameCenter();
            gc->host()->hideLoadingInitGameCenter();
        }
    }

    void setGameCenter(GameCenter* bridge) {
        gc = bridge;
        showingLeaderboard = false;
        showingAchievements = false;
    }

    /// The application delegate's view controller: the root of the key window.
    static uikit::ViewController* presenter() {
        uikit::Application* application = uikit::Application::shared();
        uikit::Window* window = application ? application->keyWindow() : nullptr;
        return window ? window->rootViewController() : nullptr;
    }

    /// Presents the screen; false when there is nothing to present it from.
    template <class Screen>
    bool present(std::unique_ptr<Screen>& screen, bool& showing) {
        uikit::ViewController* root = presenter();
        // A root that already shows a modal screen counts as unavailable too, so a second screen
        // is not put on top of the first.
        if (!root || root->modalViewController())
            return false;
        showing = true;
        // The root gets a bare pointer; the controller stays owned by the delegate's member and
        // must live as long as it is on screen.
        root->presentModalViewController(screen.get(), true);
        return true;
    }

    bool showLeaderboard() {
        leaderboardController = std::make_unique<gamekit::LeaderboardViewController>();
        leaderboardController->setLeaderboardDelegate(this);
        return present(leaderboardController, showingLeaderboard);
    }

    bool showAchievements() {
        achievements = std::make_unique<gamekit::AchievementViewController>();
        achievements->setAchievementDelegate(this);
        return present(achievements, showingAchievements);
    }

    // Restarts the updates that showScreen stopped. The controller is dismissed but not freed
    // here; it lives until the next showLeaderboard or the end of the delegate.
    void leaderboardViewControllerDidFinish(gamekit::LeaderboardViewController* screen) override {
        screen->dismissModalViewControllerAnimated(true);
        if (gc)
            gc->app()->os()->startUpdate();
        showingLeaderboard = false;
    }

    void achievementViewControllerDidFinish(gamekit::AchievementViewController* screen) override {
        screen->dismissModalViewControllerAnimated(true);
        if (gc)
            gc->app()->os()->startUpdate();
        showingAchievements = false;
    }

    // Sorts the errors of the service. An unsupported service ends the watching and withdraws the
    // support from the host, whatever alert says. A failed connection or an invalid player stays
    // silent even with alert set, and other errors raise an alert box if alert is set.
    void showAlert(const std::optional<gamekit::Error>& error, bool alert) {
        if (!error)
            return;
        if (error->domain == gamekit::GKErrorDomain) {
            if (error->code == gamekit::GKErrorNotSupported) {
                removeAuthenticationNotification();
                if (gc)
                    gc->host()->removeSupport();
                return;
            }
            if (error->code == gamekit::GKErrorCommunicationsFailure ||
                error->code == gamekit::GKErrorInvalidPlayer)
                return;
        }
        if (alert)
            uikit::AlertView(error->localizedDescription, "", {"OK"}, nullptr).show();
    }

    // Not owned. It is null until setGameCenter is called, and the callbacks here test it before
    // use.
    GameCenter* gc = nullptr;
    std::unique_ptr<gamekit::LeaderboardViewController> leaderboardController;
    std::unique_ptr<gamekit::AchievementViewController> achievements;
    bool showingLeaderboard = false;
    bool showingAchievements = false;

private:
    int m_observer = 0;
};

// Created by the first delegate() call and destroyed with the bridge. An authentication error that
// arrives after that creates a new one without a bridge, which is why showAlert has to work with a
// null gc.
std::unique_ptr<GameCenterSessionDelegate> sessionDelegate;

GameCenterSessionDelegate& delegate() {
    if (!sessionDelegate)
        sessionDelegate = std::make_unique<GameCenterSessionDelegate>();
    return *sessionDelegate;
}

bool authenticated() {
    return gamekit::LocalPlayer::localPlayer().isAuthenticated();
}

void authenticate(bool alerts) {
    // The handler captures the flag alone, not the bridge, so it can run after the bridge is gone.
    // It merely logs a success; the host learns of the sign-in through authenticationChanged.
    gamekit::LocalPlayer::localPlayer().authenticateWithCompletionHandler(
        [alerts](const std::optional<gamekit::Error>& error) {
            if (!error) {
                lang::Debug::printf("authenticateWithCompletionHandler succeeded!\n");
                return;
            }
            delegate().showAlert(error, alerts);
            lang::Debug::printf("authenticateWithCompletionHandler failed!\n");
        });
}

} // namespace

GameCenter::GameCenter(framework::App* app, GameLua* host, gr::Context* context)
    : m_app(app), m_host(host), m_context(context) {
    if (isGameCenterAvailable())
        delegate().registerForAuthenticationNotification();
    // The delegate gets the bridge even where the service is unavailable and no observer was
    // registered.
    delegate().setGameCenter(this);
}

GameCenter::~GameCenter() {
    // A screen still up goes with the bridge.
    if (sessionDelegate) {
        // The screens are taken down without animation because the reset below destroys their
        // controllers at once.
        for (uikit::ViewController* screen :
             {static_cast<uikit::ViewController*>(sessionDelegate->leaderboardController.get()),
              static_cast<uikit::ViewController*>(sessionDelegate->achievements.get())})
            if (screen)
                screen->dismissModalViewControllerAnimated(false);
    }
    // This also removes the authentication observer, through the delegate's destructor.
    sessionDelegate.reset();
}

bool GameCenter::isGameCenterAvailable() {
    // Both versions are read as floats, so that "4.1" is not below 4.1.
    const std::string version = uikit::Device::currentDevice().systemVersion();
    // strtof stops at the second dot, so "4.3.3" reads as 4.3 and passes, while "4.0.2" reads as
    // 4.0 and fails. Text that is no number reads as 0 and fails too.
    return gamekit::Service::available() && std::strtof(version.c_str(), nullptr) >= 4.1f;
}

void GameCenter::firstInit() {
    // Signs in without alert boxes, unlike init; an unsupported service is still reported to the
    // host.
    authenticate(false);
}

void GameCenter::init() {
    authenticate(true);
}

void GameCenter::deliverResults() {
    gamekit::Service::deliverCompletions();
}

void GameCenter::enableGameCenter() {
    const gamekit::LocalPlayer& player = gamekit::LocalPlayer::localPlayer();
    if (!player.isAuthenticated())
        return;
    // The host gets the bridge and the player's identity first, and the loading display is hidden
    // after that.
    m_host->prepareGameCenter(this, player.playerID(), player.alias());
    m_host->hideLoadingInitGameCenter();
}

void GameCenter::loadLeaderboardCategories() {
    if (!authenticated())
        return;
    // The weak reference travels with this because the answer can come after the bridge is
    // destroyed. The callback must test it before it uses any member; the other requests below
    // follow the same pattern.
    gamekit::Leaderboard::loadCategoriesWithCompletionHandler(
        [this, alive = std::weak_ptr<int>(m_alive)](const std::vector<std::string>& categories,
                                                    const std::vector<std::string>& titles,
                                                    const std::optional<gamekit::Error>& error) {
            if (alive.expired())
                return;
            if (error) {
                lang::Debug::printf("Error in loading leaderboardCategories.\n");
                return;
            }
            std::map<std::string, std::string> named;
            // A category without a title gets an empty one: categories "a" and "b" with the single
            // title "A" give "a" the title "A" and "b" an empty string. If a category comes twice,
            // its first title stays.
            for (size_t i = 0; i < categories.size(); ++i)
                named.emplace(categories[i], i < titles.size() ? titles[i] : std::string());
            m_host->setLeaderboardCategories(named);
        });
}

void GameCenter::loadAchievementMetaData() {
    if (!authenticated())
        return;
    gamekit::loadAchievementDescriptions(
        [this, alive = std::weak_ptr<int>(m_alive)](
            const std::vector<gamekit::AchievementDescription>* descriptions,
            const std::optional<gamekit::Error>&) {
            if (alive.expired())
                return;
            // The list alone decides: without one the host keeps the data it has, while an empty
            // list is still passed on.
            if (!descriptions)
                return;
            std::vector<GameLua::AchievementData> records;
            for (const gamekit::AchievementDescription& d : *descriptions) {
                // The descriptions supply just these three fields; completion, percentage and the
                // hidden flag come from loadAchievements.
                GameLua::AchievementData record;
                record.identifier = d.identifier;
                record.title = d.title;
                record.achievedDescription = d.achievedDescription;
                records.push_back(record);
            }
            m_host->setAchievementMetaData(records);
        });
}

void GameCenter::loadAchievements() {
    if (!authenticated())
        return;
    gamekit::loadAchievements([this, alive = std::weak_ptr<int>(m_alive)](
                                  const std::vector<gamekit::Achievement>* achievements,
                                  const std::optional<gamekit::Error>& error) {
        if (alive.expired())
            return;
        // Without a list, an answer free of errors still ends the host's loading state. An empty
        // list takes the normal path and reaches setAchievements with no records.
        if (!achievements) {
            if (!error)
                m_host->setAchievementsLoading(false);
            return;
        }
        std::vector<GameLua::AchievementData> records;
        for (const gamekit::Achievement& a : *achievements) {
            GameLua::AchievementData record;
            record.identifier = a.identifier;
            record.completed = a.completed;
            record.percentComplete = static_cast<float>(a.percentComplete);
            record.hidden = a.hidden;
            records.push_back(record);
        }
        m_host->setAchievements(records);
    });
}

void GameCenter::postHighscore(const std::string& category, double value) {
    if (!authenticated())
        return;
    lang::Debug::printf("GameCenter : postHighscore: %s, value: %f\n", category.c_str(), value);
    // The score is sent as a 64-bit integer, although the log shows the value as given. The
    // category is captured by copy, since the caller's string may be gone when the answer comes.
    gamekit::reportScore(
        category, lang::toInt64(value),
        [this, alive = std::weak_ptr<int>(m_alive),
         category](const std::optional<gamekit::Error>& error) {
            if (alive.expired())
                return;
            if (error) {
                lang::Debug::printf("reportScoreWithCompletionHandler failed for %s!\n",
                                    category.c_str());
                return;
            }
            lang::Debug::printf("reportScoreWithCompletionHandler succeeded for %s!\n",
                                category.c_str());
            // The host is told of a success alone; a failure is logged and the score is not sent
            // again from here.
            m_host->highScoresPosted(category);
        });
}

void GameCenter::unlockAchievement(const std::string& identifier, float percent) {
    if (!authenticated())
        return;
    lang::Debug::printf("unlockAchievement: %s\n", identifier.c_str());
    // The percentage is passed on as given, so partial progress can be reported as well as a full
    // unlock.
    gamekit::reportAchievement(
        identifier, static_cast<double>(percent),
        [this, alive = std::weak_ptr<int>(m_alive),
         identifier](const std::optional<gamekit::Error>& error) {
            if (alive.expired())
                return;
            if (error) {
                lang::Debug::printf("reportAchievementWithCompletionHandler failed for %s!\n",
                                    identifier.c_str());
                return;
            }
            lang::Debug::printf("reportAchievementWithCompletionHandler succeeded for %s!\n",
                                identifier.c_str());
            m_host->achievementRegistered(identifier);
        });
}

void GameCenter::getLeaderboardScoresForRange(const std::string& category, int from, int count) {
    if (!authenticated())
        return;
    // The handler holds a share of the leaderboard, which keeps it alive until the answer comes;
    // the handler then reads the range and the local player's score from it.
    auto leaderboard = std::make_shared<gamekit::Leaderboard>();
    leaderboard->playerScope = gamekit::Leaderboard::PLAYER_SCOPE_GLOBAL;
    leaderboard->timeScope = gamekit::Leaderboard::TIME_SCOPE_ALL_TIME;
    // The range is a first rank and a length: from 1 with count 10 asks for the top ten.
    leaderboard->rangeLocation = from;
    leaderboard->rangeLength = count;
    leaderboard->category = category;
    leaderboard->loadScoresWithCompletionHandler(
        [this, alive = std::weak_ptr<int>(m_alive), leaderboard, category](
            const std::vector<gamekit::Score>& scores, const std::optional<gamekit::Error>& error) {
            if (alive.expired())
                return;
            // A failed or empty answer does not reach the host, so its earlier scores stay.
            if (error || scores.empty())
                return;
            std::vector<GameLua::ScoreData> records;
            for (const gamekit::Score& score : scores) {
                GameLua::ScoreData record;
                record.playerID = score.playerID;
                // The host's score is an int, so the low 32 bits are kept: 4294967301 arrives as
                // 5.
                record.score = static_cast<int>(static_cast<uint32_t>(score.value));
                record.rank = score.rank;
                records.push_back(record);
            }
            const std::optional<gamekit::Score>& local = leaderboard->localPlayerScore;
            // A player without a score on this leaderboard is passed on with rank 0 and score 0.
            m_host->setLeaderboardScores(
                records, category, leaderboard->maxRange, local ? local->rank : 0,
                local ? static_cast<int>(static_cast<uint32_t>(local->value)) : 0);
        });
}

void GameCenter::showLeaderboards() {
    showScreen(false);
}

void GameCenter::showAchievement() {
    showScreen(true);
}

void GameCenter::showScreen(bool achievementScreen) {
    if (!authenticated())
        return;
    // The categories are loaded only to learn whether the service answers.
    gamekit::Leaderboard::loadCategoriesWithCompletionHandler(
        [this, alive = std::weak_ptr<int>(m_alive),
         achievementScreen](const std::vector<std::string>&, const std::vector<std::string>&,
                            const std::optional<gamekit::Error>& error) {
            if (alive.expired())
                return;
            // This comes before the error test, so the menu animation stops even when no screen
            // follows.
            m_host->stopMainMenuAnimation(achievementScreen ? "achievement" : "leaderboard");
            if (error) {
                // Alerts are on here, yet showAlert still keeps quiet about a failed connection.
                delegate().showAlert(error, true);
                return;
            }
            // Updates have to stop before the screen goes up, since its closing callback is what
            // starts them again.
            m_app->os()->stopUpdate();
            if (achievementScreen)
                m_app->activateAudio(false);
            const bool shown =
                achievementScreen ? delegate().showAchievements() : delegate().showLeaderboard();
            // With no window to show the screen in, it closes at once.
            if (!shown)
                m_app->os()->startUpdate();
        });
}
