#pragma once

#include "lua/LuaTable.h"

#include <string>
#include <utility>
#include <vector>

/// The entries of the table whose key and value are both strings (numbers do not
/// count), in the interpreter's iteration order.
std::vector<std::pair<std::string, std::string>> stringPairs(const lua::LuaTable& table);
/// The entries of the table whose key is a string and whose value is a table, in the
/// interpreter's iteration order.
std::vector<std::pair<std::string, lua::LuaTable>> stringKeyedTables(const lua::LuaTable& table);
