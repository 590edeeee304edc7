// The script face of the script utilities: log, dates, bit operations, JSON, Base64 and folders.
#include "audio/AudioOutput.h"
#include "game/Resources.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"
#include "lua/JSONExporter.h"
#include "lua/JSONImporter.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "util/Base64.h"
#include "util/JSONHash.h"
#include "util/diffcJSON.h"
#include "util/traverseJSON.h"

#include <cjson/cJSON.h>
#include <lua.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace {

// In the order the host registers them.
constexpr HostNative kUtilityNatives[] = {
    typedNative<&GameLua::print>("print"),
    typedNative<&GameLua::GetDate>("GetDate"),
    typedNative<&GameLua::createDirectory>("createDirectory"),
    typedNative<&GameLua::checkDirectory>("checkDirectory"),
    typedNative<&GameLua::throwException>("throwException"),
    typedNative<&GameLua::printGlobals>("printGlobals"),
    rawNative<&GameLua::setGameParameters>("setGameParameters"),
    typedNative<&GameLua::performBitwiseAnd>("performBitwiseAnd"),
    typedNative<&GameLua::performBitwiseOr>("performBitwiseOr"),
    typedNative<&GameLua::getCurrentTime>("getCurrentTime"),
    rawNative<&GameLua::getTimeDifference>("getTimeDifference"),
    rawNative<&GameLua::getTimeDifferenceInSeconds>("getTimeDifferenceInSeconds"),
    typedNative<&GameLua::importJSONToLuaTable>("importJSONToLuaTable"),
    typedNative<&GameLua::exportLuaTableAsJSON>("exportLuaTableAsJSON"),
    typedNative<&GameLua::getJSONHash>("getJSONHash"),
    typedNative<&GameLua::GetJSONDiff>("GetJSONDiff"),
    typedNative<&GameLua::decodeBase64>("decodeBase64"),
    typedNative<&GameLua::setChannelCountLimit>("setChannelCountLimit"),
};

/// The start of a script's text for an error message.
std::string excerpt(const std::string& text) {
    // Counts bytes: a text of 60 stays whole, one of 61 becomes its first 60 and three dots.
    constexpr std::size_t kMost = 60;
    return text.size() <= kMost ? text : text.substr(0, kMost) + "...";
}

/// Runs the helper call; an engine error it raises goes on unwinding with the native's
/// name and the input that made it fail in front of its message.
template <class F>
auto naming(const char* native, const std::string& input, F call) {
    try {
        // Returning the call's result directly also works for helpers that return void.
        return call();
    } catch (const lang::Exception& e) {
        // The new error is a plain lang::Exception, whatever derived type was caught. Exceptions
        // outside that family pass through unchanged.
        lang::throwError(lang::Exception(
            lang::Format("{0}(\"{1}\"): {2}", native, excerpt(input), e.getMessage().format())));
    }
}

/// A number field truncated toward zero; 0 when missing.
int intField(const lua::LuaTable& table, const char* key) {
    return lang::toInt32(static_cast<double>(table.getNumber(key)));
}

/// A date table as a calendar time in standard local time; missing fields count as 0.
std::tm getTimeAsStruct(const lua::LuaTable& date) {
    std::tm tm{};
    // Both dates of a difference are read as standard time, so a daylight saving change between
    // them adds or removes no hour.
    tm.tm_isdst = 0;
    // std::tm counts years from 1900 and months from 0: year 2024, month 3 becomes 124 and 2.
    // mktime later normalizes values out of range, so month 13 becomes January of the next year.
    tm.tm_year = intField(date, "year") - 1900;
    tm.tm_mon = intField(date, "month") - 1;
    tm.tm_mday = intField(date, "day");
    if (date.isNumber("hour"))
        tm.tm_hour = intField(date, "hour");
    if (date.isNumber("minutes"))
        tm.tm_min = intField(date, "minutes");
    if (date.isNumber("seconds"))
        tm.tm_sec = intField(date, "seconds");
    return tm;
}

