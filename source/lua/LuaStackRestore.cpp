/*
 * Records the stack height on construction and sets it back on destruction, also when an exception
 * leaves the scope.
 */
#include "lua/LuaStackRestore.h"

#include "lua/LuaState.h"

#include <lua.h>

namespace lua {

LuaStackRestore::LuaStackRestore(LuaState* state) : LuaStackRestore(state->getImpl()) {}

LuaStackRestore::LuaStackRestore(lua_State* L) : m_L(L), m_top(lua_gettop(L)) {}

LuaStackRestore::~LuaStackRestore() {
    lua_settop(m_L, m_top);
}

} // namespace lua
