#pragma once

// Helpers shared by the Lua layer's tests: running text and catching messages.
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace luatest {

/// Compiles and runs text as a chunk named name, inside env when given.
inline void run(lua::LuaState& state, const std::string& text, const std::string& name = "test.lua",
                lua::LuaTable* env = nullptr) {
    io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
    state.compile(in, name, env);
}

/// The message of the lua::LuaException that f throws, or "<no exception>".
inline std::string luaError(const std::function<void()>& f) {
    try {
        f();
    } catch (const lua::LuaException& e) {
        return e.getMessage().format();
    }
    return "<no exception>";
}

/// The global name as Lua's tostring shows it.
inline std::string global(lua::LuaState& state, const char* name) {
    return state.globals().getString(name);
}

/// The bytes written to a memory stream, as a string.
inline std::string text(const io::ByteArrayOutputStream& out) {
    return std::string(out.data().begin(), out.data().end());
}

} // namespace luatest
