#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lua {
class LuaTable;
} // namespace lua

/// The entries of the table whose key and value are both strings (numbers do not
/// count), in the interpreter's iteration order.
std::vector<std::pair<std::string, std::string>> stringPairs(const lua::LuaTable& table);
