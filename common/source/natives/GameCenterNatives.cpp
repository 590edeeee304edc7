// The script face of Game Center: the natives the game logic calls, and the handlers
// through which the bridge's results reach the script's gameCenter table and callbacks.
#include "lang/Debug.h"
#include "lang/Numeric.h"
#include "lua/LuaTable.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "natives/StringPairs.h"
#include "services/GameCenter.h"

#include <string>

namespace {

// In the order the host registers them.
constexpr HostNative kGameCenterNatives[] = {
    typedNative<&GameLua::initGameCenter>("initGameCenter"),
    typedNative<&GameLua::getLeaderboardScoresForPlayers>("getLeaderboardScoresForPlayers"),
    typedNative<&GameLua::getLeaderboardScoresForRange>("getLeaderboardScoresForRange"),
    typedNative<&GameLua::showLeaderboards>("showLeaderboards"),
    typedNative<&GameLua::showAchievements>("showAchievements"),
    typedNative<&GameLua::postHighscore>("postHighscore"),
    typedNative<&GameLua::unlockAchievement>("unlockAchievement"),
    typedNative<&GameLua::setStat>("setStat"),
    typedNative<&GameLua::setStatFloat>("setStatFloat"),
};

} // namespace

// Only the names in the table become script natives. The bridge handlers further down, from
// prepareGameCenter to setAchievementsLoading, are not in it and are reached from C++ alone.
void registerGameCenterNatives(GameLua& host) {
    host.addNatives(kGameCenterNatives);
}

// Static start of the service. It does not set m_gameCenter; that happens in prepareGameCenter,
// and until then the natives that need the bridge skip their call to it.
void GameLua::initGameCenter() {
    lang::Debug::printf("GameLua initGameCenter \n");
    GameCenter::init();
}

void GameLua::getLeaderboardScoresForPlayers() {}

// Requests scores for one leaderboard and marks it as loading; setLeaderboardScores clears the
// mark and fills the board. A category without a table under gameCenter.leaderboards is dropped
// silently, so setLeaderboardCategories must have created it first.
void GameLua::getLeaderboardScoresForRange(const std::string& category, int from, int count) {
    lua::LuaTable leaderboards = getTable("gameCenter").getTable("leaderboards");
    if (!leaderboards.isTable(category))
        return;
    // The write goes through a temporary wrapper and still reaches the script, because the wrapper
    // refers to the live Lua table. Much of this code relies on that.
    leaderboards.getTable(category).setBoolean("loading", true);
    if (m_gameCenter)
        m_gameCenter->getLeaderboardScoresForRange(category, from, count);
}

void GameLua::showLeaderboards() {
    lang::Debug::printf("GameLua showLeaderboards \n");
    if (m_gameCenter)
        m_gameCenter->showLeaderboards();
}

void GameLua::showAchievements() {
    lang::Debug::printf("GameLua showAchievements \n");
    if (m_gameCenter)
        m_gameCenter->showAchievement();
}

// Sends a score if the script global gameCenterEnabled is a boolean, is true and a bridge is set;
// otherwise the score is dropped without an error. The posted flag is not touched here but in
// highScoresPosted.
void GameLua::postHighscore(const std::string& category, float score) {
    if (!isBoolean("gameCenterEnabled") || !getBoolean("gameCenterEnabled") || !m_gameCenter)
        return;
    m_gameCenter->postHighscore(category, static_cast<double>(score));
}

// Reports an achievement as fully reached, at 100 percent, but only when its entry exists and says
// it is not completed yet. An identifier missing from the metadata, or one already completed,
// sends nothing. The second argument is ignored.
void GameLua::unlockAchievement(const std::string& identifier, const std::string&) {
    if (!isBoolean("gameCenterEnabled") || !getBoolean("gameCenterEnabled") ||
        !isTable("gameCenter"))
        return;
    const lua::LuaTable gameCenter = getTable("gameCenter");
    if (!gameCenter.isTable("achievements"))
        return;
    const lua::LuaTable achievements = gameCenter.getTable("achievements");
    if (!achievements.isTable(identifier))
        return;
    const lua::LuaTable achievement = achievements.getTable(identifier);
    // A missing completed flag counts as a reason to stop, just like a true one. The flag is not
    // set here: achievementRegistered does that, so repeated calls before then send the request
    // again.
    if (!achievement.isBoolean("completed") || achievement.getBoolean("completed"))
        return;
    if (m_gameCenter)
        m_gameCenter->unlockAchievement(identifier, 100.f);
}