/// difftime of the date tables at stack positions 1 and 2, which must be tables.
double differenceOfArguments(lua::LuaState* lua) {
    std::tm first = getTimeAsStruct(lua->toTable(1));
    std::tm second = getTimeAsStruct(lua->toTable(2));
    // Positive when the first date is the later one. mktime may rewrite its argument, which is why
    // both are local, non-const copies.
    return std::difftime(std::mktime(&first), std::mktime(&second));
}

// Frees a whole cJSON tree through its root, so the pointer must own a root and not an item inside
// another tree.
struct JSONTree {
    void operator()(cJSON* tree) const { cJSON_Delete(tree); }
};
using JSONTreePtr = std::unique_ptr<cJSON, JSONTree>;

// Empty or malformed text gives a null tree instead of an error. Sorting keeps mere differences in
// key order out of the later comparison.
JSONTreePtr parseSorted(const std::string& text) {
    JSONTreePtr tree(text.empty() ? nullptr : cJSON_Parse(text.c_str()));
    util::sortcJSON(tree.get());
    return tree;
}

} // namespace

void registerUtilityNatives(GameLua& host) {
    host.addNatives(kUtilityNatives);
}

void GameLua::print(const std::string& text) {
    // The fixed format keeps percent signs in the script's text from being read as conversions. No
    // line break is added.
    lang::Debug::printf("%s", text.c_str());
}

// Lists the keys of this object's own Lua table whose values are not functions; the values
// themselves are not printed.
void GameLua::printGlobals() {
    lua::LuaState* lua = getLuaState();
    // The table pushed below is never popped by hand; this guard puts the stack back.
    lua::LuaStackRestore restore(lua);
    lua_State* L = lua->getImpl();
    lua::LuaState::pushTable(L, this);
    // A nil key makes lua_next start with the first entry.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -1) != LUA_TFUNCTION) {
            // The key's type is checked before conversion because lua_tostring turns a number into
            // a string in place, which would confuse the next lua_next.
            if (lua_type(L, -2) == LUA_TNUMBER)
                lang::Debug::printf("Number: %f\n", static_cast<double>(lua_tonumber(L, -2)));
            else if (lua_type(L, -2) == LUA_TSTRING)
                lang::Debug::printf("Name: %s\n", lua_tostring(L, -2));
        }
        // Pops the value but leaves the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
    }
}

// Returns whole hours since the Unix epoch, not days: 90000 seconds give 25. The division comes
// before the narrowing to int.
int GameLua::GetDate() {
    return static_cast<int>(static_cast<int64_t>(std::time(nullptr)) / 3600);
}

// Uses the same keys and offsets that getTimeAsStruct reads, so the result can be passed straight
// to the time difference natives.
lua::LuaTable GameLua::getCurrentTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Fills the local struct rather than the static buffer that localtime shares between callers.
    localtime_r(&now, &tm);
    lua::LuaTable date(getLuaState());
    date.setNumber("year", static_cast<float>(tm.tm_year + 1900));
    date.setNumber("month", static_cast<float>(tm.tm_mon + 1));
    date.setNumber("day", static_cast<float>(tm.tm_mday));
    date.setNumber("hour", static_cast<float>(tm.tm_hour));
    date.setNumber("minutes", static_cast<float>(tm.tm_min));
    date.setNumber("seconds", static_cast<float>(tm.tm_sec));
    return date;
}

// The absolute value makes the order of the dates irrelevant. 93784 seconds split into 1 day, 2
// hours (26 % 24), 3 minutes (1563 % 60) and 4 seconds. The returned 1 is the number of results on
// the Lua stack.
int GameLua::getTimeDifference(lua::LuaState* lua) {
    const uint32_t s = lang::toUint32(std::fabs(differenceOfArguments(lua)));
    lua::LuaTable difference(lua);
    difference.setNumber("days", static_cast<float>(s / 86400));
    difference.setNumber("hours", static_cast<float>(s / 3600 % 24));
    difference.setNumber("minutes", static_cast<float>(s / 60 % 60));
    difference.setNumber("seconds", static_cast<float>(s % 60));
    lua::LuaState::pushTable(lua->getImpl(), &difference);
    return 1;
}

