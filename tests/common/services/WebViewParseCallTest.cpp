/*
 * Checks how the text of a page's call is split into a function name and arguments, and that the
 * library stays out of a Lua state when web views are unsupported. The parser tests need neither a
 * view nor a Lua state, while the last test needs a process without web-view support.
 */
#include "services/WebViewLuaInterface.h"

#include "lua/LuaState.h"
#include "pf/WebView.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

namespace {

using lua::WebViewLuaObserver;

// number is true for an argument that did not begin with a quote, whatever its text; an empty one
// counts too.
struct Arg {
    const char* text;
    bool number;
};

struct Case {
    const char* call;
    bool ok;
    const char* name;
    std::vector<Arg> args;
};

TEST(WebViewParseCallTest, SplitsNameAndArgumentsAndTellsStringsFromNumbers) {
    // Commas split even inside quotes: f('a,b') yields the pieces 'a and b', so a is a string,
    // while b loses its closing quote yet counts as a number. The closing quote need not match the
    // opening one, and the bracket must be the last character.
    const Case cases[] = {
        {"score(10, 'gold')", true, "score", {{"10", true}, {"gold", false}}},
        {"f()", true, "f", {}},
        {"f(,)", true, "f", {{"", true}, {"", true}}},
        {"f(1)x", false, "", {}},
        {"f('a,b')", true, "f", {{"a", false}, {"b", true}}},
        {"f (1)", true, "f ", {{"1", true}}},
        {"(1)", false, "", {}},
        {"f(1", false, "", {}},
        {"noparens", false, "", {}},
        {"say(\"hi')", true, "say", {{"hi", false}}},
        {"g( \t'x y' \r\n, 2.5 )", true, "g", {{"x y", false}, {"2.5", true}}},
        {"h(')", true, "h", {{"", false}}},
        {"a.b(1)", true, "a.b", {{"1", true}}},
        {"f(1))", false, "", {}},
    };
    for (const Case& c : cases) {
        const WebViewLuaObserver::ParsedCall parsed = WebViewLuaObserver::parseCall(c.call);
        EXPECT_EQ(parsed.ok, c.ok) << c.call;
        if (!c.ok) {
            EXPECT_TRUE(parsed.name.empty()) << c.call;
            EXPECT_TRUE(parsed.arguments.empty()) << c.call;
            continue;
        }
        EXPECT_EQ(parsed.name, c.name) << c.call;
        // The sizes must match before the loop indexes both arrays.
        ASSERT_EQ(parsed.arguments.size(), c.args.size()) << c.call;
        ASSERT_EQ(parsed.isNumber.size(), c.args.size()) << c.call;
        for (size_t i = 0; i < c.args.size(); ++i) {
            EXPECT_EQ(parsed.arguments[i], c.args[i].text) << c.call << " #" << i;
            EXPECT_EQ(parsed.isNumber[i], c.args[i].number) << c.call << " #" << i;
        }
    }
}

TEST(WebViewWithoutDisplayTest, TheLibraryRegistersNothing) {
    ASSERT_FALSE(pf::WebView::isWebViewSupported());
    lang::Ptr<lua::LuaState> state = new lua::LuaState;
    {
        lang::Ptr<lua::WebViewLuaInterface> library =
            new lua::WebViewLuaInterface(nullptr, state.ptr());
        lua_getglobal(state->getImpl(), "WebView");
        EXPECT_TRUE(lua_isnil(state->getImpl(), -1));
        lua_pop(state->getImpl(), 1);
        // luaL_getmetatable pushes nil for an unregistered name, so not even the metatable may
        // exist.
        luaL_getmetatable(state->getImpl(), lua::WebViewLuaInterface::s_metaTableName);
        EXPECT_TRUE(lua_isnil(state->getImpl(), -1));
        lua_pop(state->getImpl(), 1);
        EXPECT_FALSE(lua::WebViewLuaInterface::registered());
        EXPECT_EQ(lua::WebViewLuaInterface::s_instance, nullptr);
    }
}

} // namespace