// Writes the value to the debug log and stores or sends nothing.
void GameLua::setStat(const std::string& name, int value) {
    lang::Debug::printf("Setting stat %s %i\n", name.c_str(), value);
}

void GameLua::setStatFloat(const std::string& name, float value) {
    // The value is converted to an integer because the format string prints it with %i.
    lang::Debug::printf("Setting stat %s %i\n", name.c_str(), lang::toInt32(static_cast<double>(value)));
}

// Switches the script side on for a signed-in player: stores the bridge, builds a fresh gameCenter
// table, starts both loads and then tells the script. Data from an earlier gameCenter table is
// discarded.
void GameLua::prepareGameCenter(GameCenter* bridge, const std::string& playerID,
                                const std::string& alias) {
    // The bridge must be stored before the two load calls below, since they skip their request
    // while m_gameCenter is null.
    m_gameCenter = bridge;
    setBoolean("gameCenterEnabled", true);
    setBoolean("gameCenterSupported", true);
    lua::LuaTable gameCenter(getLuaState());
    gameCenter.setTable("achievements", lua::LuaTable(getLuaState()));
    gameCenter.setTable("leaderboards", lua::LuaTable(getLuaState()));
    gameCenter.setString("localPlayerID", playerID);
    gameCenter.setString("localPlayerAlias", alias);
    // The table has to be in place before the loads start, because both look up gameCenter and
    // write a loading flag into its subtables.
    setTable("gameCenter", gameCenter);
    getLeaderboardCategories();
    getAchievements();
    // Called last, so the script's callback finds the flags, the player's data and the subtables
    // already set.
    call("enableGameCenter");
}

// Turns the feature off for the script but leaves gameCenterSupported as it was; removeSupport
// clears that flag too. The gameCenter table itself stays.
void GameLua::removeGameCenter() {
    setBoolean("gameCenterEnabled", false);
    setNumber("localPlayerID", 0.f);
    call("disableGameCenter");
}

void GameLua::removeSupport() {
    setBoolean("gameCenterEnabled", false);
    setNumber("localPlayerID", 0.f);
    setBoolean("gameCenterSupported", false);
    call("disableGameCenter");
}

void GameLua::hideLoadingInitGameCenter() {
    call("hideLoadingInitGameCenter");
}

// Raises the loading flag on the whole leaderboards table, beside the category entries.
// setLeaderboardCategories lowers it.
void GameLua::getLeaderboardCategories() {
    getTable("gameCenter").getTable("leaderboards").setBoolean("loading", true);
    if (m_gameCenter)
        m_gameCenter->loadLeaderboardCategories();
}

// First of two loading steps: metadata now, then the player's progress, which
// setAchievementMetaData requests. The loading flag stays up across both until setAchievements or
// setAchievementsLoading lowers it.
void GameLua::getAchievements() {
    getTable("gameCenter").getTable("achievements").setBoolean("loading", true);
    if (m_gameCenter)
        m_gameCenter->loadAchievementMetaData();
}

// Creates one board per category, keyed by its identifier, and asks for the first score of each. A
// board that already exists is replaced, so its scores and posted flag start afresh.
void GameLua::setLeaderboardCategories(const std::map<std::string, std::string>& titles) {
    lua::LuaTable leaderboards = getTable("gameCenter").getTable("leaderboards");
    leaderboards.setBoolean("loading", false);
    for (const auto& [category, title] : titles) {
        lua::LuaTable board(getLuaState());
        board.setString("title", title);
        board.setBoolean("posted", false);
        leaderboards.setTable(category, board);
        // Must follow setTable, because the request returns early when the category has no table.
        getLeaderboardScoresForRange(category, 1, 1);
    }
}

