// The Lua-text table format: LuaTable::write, writeValue and read.
#include "lua/LuaTable.h"

#include "LuaTestSupport.h"
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lua/LuaObject.h"
#include "lua/LuaStackRestore.h"

#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using luatest::luaError;
using luatest::run;

/// The text written for the table that expression builds, at the top level.
std::string written(lua::LuaState& state, const std::string& expression) {
    // The expression is pasted into an assignment, so it must be a single Lua expression. The
    // global is replaced on each call.
    run(state, "written = " + expression);
    io::ByteArrayOutputStream out(0);
    state.globals().getTable("written").write(out, 0, false);
    return luatest::text(out);
}

/// Reads text into table.
void readText(lua::LuaTable& table, const std::string& text) {
    // The length is passed explicitly, so text holding zero bytes, such as a compiled chunk,
    // arrives whole.
    io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
    table.read(in);
}

// At the top level entries end in a newline without a comma; inside a table each entry ends in a
// comma and is indented by four spaces per level. Values from index 1 up to the first gap share
// one line, and later indices get a bracketed key. The table sources are escaped twice, once for
// C++ and once for Lua.
TEST(LuaTableText, ExactBytes) {
    struct Case {
        const char* table;
        const char* text;
    };
    // Each table has at most one top-level entry, so the hash order cannot matter.
    const Case cases[] = {
        {"{}", "\n"},
        {"{volume = 0.5}", "volume = 0.5\n"},
        {"{enabled = true}", "enabled = true\n"},
        {"{list = {10, 20, extra = 1}}", "list = {\n    10,20,\n    extra = 1,\n}\n"},
        {"{t = {}}", "t = {\n\n}\n"},
        {"{deep = {{}}}", "deep = {\n    {\n\n    },\n}\n"},
        {"{a = {b = {c = 'x'}}}", "a = {\n    b = {\n        c = \"x\",\n    },\n}\n"},
        {"{s = 'q\"b\\\\n\\nr\\r'}", "s = \"q\\\"b\\\\n\\nr\\r\"\n"},
        {"{s = 'tab\\tbell\\a'}", "s = \"tab\tbell\a\"\n"},
        {"{s = 'cut\\0here'}", "s = \"cut\"\n"},
        {"{holes = {1, 2, [4] = 4}}", "holes = {\n    1,2,\n    [4] = 4,\n}\n"},
        {"{late = {[2] = 'x'}}", "late = {\n    [2] = \"x\",\n}\n"},
        {"{k = {[1.5] = 1}}", "k = {\n    [1.5] = 1,\n}\n"},
        {"{k = {[true] = 1}}", "k = {\n    [true] = 1,\n}\n"},
        {"{k = {['end'] = 1}}", "k = {\n    [\"end\"] = 1,\n}\n"},
        {"{k = {['two words'] = 1}}", "k = {\n    [\"two words\"] = 1,\n}\n"},
        {"{k = {f = print}}", "k = {\n\n}\n"},
        // Not written at the top level: reserved words, bad names, numbers, functions.
        {"{['end'] = 1}", "\n"},
        {"{['1abc'] = 1}", "\n"},
        {"{['a b'] = 1}", "\n"},
        {"{[''] = 1}", "\n"},
        {"{5}", "\n"},
        {"{f = print}", "\n"},
        {"{End = 1}", "End = 1\n"},
        // Meeting "_G" or "this" closes the run, so nothing at all is written.
        {"{_G = _G}", ""},
        {"{this = 1}", ""},
    };
    lua::LuaState state;
    for (const Case& c : cases)
        EXPECT_EQ(written(state, c.table), c.text) << c.table;
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTableText, NumbersUseTheShortestTextThatReadsBack) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {10.0f, "10"},
        {100000.0f, "100000"},
        {0.0001f, "0.0001"},
        {1e20f, "1e+20"},
        {-2.25f, "-2.25"},
        {1234567.0f, "1234567"},
        {16777216.0f, "16777216"},
        {3.14159274f, "3.1415927"},
        {100.7f, "100.7"},
        {1.0e-10f, "1e-10"},
        {123456.7f, "123456.7"},
        {-0.0f, "-0"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {NAN, "nan"},
        {-NAN, "nan"},
    };
    lua::LuaState state;
    for (const Case& c : cases) {
        lua::LuaTable t(&state);
        t.setNumber("n", c.value);
        io::ByteArrayOutputStream out(0);
        t.write(out, 0, false);
        // The text comparison is what pins the sign of zero, since -0 and 0 compare equal as
        // floats in the check further down.
        EXPECT_EQ(luatest::text(out), std::string("n = ") + c.text + "\n") << c.text;
        // inf and nan are not Lua literals, so their text does not read back as a number.
        if (!std::isfinite(c.value))
            continue;
        // A fresh table ensures that the number comes from the text and not from the earlier
        // setNumber.
        lua::LuaTable back(&state);
        readText(back, luatest::text(out));
        EXPECT_EQ(back.getNumber("n"), c.value) << c.text;
    }
}

