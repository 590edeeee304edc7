/*
 * Checks which strings can serve as Lua key names: letters, digits and underscores, not starting
 * with a digit and not a reserved word.
 */
#include "lua/LuaKeywordChecker.h"

#include <gtest/gtest.h>

namespace {

TEST(LuaKeywordChecker, KeyNames) {
    struct Case {
        const char* name;
        bool valid;
    };
    // Reserved words are matched by exact case, so End and WHILE are valid names. Letters outside
    // ASCII, the empty string and a null pointer are refused.
    const Case cases[] = {
        {"volume", true},    {"_private", true},     {"a1_b2", true},      {"End", true},
        {"WHILE", true},     {"end", false},         {"while", false},     {"nil", false},
        {"function", false}, {"1abc", false},        {"two words", false}, {"", false},
        {"dash-ed", false},  {"caf\xc3\xa9", false}, {nullptr, false},
    };
    // A null name must not be streamed as a C string, so the message replaces it.
    for (const Case& c : cases)
        EXPECT_EQ(lua::LuaKeywordChecker::isValidKeyName(c.name), c.valid)
            << (c.name ? c.name : "(null)");
    const char* const reserved[] = {"and",   "break", "do",       "else",   "elseif", "end",
                                    "false", "for",   "function", "if",     "in",     "local",
                                    "nil",   "not",   "or",       "repeat", "return", "then",
                                    "true",  "until", "while"};
    for (const char* word : reserved)
        EXPECT_FALSE(lua::LuaKeywordChecker::isValidKeyName(word)) << word;
}

} // namespace