// Stores the result of a score request in its board. Each entry is keyed by its rank, so a score
// of rank 3 lands at index 3 even if it is the first in the list, and entries at ranks not in this
// result stay as they were.
void GameLua::setLeaderboardScores(const std::vector<ScoreData>& scores,
                                   const std::string& category, int range, int localRank,
                                   int localScore) {
    const lua::LuaTable gameCenter = getTable("gameCenter");
    const lua::LuaTable leaderboards = gameCenter.getTable("leaderboards");
    if (!leaderboards.isTable(category))
        return;
    lua::LuaTable board = leaderboards.getTable(category);
    board.setNumber("range", static_cast<float>(range));
    board.setNumber("localRank", static_cast<float>(localRank));
    board.setNumber("localScore", static_cast<float>(localScore));
    board.setBoolean("loading", false);
    for (const ScoreData& score : scores) {
        lua::LuaTable entry(getLuaState());
        entry.setString("playerID", score.playerID);
        entry.setString("alias", score.alias);
        entry.setNumber("rank", static_cast<float>(score.rank));
        entry.setNumber("score", static_cast<float>(score.score));
        entry.setString("formattedValue", score.formattedValue);
        entry.setString("category", score.category);
        board.setTable(score.rank, entry);
    }
    // The script is told to redraw only while safeToRefresh is true in its gameCenter table.
    // prepareGameCenter does not set this flag, so after a fresh start there is no call until
    // something else sets it.
    if (gameCenter.isBoolean("safeToRefresh") && gameCenter.getBoolean("safeToRefresh"))
        call("setIndicatorPositions");
}

// Creates the achievement entries from their descriptions, then requests the player's progress.
// Completed starts as false and setAchievements corrects it afterwards.
void GameLua::setAchievementMetaData(const std::vector<AchievementData>& descriptions) {
    lua::LuaTable achievements = getTable("gameCenter").getTable("achievements");
    for (const AchievementData& description : descriptions) {
        lua::LuaTable entry(getLuaState());
        entry.setString("title", description.title);
        entry.setString("achievedText", description.achievedDescription);
        entry.setBoolean("completed", false);
        achievements.setTable(description.identifier, entry);
        // Takes the icon from the script's own achievements table, a different table from
        // gameCenter.achievements. The first shipped entry with the same id and an icon wins;
        // without a match the entry simply has no icon.
        for (const auto& [key, shipped] : stringKeyedTables(getTable("achievements"))) {
            if (shipped.isString("id") && shipped.getString("id") == description.identifier &&
                shipped.isString("icon")) {
                // The entry is already stored at this point, but entry still refers to the same
                // Lua table, so the icon shows up there.
                entry.setString("icon", shipped.getString("icon"));
                break;
            }
        }
    }
    // Progress is requested only after the entries exist, since setAchievements skips identifiers
    // it does not find.
    if (m_gameCenter)
        m_gameCenter->loadAchievements();
}

// Merges the player's progress into the entries made by setAchievementMetaData. Unknown
// identifiers are skipped, and the loading flag is lowered even for an empty list, so the script's
// callback can rely on it.
void GameLua::setAchievements(const std::vector<AchievementData>& list) {
    lua::LuaTable achievements = getTable("gameCenter").getTable("achievements");
    for (const AchievementData& achievement : list) {
        if (!achievements.isTable(achievement.identifier))
            continue;
        lua::LuaTable entry = achievements.getTable(achievement.identifier);
        entry.setBoolean("completed", achievement.completed);
        entry.setBoolean("hidden", achievement.hidden);
        entry.setNumber("percentComplete", achievement.percentComplete);
    }
    achievements.setBoolean("loading", false);
    call("gameCenterAchievementsLoaded");
}

// Marks the achievement as completed, after which unlockAchievement no longer sends it. The script
// callback runs even when the identifier has no entry.
void GameLua::achievementRegistered(const std::string& identifier) {
    const lua::LuaTable achievements = getTable("gameCenter").getTable("achievements");
    if (achievements.isTable(identifier))
        achievements.getTable(identifier).setBoolean("completed", true);
    call("achievementRegisteredCallback", identifier);
}

// Marks a board as posted and refreshes its top score, but only if the category also occurs as a
// value in the script's global leaderboards table.
void GameLua::highScoresPosted(const std::string& category) {
    const lua::LuaTable leaderboards = getTable("gameCenter").getTable("leaderboards");
    if (!leaderboards.isTable(category))
        return;
    leaderboards.getTable(category).setBoolean("posted", true);
    if (!isTable("leaderboards"))
        return;
    for (const auto& [key, value] : stringPairs(getTable("leaderboards"))) {
        if (value == category) {
            // Returning after the first match keeps it to one request even when several keys name
            // the same category.
            getLeaderboardScoresForRange(category, 1, 1);
            return;
        }
    }
}

// Names other than these two are ignored.
void GameLua::stopMainMenuAnimation(const std::string& which) {
    if (which == "leaderboard")
        call("hideLoadingLeaderboards");
    else if (which == "achievement")
        call("hideLoadingAchievements");
}

void GameLua::setAchievementsLoading(bool loading) {
    getTable("gameCenter").getTable("achievements").setBoolean("loading", loading);
}