TEST(LuaTableText, NumbersThatAreNotFiniteReadBackAsNames) {
    lua::LuaState state;
    lua::LuaTable t(&state);
    // Both words are looked up as variables, found to be nil, and assigned, which leaves the keys
    // absent.
    readText(t, "a = inf\nb = nan\n");
    EXPECT_TRUE(t.isNil("a"));
    EXPECT_TRUE(t.isNil("b"));
    // The minus sign makes this arithmetic on nil, so it raises an error instead of storing
    // nothing. Only part of the message is searched for, because it also carries a position.
    EXPECT_NE(luaError([&] {
                  readText(t, "c = -inf\n");
              }).find("attempt to perform arithmetic on global 'inf' (a nil value)"),
              std::string::npos);
}

TEST(LuaTableText, WriteValueAtAStackIndex) {
    lua::LuaState state;
    lua::LuaTable t(&state);
    lua::LuaStackRestore restore(&state);
    state.pushString("line\nbreak");
    state.pushNumber(1234567);
    run(state, "v = {1, 2}");
    // The stack now holds the string at 1, the number at 2 and the table at 3, so -3 and -1 name
    // the first and the last.
    state.globals().pushMember("v");
    struct Case {
        int index;
        int indent;
        const char* text;
    };
    // A negative index must keep meaning the same slot while the writer pushes keys and values of
    // its own. With indent 4 the contents sit at 4 + 4 = 8 spaces and the closing brace at 4,
    // while the opening brace is not indented because the caller has already placed the cursor.
    const Case cases[] = {
        {1, 0, "\"line\\nbreak\""},
        {-3, 0, "\"line\\nbreak\""},
        {2, 0, "1234567"},
        {-1, 4, "{\n        1,2,\n    }"},
    };
    for (const Case& c : cases) {
        io::ByteArrayOutputStream out(0);
        t.writeValue(out, c.index, c.indent);
        EXPECT_EQ(luatest::text(out), c.text) << c.index;
    }
    // writeValue neither consumes the value nor leaves extras behind.
    EXPECT_EQ(state.top(), 3);
}

TEST(LuaTableText, RoundTripKeepsEveryValue) {
    lua::LuaState state;
    // The data mixes what is easy to lose: a number of seven digits, quotes, a backslash and line
    // ends, false inside a list, an empty table, and an index beyond a gap.
    run(state, "saved = {volume = 0.75, score = 1234567, name = 'a \"quoted\" \\\\ name\\r\\n',"
               " flags = {true, false, true}, levels = {{stars = 3}, {stars = 1, best = 99.5}},"
               " empty = {}, mixed = {1, 2, x = 'y', [10] = 'ten'}}");
    const lua::LuaTable saved = state.globals().getTable("saved");
    io::ByteArrayOutputStream out(0);
    saved.write(out, 0, false);

    lua::LuaTable back(&state);
    readText(back, luatest::text(out));
    io::ByteArrayOutputStream again(0);
    back.write(again, 0, false);
    EXPECT_EQ(back.getNumber("score"), 1234567.0f);
    EXPECT_EQ(back.getNumber("volume"), 0.75f);
    EXPECT_EQ(back.getString("name"), "a \"quoted\" \\ name\r\n");
    EXPECT_EQ(back.getTable("levels").getTable(2).getNumber("best"), 99.5f);
    // The bracketed key is read back as the number 10, not as the string "10".
    EXPECT_EQ(back.getTable("mixed").getString(10), "ten");
    EXPECT_EQ(back.getTable("flags").size(), 3);
    // getTable throws on nil, so this also proves that the empty table was written and did not
    // vanish.
    EXPECT_EQ(back.getTable("empty").size(), 0);
    EXPECT_EQ(back.size(), saved.size());
}

TEST(LuaTableText, ScriptedObjectsLeaveOutGlobalsAndThis) {
    lua::LuaState state;
    lua::LuaObject object(&state);
    object.setNumber("level", 3);
    io::ByteArrayOutputStream out(0);
    // Unlike traverse, which throws on the object's reference to itself, write gets through and
    // leaves that entry out.
    object.write(out, 0, false);
    const std::string text = luatest::text(out);
    // The search is for a substring, so other entries the object may hold do not affect the check.
    EXPECT_NE(text.find("level = 3\n"), std::string::npos);
    EXPECT_EQ(text.find("_G"), std::string::npos);
    EXPECT_EQ(text.find("this"), std::string::npos);
}

