#include "natives/StringPairs.h"

#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

std::vector<std::pair<std::string, std::string>> stringPairs(const lua::LuaTable& table) {
    std::vector<std::pair<std::string, std::string>> pairs;
    lua::LuaState* lua = table.getLuaState();
    lua::LuaStackRestore restore(lua);
    lua::LuaState::pushTable(lua->getImpl(), &table);
    const int index = lua->top();
    lua->pushNil();
    while (lua->next(index)) {
        if (lua->type(-2) == lua::LuaState::TYPE_STRING &&
            lua->type(-1) == lua::LuaState::TYPE_STRING)
            pairs.emplace_back(lua->toString(-2), lua->toString(-1));
        lua->pop(1);
    }
    return pairs;
}
