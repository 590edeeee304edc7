/*
 * Exports Lua tables as JSON and compares the exact text, or the exact message when a table cannot
 * be exported. Most tests build the table from a Lua expression, let it traverse into a fresh
 * exporter and read the text at the end; one test calls the exporter's visiting methods directly.
 * The last test sends the text back through the importer and exports the copy, which ties the two
 * directions together.
 */
#include "lua/JSONExporter.h"

#include "LuaTestSupport.h"
#include "lang/Exception.h"
#include "lua/JSONImporter.h"
#include "lua/LuaObject.h"
#include "util/traverseJSON.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using luatest::run;

// The expression must yield a table. It goes through the global named exported, which the next
// call overwrites, so one state can serve many cases.
std::string exported(lua::LuaState& state, const std::string& expression) {
    run(state, "exported = " + expression);
    lua::JSONExporter exporter;
    state.globals().getTable("exported").traverse(exporter);
    return exporter.getJSON();
}

/// The message of the lang::Exception that exporting throws, or "<no exception>".
std::string exportFailure(lua::LuaState& state, const std::string& expression) {
    // An exception of another type is not caught here and fails the test that called.
    try {
        exported(state, expression);
    } catch (const lang::Exception& e) {
        return e.getMessage().format();
    }
    return "<no exception>";
}

// The long fractions come from single precision: 100.7 is held as the nearest float and printed
// with 16 significant digits, giving 100.6999969482422. Values without a JSON form, such as the
// function print, are left out with their key, and so is the _G entry. An empty table has no keys
// to tell an array from an object and is written as {}.
TEST(JSONExporter, CompactText) {
    struct Case {
        const char* table;
        const char* json;
    };
    // At most one named member per table, so the hash order cannot matter.
    const Case cases[] = {
        {"{}", "{}"},
        {"{a = 1}", "{\"a\":1}"},
        {"{10, 20, 30}", "[10,20,30]"},
        {"{t = {}}", "{\"t\":{}}"},
        {"{{a = 1}, {b = 2}}", "[{\"a\":1},{\"b\":2}]"},
        {"{1, {}, 3}", "[1,{},3]"},
        {"{{}, {}}", "[{},{}]"},
        {"{x = 0.5}", "{\"x\":0.5}"},
        {"{x = 100.7}", "{\"x\":100.6999969482422}"},
        {"{x = 0.1}", "{\"x\":0.1000000014901161}"},
        {"{x = 1e20}", "{\"x\":1.000000020040877e+20}"},
        {"{x = 2^70}", "{\"x\":1.180591620717411e+21}"},
        {"{x = 1/0}", "{\"x\":inf}"},
        {"{x = 0/0}", "{\"x\":nan}"},
        {"{x = true, f = print}", "{\"x\":true}"},
        {"{{false}}", "[[false]]"},
        {"{s = 'line\\nquote\"slash/back\\\\\\1\\8\\9\\12\\13'}",
         "{\"s\":\"line\\nquote\\\"slash\\/back\\\\\\u0001\\b\\t\\f\\r\"}"},
        {"{s = '\\195\\169t\\195\\169 \\127'}", "{\"s\":\"\xc3\xa9t\xc3\xa9 \x7f\"}"},
        {"{['key \"q\"'] = 1}", "{\"key \\\"q\\\"\":1}"},
        {"{_G = _G}", "{}"},
    };
    lua::LuaState state;
    for (const Case& c : cases)
        EXPECT_EQ(exported(state, c.table), c.json) << c.table;
}