TEST(LuaTableText, TableInsideItselfIsRefused) {
    lua::LuaState state;
    // The cycle runs through a second table, so comparing a table only with its direct parent
    // would miss it.
    run(state, "loop = {inner = {}} loop.inner.back = loop");
    io::ByteArrayOutputStream out(0);
    EXPECT_EQ(luaError([&] { state.globals().getTable("loop").write(out, 0, false); }),
              "Tried to write a table that contains itself");
    run(state, "shared = {1} twice = {a = shared, b = shared}");
    io::ByteArrayOutputStream ok(0);
    state.globals().getTable("twice").write(ok, 0, false);
    // The order of a and b is unspecified, so only the length is compared. Each entry takes 15
    // bytes, which makes 30 in either order.
    EXPECT_EQ(luatest::text(ok).size(), 2 * std::string("a = {\n    1,\n}\n").size());
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTableText, ReadAssignsIntoTheTableOnly) {
    lua::LuaState state;
    lua::LuaTable t(&state);
    t.setNumber("kept", 1);
    t.setNumber("replaced", 1);
    // The text runs with the table as its environment: assignments land in it and names are looked
    // up in it. As print is not there, seen is assigned nil and stays absent.
    readText(t, "replaced = 2\nadded = {1, 2}\nseen = print\n");
    EXPECT_EQ(t.getNumber("kept"), 1.0f);
    EXPECT_EQ(t.getNumber("replaced"), 2.0f);
    EXPECT_EQ(t.getTable("added").size(), 2);
    EXPECT_TRUE(t.isNil("seen"));
    EXPECT_TRUE(state.globals().isNil("added"));
}

TEST(LuaTableText, BadTextKeepsWhatItMust) {
    lua::LuaState state;
    lua::LuaTable t(&state);
    t.setNumber("old", 1);
    // The whole text is compiled before any of it runs, so a syntax error on the second line keeps
    // the first from taking effect.
    EXPECT_EQ(luaError([&] { readText(t, "old = 2\nnew = = 3\n"); }),
              "Error while compiling Lua: [string \"ByteArrayInputStream\"]:2: unexpected symbol "
              "near '='");
    EXPECT_EQ(t.getNumber("old"), 1.0f);
    // This text compiles and fails while running. Assignments made before the failing line stay,
    // as nothing is rolled back, and later ones never happen.
    EXPECT_EQ(luaError([&] { readText(t, "old = 3\nnew = missing + 1\nlate = 1\n"); }),
              "[string \"ByteArrayInputStream\"]:2: attempt to perform arithmetic on global "
              "'missing' (a nil value) (call stack not available)");
    EXPECT_EQ(t.getNumber("old"), 3.0f);
    EXPECT_TRUE(t.isNil("late"));
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTableText, BinarySavedFilesAreRefused) {
    lua::LuaState state;
    std::string chunk;
    {
        lua::LuaStackRestore restore(&state);
        lua_State* L = state.getImpl();
        // Loading only compiles; the function stays on top of the stack, where lua_dump expects
        // it.
        ASSERT_EQ(luaL_loadstring(L, "old = 2"), 0);
        // Lua may hand over the chunk in several pieces, so the writer appends each one. Returning
        // 0 tells it to go on.
        lua_dump(
            L,
            [](lua_State*, const void* p, size_t size, void* ud) {
                static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
                return 0;
            },
            &chunk);
    }
    lua::LuaTable t(&state);
    t.setNumber("old", 1);
    EXPECT_EQ(luaError([&] { readText(t, chunk); }),
              "Error while compiling Lua: ByteArrayInputStream: binary chunks are refused");
    // Running the chunk would have set old to 2, so the 1 shows that it was refused before
    // execution.
    EXPECT_EQ(t.getNumber("old"), 1.0f);
}

TEST(LuaTableText, DeepTablesWriteUntilTheNestingLimit) {
    lua::LuaState state;
    // The three depths serve different checks: 150 is written and read back, 1000 is only written,
    // and 3000 must be refused. Reading has a tighter bound, because Lua's parser limits how
    // deeply constructors may nest.
    run(state, "function nest(n) local t = {} for i = 1, n do t = {t} end return t end\n"
               "readable, deep, tooDeep = {t = nest(150)}, {t = nest(1000)}, {t = nest(3000)}");
    io::ByteArrayOutputStream out(0);
    state.globals().getTable("readable").write(out, 0, false);
    lua::LuaTable back(&state);
    readText(back, luatest::text(out));
    EXPECT_TRUE(back.getTable("t").isTable(1));

    io::ByteArrayOutputStream deep(0);
    state.globals().getTable("deep").write(deep, 0, false);
    // Indentation grows by four spaces per level and each level has an opening and a closing line,
    // so the text grows with the square of the depth: about 2 * 4 * 1000 * 1000 / 2, or four
    // million bytes.
    EXPECT_GT(deep.data().size(), 1000u * 1000u);
    io::ByteArrayOutputStream tooDeep(0);
    EXPECT_EQ(luaError([&] { state.globals().getTable("tooDeep").write(tooDeep, 0, false); }),
              "Tried to write a table nested too deeply");
    EXPECT_EQ(state.top(), 0);
}

} // namespace
