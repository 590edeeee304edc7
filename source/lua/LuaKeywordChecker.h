#pragma once

#include <set>
#include <string>

namespace lua {

/// Knows Lua 5.1's reserved words and so which strings can stand as bare key names.
class LuaKeywordChecker {
public:
    LuaKeywordChecker();

    /// True for an identifier (a letter or underscore, then letters, digits and
    /// underscores) that is not a reserved word; the check is case-sensitive.
    static bool isValidKeyName(const char* name);

private:
    std::set<std::string> m_keywords;
};

} // namespace lua
