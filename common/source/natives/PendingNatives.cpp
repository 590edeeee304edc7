// Placeholders of the natives that are not built yet. Each is registered under its
// Lua name and raises a script error naming itself. A native leaves this list when its
// area's table takes it over.
#include "host/GameLua.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "natives/NativeTables.h"

#include <lua.h>

#include <array>
#include <cstddef>
#include <iterator>

namespace {

constexpr const char* kPendingNatives[] = {
    // Themes
    "drawBackgroundNative",
    "drawForegroundNative",
    "drawForeground",
};

// Every placeholder is this one function; the closure's upvalue holds its name.
int notYetAvailable(lua_State* L) {
    lua::LuaState::getDispatchState(L);
    lang::throwError(lua::LuaException(
        lang::Format("Native {0} is not yet available", lua_tostring(L, lua_upvalueindex(1)))));
}

void bindPlaceholder(GameLua& host, const char* name) {
    lua::LuaState* lua = host.getLuaState();
    lua::LuaStackRestore restore(lua);
    lua_State* L = lua->getImpl();
    lua::LuaState::pushTable(L, &host);
    lua_pushstring(L, name);
    lua_pushstring(L, name);
    lua_pushcclosure(L, notYetAvailable, 1);
    lua_rawset(L, -3);
}

constexpr std::array<HostNative, std::size(kPendingNatives)> kPlaceholders = [] {
    std::array<HostNative, std::size(kPendingNatives)> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = {kPendingNatives[i], &bindPlaceholder};
    return entries;
}();

} // namespace

std::span<const char* const> pendingNatives() {
    return kPendingNatives;
}

void registerPendingNatives(GameLua& host) {
    host.addNatives(kPlaceholders);
}