// Unlike getTimeDifference this keeps the sign: negative when the first date is the earlier one.
int GameLua::getTimeDifferenceInSeconds(lua::LuaState* lua) {
    lua_pushnumber(lua->getImpl(), differenceOfArguments(lua));
    return 1;
}

int GameLua::performBitwiseAnd(int a, int b) {
    return a & b;
}

int GameLua::performBitwiseOr(int a, int b) {
    return a | b;
}

// The target table must already exist under that name; otherwise the call does nothing and the
// JSON is not even parsed.
void GameLua::importJSONToLuaTable(const std::string& json, const std::string& tableName) {
    if (!isTable(tableName))
        return;
    lua::LuaTable target = getTable(tableName);
    lua::JSONImporter importer(target);
    naming("importJSONToLuaTable", json, [&] { util::traverseJSON(json.c_str(), importer); });
}

// An engine error, including one from looking up the table, is logged and becomes an empty string,
// so callers have to test for that instead of catching.
std::string GameLua::exportLuaTableAsJSON(const std::string& tableName) {
    try {
        const lua::LuaTable table = getTable(tableName);
        lua::JSONExporter exporter;
        table.traverse(exporter);
        return exporter.getJSON();
    } catch (const lang::Exception&) {
        lang::Debug::printf("AN EXCEPTION WAS THROWN\n");
        return std::string();
    }
}

std::string GameLua::getJSONHash(const std::string& json) {
    util::JSONHash hash;
    naming("getJSONHash", json, [&] { util::traverseJSON(json.c_str(), hash); });
    // Given as decimal text, so no digits are lost in a conversion to a script number.
    return std::to_string(hash.getHash());
}

// Exports, parses and sorts both tables before comparing. A table that fails to export enters the
// comparison as a null tree.
std::string GameLua::GetJSONDiff(const std::string& firstName, const std::string& secondName) {
    const JSONTreePtr first = parseSorted(exportLuaTableAsJSON(firstName));
    const JSONTreePtr second = parseSorted(exportLuaTableAsJSON(secondName));
    // The delta refers to items of the second tree, so it goes first.
    const JSONTreePtr delta(util::diffcJSON(first.get(), second.get()));
    // cJSON allocates this text and the caller must free it, so it is copied before cJSON_free. A
    // null result becomes an empty string.
    char* printed = cJSON_PrintUnformatted(delta.get());
    std::string text = printed ? printed : "";
    cJSON_free(printed);
    return text;
}

std::string GameLua::decodeBase64(const std::string& text) {
    return naming("decodeBase64", text, [&] { return util::Base64::decode(text); });
}

// Reads the table at the top of the stack. A different argument, or a field that is missing or not
// a boolean, leaves the current setting as it was.
int GameLua::setGameParameters(lua::LuaState* lua) {
    lua::LuaStackRestore restore(lua);
    lua_State* L = lua->getImpl();
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_getfield(L, -1, "deterministicPhysics");
        // Index -1 is now the field just pushed, no longer the table.
        if (lua_type(L, -1) == LUA_TBOOLEAN)
            m_deterministicPhysics = lua_toboolean(L, -1) != 0;
    }
    return 0;
}

void GameLua::throwException(const std::string& text) {
    // Long script text is shortened by excerpt, so the message carries at most 60 bytes of it plus
    // the dots.
    lang::throwError(lang::Exception(lang::Format("throwException(\"{0}\")", excerpt(text))));
}

void GameLua::createDirectory(const std::string&) {}

bool GameLua::checkDirectory(const std::string&) {
    return false;
}

void GameLua::setChannelCountLimit(int track, int limit) {
    // Without an audio output the limit is dropped; it is not stored for an output created later.
    if (audio::AudioOutput* output = m_resources->getAudioOutput())
        output->setClipCountLimit(track, limit);
}
