/*
 * Exercises a table handle against a live interpreter: sharing and release of the table, typed
 * reads, raw writes, and recursive walks through a visitor. The tests build data by running small
 * chunks, then fetch it through the globals table. Ownership is observed from outside, by counting
 * table values in the registry before and after each handle operation, and walks are compared as a
 * list of recorded callbacks. Where a test ends by expecting a stack top of 0, a call that left a
 * value behind, even while throwing, fails there.
 */
#include "lua/LuaTable.h"

#include "LuaTestSupport.h"
#include "lang/Numeric.h"
#include "lua/LuaObject.h"
#include "lua/LuaStackRestore.h"

#include <lua.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using luatest::luaError;
using luatest::run;

/// The number of tables the registry keeps alive: one per live handle, plus the
/// interpreter's own.
int registryTables(lua::LuaState& state) {
    lua::LuaStackRestore restore(&state);
    lua_State* L = state.getImpl();
    int count = 0;
    // A nil key starts the walk. Each round pops the value but keeps the key, because lua_next
    // needs it to find the next entry. The last call pops the key and pushes nothing, so the loop
    // leaves the stack level.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        // This counts values, not distinct tables, so two handles on one table add two.
        if (lua_type(L, -1) == LUA_TTABLE)
            ++count;
        lua_pop(L, 1);
    }
    return count;
}

/// Records the calls of a walk as text.
class Recorder : public lua::LuaTableVisitor {
public:
    std::vector<std::string> calls;

    void visit(const char* name, const char* value) override { add(name, "s:" + s(value)); }
    void visit(const char* name, double value) override { add(name, "d:" + n(value)); }
    void visit(const char* name, bool value) override { add(name, value ? "true" : "false"); }
    void visit(const char* name) override { add(name, "nil"); }
    void visit(int index, const char* value) override { add(index, "s:" + s(value)); }
    void visit(int index, double value) override { add(index, "d:" + n(value)); }
    void visit(int index, bool value) override { add(index, value ? "true" : "false"); }
    void visit(int index) override { add(index, "nil"); }
    void openTable(const char* name) override { calls.push_back(std::string("open ") + s(name)); }
    void closeTable() override { calls.push_back("close"); }
    void start() override { calls.push_back("start"); }
    void end() override { calls.push_back("end"); }

private:
    // A table under a number key is opened with a null name, and a std::string must not be built
    // from a null pointer.
    static std::string s(const char* t) { return t ? t : "(null)"; }
    // Seventeen significant digits make narrowing visible: 0.1 that passed through a float prints
    // as 0.10000000149011612.
    static std::string n(double v) { return lang::formatFloat("%.17g", v); }
    void add(const char* name, const std::string& v) { calls.push_back(s(name) + "=" + v); }
    void add(int index, const std::string& v) {
        calls.push_back("[" + std::to_string(index) + "]=" + v);
    }
};

// Each call overwrites the global walked. If traverse throws, the exception passes to the caller
// and the recorded calls are lost.
std::vector<std::string> walk(lua::LuaState& state, const char* expression) {
    run(state, std::string("walked = ") + expression);
    Recorder recorder;
    state.globals().getTable("walked").traverse(recorder);
    return recorder.calls;
}

