/*
 * Tests whether a string can stand as a bare Lua key. One shared checker is built on the first
 * call and only read afterwards.
 */
#include "lua/LuaKeywordChecker.h"

namespace lua {

namespace {

const char* const keywords[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                "for", "function", "if",     "in",   "local",  "nil",   "not",
                                "or",  "repeat",   "return", "then", "true",   "until", "while"};

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

LuaKeywordChecker::LuaKeywordChecker() {
    for (const char* word : keywords)
        m_keywords.insert(word);
}

bool LuaKeywordChecker::isValidKeyName(const char* name) {
    static const LuaKeywordChecker checker;
    // An empty name fails here too, as its first character is the zero byte; the loop may
    // therefore start at name + 1.
    if (!name || !isLetter(name[0]))
        return false;
    for (const char* p = name + 1; *p; ++p) {
        if (!isLetter(*p) && !isDigit(*p))
            return false;
    }
    return checker.m_keywords.count(name) == 0;
}

} // namespace lua
