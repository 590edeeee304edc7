// The script face of the analytics session: named events with string parameters, and a
// timer that the game measures itself.
#include "flurry/Flurry.h"
#include "lang/Debug.h"
#include "lang/System.h"
#include "lua/LuaTable.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "natives/StringPairs.h"

#include <map>
#include <string>

namespace {

// In the order the host registers them.
constexpr HostNative kAnalyticsNatives[] = {
    typedNative<&GameLua::resetTimer>("resetTimer"),
    typedNative<&GameLua::logFlurryTimerEvent>("logFlurryTimerEvent"),
    typedNative<&GameLua::logFlurryEvent>("logFlurryEvent"),
    typedNative<&GameLua::logFlurryEventWithParam>("logFlurryEventWithParam"),
    typedNative<&GameLua::logFlurryEventWithParams>("logFlurryEventWithParams"),
};

void logEventLine(const std::string& name, const std::string& key, const std::string& value) {
    lang::Debug::printf("Logging flurry event: name=%s paramname=%s paramvalue=%s\n", name.c_str(),
                        key.c_str(), value.c_str());
}

} // namespace

void registerAnalyticsNatives(GameLua& host) {
    host.addNatives(kAnalyticsNatives);
}

// Sets the moment from which logFlurryTimerEvent measures.
void GameLua::resetTimer() {
    lang::Debug::printf("resetTimer called\n");
    m_timerStartMillis = lang::System::currentTimeMillis();
}

// Reports the time since resetTimer in whole seconds, rounded to the nearest: 1499 ms gives 1 and
// 1500 ms gives 2. The timer is not reset here, so several events can measure from the same start.
void GameLua::logFlurryTimerEvent(const std::string& name) {
    const int64_t elapsed = lang::System::currentTimeMillis() - m_timerStartMillis;
    const std::string seconds = std::to_string(static_cast<int>((elapsed + 500) / 1000));
    lang::Debug::printf("logFlurryTimerEvent: %s, %ss, (%llims)\n", name.c_str(), seconds.c_str(),
                        static_cast<long long>(elapsed));
    logEventLine(name, "seconds", seconds);
    // m_analytics may be null. The event is then written to the debug log alone, here as in the
    // other event calls.
    if (m_analytics)
        m_analytics->logEvent(name, "seconds", seconds);
}

void GameLua::logFlurryEvent(const std::string& name) {
    lang::Debug::printf("Logging flurry event: name=%s\n", name.c_str());
    if (m_analytics)
        m_analytics->logEvent(name);
}

void GameLua::logFlurryEventWithParam(const std::string& name, const std::string& key,
                                      const std::string& value) {
    logEventLine(name, key, value);
    if (m_analytics)
        m_analytics->logEvent(name, key, value);
}

// The script passes the name of a table, not the table itself; its string pairs become the event's
// parameters.
void GameLua::logFlurryEventWithParams(const std::string& name, const std::string& tableName) {
    lang::Debug::printf("Logging flurry event with params: event=%s\n", name.c_str());
    const lua::LuaTable table = getTable(tableName);
    std::map<std::string, std::string> params;
    for (auto& [key, value] : stringPairs(table)) {
        // Logged before the next line, which moves both strings into the map and leaves nothing
        // here to print. If a key came twice, emplace would keep the first value.
        lang::Debug::printf("Param: %s = %s\n", key.c_str(), value.c_str());
        params.emplace(std::move(key), std::move(value));
    }
    if (m_analytics)
        m_analytics->logEvent(name, params);
}