TEST(LuaTable, CopiesShareTheTableAndHoldOneReferenceEach) {
    lua::LuaState state;
    // Taken before the first handle exists, so the interpreter's own tables cancel out of the
    // later comparisons.
    const int base = registryTables(state);
    lua::LuaTable a(&state);
    EXPECT_EQ(registryTables(state), base + 1);
    {
        lua::LuaTable b(a);
        b.setNumber("x", 3);
        EXPECT_EQ(a.getNumber("x"), 3.0f);
        EXPECT_EQ(registryTables(state), base + 2);
    }
    EXPECT_EQ(registryTables(state), base + 1);

    lua::LuaTable& self = a;
    // Source and target are the same object. Releasing the old reference before taking the new one
    // would drop the only one there is.
    a = self;
    EXPECT_EQ(registryTables(state), base + 1);
    EXPECT_EQ(a.getNumber("x"), 3.0f);

    lua::LuaTable empty;
    // Assigning a handle without a state releases the table, which brings the count back to base.
    a = empty;
    EXPECT_EQ(registryTables(state), base);
    EXPECT_EQ(a.getLuaState(), nullptr);

    const lua::LuaTable none(nullptr);
    lua::LuaTable copyOfNone(none);
    EXPECT_EQ(copyOfNone.getLuaState(), nullptr);
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTable, AMoveHandsOverTheReferenceAndEmptiesTheSource) {
    lua::LuaState state;
    const int base = registryTables(state);
    lua::LuaTable a(&state);
    a.setNumber("x", 3);
    // The count stays at base + 1 because the reference changes hands instead of being duplicated.
    lua::LuaTable b(std::move(a));
    EXPECT_EQ(a.getLuaState(), nullptr);
    EXPECT_EQ(b.getNumber("x"), 3.0f);
    EXPECT_EQ(registryTables(state), base + 1);

    // Assigning releases the table the handle held before.
    lua::LuaTable c(&state);
    c.setNumber("x", 4);
    EXPECT_EQ(registryTables(state), base + 2);
    b = std::move(c);
    EXPECT_EQ(c.getLuaState(), nullptr);
    EXPECT_EQ(b.getNumber("x"), 4.0f);
    EXPECT_EQ(registryTables(state), base + 1);

    lua::LuaTable& self = b;
    // A self-move must neither release the reference nor empty the handle.
    b = std::move(self);
    EXPECT_EQ(b.getNumber("x"), 4.0f);
    EXPECT_EQ(registryTables(state), base + 1);

    b = lua::LuaTable();
    EXPECT_EQ(b.getLuaState(), nullptr);
    EXPECT_EQ(registryTables(state), base);
    lua::LuaTable empty;
    lua::LuaTable fromEmpty(std::move(empty));
    EXPECT_EQ(fromEmpty.getLuaState(), nullptr);
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTable, TypedReadsConvertLikeLua) {
    lua::LuaState state;
    run(state, "t = {half = 0.5, digits = '42', yes = true, zero = 0, big = 1234567, 'first',"
               "sub = {}, [3] = 2.5}");
    const lua::LuaTable t = state.globals().getTable("t");
    // Numbers become text through Lua's own conversion, while a missing key or a boolean has no
    // text form and reads as an empty string.
    EXPECT_EQ(t.getString("half"), "0.5");
    EXPECT_EQ(t.getString("big"), "1234567");
    EXPECT_EQ(t.getString("absent"), "");
    EXPECT_EQ(t.getString("yes"), "");
    EXPECT_EQ(t.getString(1), "first");
    EXPECT_EQ(t.getString(3), "2.5");
    EXPECT_EQ(t.getNumber("digits"), 42.0f);
    EXPECT_EQ(t.getNumber(std::string("half")), 0.5f);
    // A value that does not convert to a number, here true and then 'first', reads as 0 instead of
    // throwing.
    EXPECT_EQ(t.getNumber("yes"), 0.0f);
    EXPECT_EQ(t.getNumber(1), 0.0f);
    // Lua truth applies: only nil and false are false, so the number 0 reads as true.
    EXPECT_TRUE(t.getBoolean("zero"));
    EXPECT_FALSE(t.getBoolean("absent"));
    // The string and number checks ask whether a value converts, so 0.5 passes as a string and
    // '42' as a number.
    EXPECT_TRUE(t.isString("half"));
    EXPECT_TRUE(t.isNumber("digits"));
    // 'first' is the value at index 1, not a key, so this looks up a missing entry.
    EXPECT_FALSE(t.isNumber("first"));
    EXPECT_TRUE(t.isNil("absent"));
    EXPECT_FALSE(t.isNil(1));
    EXPECT_TRUE(t.isTable("sub"));
    EXPECT_TRUE(t.isTable(std::string("sub")));
    EXPECT_FALSE(t.isTable(1));
    EXPECT_TRUE(t.isBoolean("yes"));
    // The size counts every entry, six named ones plus indices 1 and 3, unlike Lua's length
    // operator, which looks only at the sequence from 1.
    EXPECT_EQ(t.size(), 8);
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTable, GetTableOfAnotherTypeThrows) {
    lua::LuaState state;
    run(state, "t = {n = 1, [2] = 'x'}");
    const lua::LuaTable t = state.globals().getTable("t");
    struct Case {
        std::function<void()> get;
        const char* message;
    };
    // The cases cover all three key types and both a missing and a wrongly typed value. The key
    // 1234567 must appear in the message with all its digits.
    const Case cases[] = {
        {[&] { t.getTable("absent"); },
         "Tried to get value absent from table, but type was NIL instead of TABLE"},
        {[&] { t.getTable(std::string("n")); },
         "Tried to get value n from table, but type was NUMBER instead of TABLE"},
        {[&] { t.getTable(2); },
         "Tried to get value 2 from table, but type was STRING instead of TABLE"},
        {[&] { t.getTable(1234567); },
         "Tried to get value 1234567 from table, but type was NIL instead of TABLE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(luaError(c.get), c.message);
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTable, WritesAreRawAndRemoveWithNil) {
    lua::LuaState state;
    // Lua calls __newindex when a script assigns to an absent key. Each write below adds a new
    // key, so any write that honoured metatables would raise the counter.
    run(state, "writes = 0\n"
               "t = setmetatable({}, {__newindex = function() writes = writes + 1 end})");
    lua::LuaTable t = state.globals().getTable("t");
    lua::LuaTable other(&state);
    // The explicit length carries the zero byte; a plain C string would end after the a.
    t.setString("s", std::string("a\0b", 3));
    t.setString(1, "one");
    t.setString(2, std::string("two"));
    t.setString("c", "text");
    t.setNumber("n", 1.5f);
    t.setNumber(3, 3);
    t.setBoolean("b", true);
    t.setBoolean(std::string("b2"), false);
    t.setBoolean(4, true);
    t.setTable("sub", other);
    t.setTable(std::string("sub2"), &other);
    t.setTable(5, other);
    EXPECT_EQ(state.globals().getNumber("writes"), 0.0f);
    EXPECT_EQ(t.getString("s"), std::string("a\0b", 3));
    // Seven named keys and the indices 1 to 5 make 12.
    EXPECT_EQ(t.size(), 12);

    // A null pointer and an empty handle both store nil, which in Lua deletes the entry.
    t.setTable("sub", nullptr);
    t.setTable(std::string("sub2"), nullptr);
    t.setTable(5, lua::LuaTable());
    t.remove("c");
    t.remove(std::string("n"));
    t.remove(1);
    // Six of the 12 entries are gone. The false stored under b2 still counts, since only nil
    // removes.
    EXPECT_EQ(t.size(), 6);
    EXPECT_TRUE(t.isNil("sub"));
    EXPECT_TRUE(t.isNil(5));
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTable, PushMemberLeavesOneValue) {
    lua::LuaState state;
    lua::LuaTable t(&state);
    t.setNumber("x", 2);
    t.pushMember("x");
    // A missing key still pushes a nil, so callers can pop one value without checking.
    t.pushMember("missing");
    EXPECT_EQ(state.top(), 2);
    EXPECT_EQ(state.toNumber(1), 2.0f);
    EXPECT_TRUE(state.isNil(2));
}

TEST(LuaTable, WalkVisitsInIterationOrder) {
    lua::LuaState state;
    using V = std::vector<std::string>;
    EXPECT_EQ(walk(state, "{10, 20, name = 'x'}"),
              (V{"start", "[1]=d:10", "[2]=d:20", "name=s:x", "end"}));
    // Both keys live in the hash part, whose order is unspecified, so only the number of calls is
    // checked: start, two values, end.
    EXPECT_EQ(walk(state, "{[1.5] = true, [-3] = false}").size(), 4u);
    // A fractional key is cut to an int before it reaches the visitor, so 1.5 arrives as 1.
    EXPECT_EQ(walk(state, "{[1.5] = true}"), (V{"start", "[1]=true", "end"}));
    EXPECT_EQ(walk(state, "{[-3] = 0.1}"), (V{"start", "[-3]=d:0.10000000149011612", "end"}));
    // Functions and coroutines are skipped without a call. The _G entry is skipped too, before its
    // table could be entered.
    EXPECT_EQ(walk(state, "{_G = _G, f = print, co = coroutine.create(function() end)}"),
              (V{"start", "end"}));
    EXPECT_EQ(walk(state, "{inner = {1, {}}}"),
              (V{"start", "open inner", "[1]=d:1", "open (null)", "close", "close", "end"}));
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTable, WalkOfAScriptedObjectMeetsThis) {
    lua::LuaState state;
    lua::LuaObject object(&state);
    Recorder recorder;
    // The object's table refers back to itself under this, and traverse treats that as a cycle.
    EXPECT_EQ(luaError([&] { object.traverse(recorder); }),
              "Tried to traverse a table that contains itself, under the key this");
}

TEST(LuaTable, WalkRefusesBadKeysAndCycles) {
    lua::LuaState state;
    Recorder recorder;
    run(state, "t = {1, [true] = 2}");
    EXPECT_EQ(luaError([&] { state.globals().getTable("t").traverse(recorder); }),
              "Excepted type NUMBER at stack position -2 but found BOOLEAN (call stack not "
              "available)");
    // Index 1 is visited before the boolean key is met. The throw leaves the walk unfinished, so
    // no end is recorded.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start", "[1]=d:1"}));

    // The cycle closes below the top level: c.a.b[1] is c again, and the message names the last
    // key, 1.
    run(state, "c = {a = {}} c.a.b = {c}");
    EXPECT_EQ(luaError([&] { state.globals().getTable("c").traverse(recorder); }),
              "Tried to traverse a table that contains itself, under the key 1");

    // The same table twice, but not inside itself, is no cycle.
    run(state, "shared = {} twice = {a = shared, b = shared}");
    Recorder ok;
    state.globals().getTable("twice").traverse(ok);
    // Start, an open and close for each of a and b, then end make 6.
    EXPECT_EQ(ok.calls.size(), 6u);
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaTable, DeepTablesWalkUntilTheStackLimit) {
    lua::LuaState state;
    // nest(n) wraps an empty table n times, so the outermost one has n tables below it and the
    // walk opens and closes n times.
    run(state, "function nest(n) local t = {} for i = 1, n do t = {t} end return t end\n"
               "deep, tooDeep = nest(1000), nest(3000)");
    Recorder deep;
    state.globals().getTable("deep").traverse(deep);
    EXPECT_EQ(deep.calls.size(), 2u + 2u * 1000u);
    Recorder tooDeep;
    EXPECT_EQ(luaError([&] { state.globals().getTable("tooDeep").traverse(tooDeep); }),
              "Tried to traverse a table nested too deeply");
    EXPECT_EQ(state.top(), 0);
}

} // namespace
