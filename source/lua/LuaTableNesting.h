#pragma once

#include <cstddef>

namespace lua {

/// The most tables that a table walk or the Lua-text writer holds open at once, the
/// outermost included; enough for any JSON text the parser accepts.
constexpr size_t kMaxNesting = 1200;

/// Throws lua::LuaException "Tried to {what} a table nested too deeply".
[[noreturn]] void throwNestedTooDeeply(const char* what);

} // namespace lua
