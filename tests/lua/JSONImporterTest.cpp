/*
 * Parses JSON text into an existing Lua table through the importer and reads the table back from
 * C++ and from scripts. The tests fix the merge rules: members not named in the text stay, named
 * ones are overwritten, null removes, and a nested object or array replaces what was there.
 */
#include "lua/JSONImporter.h"

#include "LuaTestSupport.h"
#include "lang/Exception.h"
#include "util/traverseJSON.h"

#include <gtest/gtest.h>

namespace {

using luatest::run;

TEST(JSONImporter, MergesIntoTheTarget) {
    lua::LuaState state;
    run(state, "target = {a = 5, b = 7, e = 9, c = {old = 1}}");
    lua::LuaTable target = state.globals().getTable("target");
    lua::JSONImporter importer(target);
    util::traverseJSON(R"({"a":1,"b":[true,null,"x"],"c":{"d":null},"f":0.1,"g":"text"})",
                       importer);
    EXPECT_EQ(target.getNumber("a"), 1.0f);
    const lua::LuaTable b = target.getTable("b");
    // The string key "1" is not the integer key 1 in Lua, so the first array element must not be
    // found under it.
    EXPECT_TRUE(b.getBoolean("1") == false);
    run(state, "b1, b2, b3 = target.b[1], target.b[2], target.b[3]");
    EXPECT_TRUE(state.globals().getBoolean("b1"));
    EXPECT_TRUE(state.globals().isNil("b2"));
    EXPECT_EQ(luatest::global(state, "b3"), "x");
    // The old sub-table is replaced, not merged: old is gone, and the null for d adds nothing.
    EXPECT_EQ(target.getTable("c").size(), 0);
    EXPECT_EQ(target.getNumber("e"), 9.0f);
    EXPECT_EQ(target.getNumber("f"), 0.1f);
    EXPECT_EQ(target.getString("g"), "text");
    EXPECT_EQ(state.top(), 0);
}

TEST(JSONImporter, NullRemovesMembersAndElements) {
    lua::LuaState state;
    lua::LuaTable target(&state);
    target.setNumber("gone", 1);
    lua::JSONImporter importer(target);
    // A null element still uses up its index, so 2 lands at index 2 and index 1 stays empty.
    util::traverseJSON(R"({"gone":null,"list":[null,2,[3,[4]]]})", importer);
    EXPECT_TRUE(target.isNil("gone"));
    const lua::LuaTable list = target.getTable("list");
    EXPECT_TRUE(list.isNil(1));
    EXPECT_EQ(list.getNumber(2), 2.0f);
    EXPECT_EQ(list.getTable(3).getTable(2).getNumber(1), 4.0f);
}

TEST(JSONImporter, RootArrayFillsOneToN) {
    lua::LuaState state;
    lua::LuaTable target(&state);
    lua::JSONImporter importer(target);
    util::traverseJSON(R"(["a",{"k":1},[2]])", importer);
    EXPECT_EQ(target.getString(1), "a");
    EXPECT_EQ(target.getTable(2).getNumber("k"), 1.0f);
    EXPECT_EQ(target.getTable(3).getNumber(1), 2.0f);
    EXPECT_EQ(target.size(), 3);
}

TEST(JSONImporter, BadTextImportsNothing) {
    lua::LuaState state;
    lua::LuaTable target(&state);
    target.setNumber("kept", 1);
    lua::JSONImporter importer(target);
    // The error comes after a complete member a, which must not reach the table: the text has to
    // be parsed whole before the importer sees any of it.
    EXPECT_THROW(util::traverseJSON(R"({"a": 1, "b": })", importer), lang::Exception);
    EXPECT_EQ(target.size(), 1);
    EXPECT_TRUE(target.isNil("a"));
}

} // namespace