TEST(JSONExporter, ArraysMustRunFromOneWithoutHoles) {
    struct Case {
        const char* table;
        const char* message;
    };
    // The exporter expects index 1 first and then each next integer, so after element 1 the key 3
    // is reported against an expected 2. A boolean key fails earlier, in the type check on the key
    // itself, hence the different message.
    const Case cases[] = {
        {"{[1] = 1, [3] = 3}", "Cannot export array element 3: element 2 was expected next"},
        {"{[2] = 'x'}", "Cannot export array element 2: element 1 was expected next"},
        {"{[0] = 'x'}", "Cannot export array element 0: element 1 was expected next"},
        {"{[-1] = 'x'}", "Cannot export array element -1: element 1 was expected next"},
        {"{[1] = {}, [3] = {}}", "Cannot export array element 3: element 2 was expected next"},
        {"{1, 2, x = 3}", "Cannot export a table that mixes array elements and the member x"},
        {"{[true] = 1}", "Excepted type NUMBER at stack position -2 but found BOOLEAN (call stack "
                         "not available)"},
    };
    lua::LuaState state;
    for (const Case& c : cases)
        EXPECT_EQ(exportFailure(state, c.table), c.message) << c.table;
    // The exceptions leave in the middle of a traversal, some with a table still being walked, and
    // must not leave keys or values on the Lua stack.
    EXPECT_EQ(state.top(), 0);
}

// Calls the exporter by hand to put a named member before an array element, the reverse of the
// order in which {1, 2, x = 3} is visited.
TEST(JSONExporter, NamedMemberThenArrayElementIsRefused) {
    lua::JSONExporter exporter;
    exporter.start();
    exporter.visit("x", 3.0);
    EXPECT_THROW(exporter.visit(1, 1.0), lang::Exception);
    lua::JSONExporter tables;
    tables.start();
    tables.openTable("t");
    tables.closeTable();
    // A sub-table counts as a named member even after it is closed, so the outer table can no
    // longer become an array.
    EXPECT_THROW(tables.openIndexedTable(1), lang::Exception);
}

// A LuaObject holds its own table under the key this, so walking it would not end without the
// check for self-containment.
TEST(JSONExporter, ScriptedObjectContainsItself) {
    lua::LuaState state;
    lua::LuaObject object(&state);
    lua::JSONExporter exporter;
    try {
        object.traverse(exporter);
        ADD_FAILURE() << "no exception";
    } catch (const lua::LuaException& e) {
        EXPECT_EQ(e.getMessage().format(),
                  "Tried to traverse a table that contains itself, under the key this");
    }
}

TEST(JSONExporter, RoundTripThroughTheLibrary) {
    lua::LuaState state;
    // The numbers are chosen to survive single precision: 0.25 is a power of two and 1234567 lies
    // below 2^24 = 16777216.
    run(state, "original = {name = 'caf\\195\\169 \"x\"', score = 1234567, ratio = 0.25,"
               " on = true, off = false, list = {1, 'two', {three = 3}, {}},"
               " nested = {deeper = {deepest = 'yes'}}}");
    lua::JSONExporter exporter;
    state.globals().getTable("original").traverse(exporter);
    const std::string json = exporter.getJSON();

    lua::LuaTable copy(&state);
    lua::JSONImporter importer(copy);
    util::traverseJSON(json.c_str(), importer);
    lua::JSONExporter second;
    copy.traverse(second);

    // Member order follows each table's history, so the two texts are compared as trees.
    cJSON* first = cJSON_Parse(json.c_str());
    // The exporter is still alive, so its text can be asked for again in the failure message.
    cJSON* again = cJSON_Parse(second.getJSON().c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(again, nullptr);
    // The last argument makes the comparison of member names case-sensitive.
    EXPECT_TRUE(cJSON_Compare(first, again, 1)) << json << "\n" << second.getJSON();
    cJSON_Delete(first);
    cJSON_Delete(again);
    // A member that both exports dropped would be missing from both trees and still compare equal,
    // so values are also read straight from the copy.
    EXPECT_EQ(copy.getString("name"), "caf\xc3\xa9 \"x\"");
    EXPECT_EQ(copy.getNumber("score"), 1234567.0f);
    EXPECT_FALSE(copy.getBoolean("off"));
    EXPECT_EQ(copy.getTable("list").getString(2), "two");
    EXPECT_EQ(copy.getTable("list").getTable(3).getNumber("three"), 3.0f);
    EXPECT_EQ(copy.getTable("nested").getTable("deeper").getString("deepest"), "yes");
}

} // namespace
