#include "natives/StringPairs.h"

#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"

namespace {

/// Calls take(lua) with each entry of the table whose key is a string and whose value
/// has the type, the key at -2 and the value at -1 of the stack.
template <class Take>
void walkStringKeys(const lua::LuaTable& table, lua::LuaState::Type valueType, Take take) {
    lua::LuaState* lua = table.getLuaState();
    lua::LuaStackRestore restore(lua);
    lua::LuaState::pushTable(lua->getImpl(), &table);
    const int index = lua->top();
    lua->pushNil();
    while (lua->next(index)) {
        if (lua->type(-2) == lua::LuaState::TYPE_STRING && lua->type(-1) == valueType)
            take(lua);
        lua->pop(1);
    }
}

} // namespace

std::vector<std::pair<std::string, std::string>> stringPairs(const lua::LuaTable& table) {
    std::vector<std::pair<std::string, std::string>> pairs;
    walkStringKeys(table, lua::LuaState::TYPE_STRING, [&](lua::LuaState* lua) {
        pairs.emplace_back(lua->toString(-2), lua->toString(-1));
    });
    return pairs;
}

std::vector<std::pair<std::string, lua::LuaTable>> stringKeyedTables(const lua::LuaTable& table) {
    std::vector<std::pair<std::string, lua::LuaTable>> entries;
    walkStringKeys(table, lua::LuaState::TYPE_TABLE, [&](lua::LuaState* lua) {
        entries.emplace_back(lua->toString(-2), lua->toTable(-1));
    });
    return entries;
}
