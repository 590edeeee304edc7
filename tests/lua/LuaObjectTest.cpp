/*
 * Exercises the bridge between C++ objects and Lua scripts in both directions. An object whose
 * natives record their arguments is published to scripts as the global natives; scripts call it,
 * and the tests inspect the recorded fields, the script's globals or the error message. Arguments
 * are type-checked before the member runs, results are pushed by their C++ type, and one test
 * calls a script function from C++. Many tests end by checking that the stack is empty again,
 * since failures unwind through Lua as C++ exceptions.
 */
#include "lua/LuaObject.h"

#include "LuaTestSupport.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaStackRestore.h"

#include <lua.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using luatest::luaError;
using luatest::run;

// Ends a type error message when there is no script call to trace.
const std::string kNoStack = " (call stack not available)";

/// A scripted object whose natives record what they receive.
class Natives : public lua::LuaObject {
public:
    // The registered name is what scripts call and also the prefix of argument errors, which the
    // mismatch tests compare. Registration with registerMethod converts arguments and results from
    // the member's signature; registerLuaMethod passes the raw state instead.
    explicit Natives(lua::LuaState* state) : lua::LuaObject(state) {
        registerMethod("named", &Natives::named);
        registerMethod("toInt", &Natives::toInt);
        registerMethod("flag", &Natives::flag);
        registerMethod("seven", &Natives::seven);
        registerMethod("noTable", &Natives::noTable);
        registerMethod("aTable", &Natives::aTable);
        registerMethod("text", &Natives::text);
        registerMethod("half", &Natives::half);
        registerMethod("many", &Natives::many);
        registerMethod("withTable", &Natives::withTable);
        registerMethod("nothing", &Natives::nothing);
        registerMethod("throws", &Natives::throws);
        registerLuaMethod("pair", this, &Natives::pair);
        state->globals().setTable("natives", *this);
    }

    // These fields keep their value until a native runs, so a test can tell whether a refused call
    // reached the member.
    std::string lastName;
    float lastNumber = 0;
    int lastInt = 0;
    bool lastFlag = false;
    std::string manyArgs;
    int calls = 0;

    void named(std::string name, float number) {
        lastName = name;
        lastNumber = number;
    }
    void toInt(int v) { lastInt = v; }
    void flag(bool v) { lastFlag = v; }
    int seven() { return 7; }
    // A default-constructed table refers to no Lua table and reaches the script as nil.
    lua::LuaTable noTable() { return lua::LuaTable(); }
    lua::LuaTable aTable(float n) {
        lua::LuaTable t(getLuaState());
        t.setNumber("n", n);
        return t;
    }
    std::string text(std::string a, std::string b) { return a + "|" + b; }
    float half(float v) { return v / 2; }
    // Mixes the parameter types, with one number after the booleans, so that an argument read from
    // the wrong position shows up as a type error or in the recorded text.
    void many(std::string a, std::string b, float f1, float f2, float f3, float f4, float f5,
              float f6, float f7, bool b1, bool b2, float f8) {
        manyArgs = lang::Format("{0} {1} {2} {3}", a, b,
                                static_cast<double>(f1 + f2 + f3 + f4 + f5 + f6 + f7 + f8),
                                std::string(b1 ? "T" : "F") + (b2 ? "T" : "F"))
                       .format();
    }
    void withTable(std::string key, lua::LuaTable t) { lastNumber = t.getNumber(key.c_str()); }
    void nothing() { ++calls; }
    // No value is returned because the call always leaves by an exception.
    bool throws() { lang::throwError(lang::Exception(lang::Format("member failed"))); }
    // Reads its own arguments, counted from 1, and returns how many of the pushed values are
    // results.
    int pair(lua::LuaState* state) {
        state->pushNumber(state->toNumber(1) + 1);
        state->pushString("second");
        return 2;
    }
};

TEST(LuaObject, ReservedEntries) {
    lua::LuaState state;
    Natives object(&state);
    lua_State* L = state.getImpl();
    lua::LuaState::pushTable(L, &object);
    // Entry 0 of the object's table holds the C++ pointer; the raw read bypasses metamethods.
    lua_rawgeti(L, -1, 0);
    // The pointer is stored as a LuaObject, so the address must be converted to that base before
    // it becomes a void pointer.
    EXPECT_EQ(lua_touserdata(L, -1), static_cast<void*>(static_cast<lua::LuaObject*>(&object)));
    run(state, "same = natives.this == natives and natives._G == _G");
    EXPECT_TRUE(state.globals().getBoolean("same"));
}

TEST(LuaObject, TypedArgumentsAreReadStrictly) {
    lua::LuaState state;
    Natives object(&state);
    // Arguments beyond the member's parameters are ignored.
    run(state, "natives.named('ball', 2.5, true, {})");
    EXPECT_EQ(object.lastName, "ball");
    EXPECT_EQ(object.lastNumber, 2.5f);

    struct Case {
        const char* call;
        float expected;
    };
    // Fractions are cut toward zero, values out of range stop at the limits of int, and NaN
    // becomes 0. 16777217 is 2^24 + 1, which a float cannot hold, so it arrives as 16777216.
    const Case ints[] = {
        {"2.9", 2}, {"-2.9", -2},          {"1e10", 2147483647.0f}, {"-1e10", -2147483648.0f},
        {"0/0", 0}, {"16777217", 16777216}};
    for (const Case& c : ints) {
        run(state, std::string("natives.toInt(") + c.call + ")");
        // Both sides are floats, so 2147483647 is compared as 2147483648, the nearest float.
        EXPECT_EQ(static_cast<float>(object.lastInt), c.expected) << c.call;
    }

    run(state, "natives.flag(true)");
    EXPECT_TRUE(object.lastFlag);
    run(state, "natives.withTable('k', {k = 4})");
    EXPECT_EQ(object.lastNumber, 4.0f);
    // The string is read as a C string and ends at its first zero byte.
    run(state, "natives.named('with\\0zero', 1)");
    EXPECT_EQ(object.lastName, "with");
    run(state, "natives.many('a', 'b', 1, 2, 3, 4, 5, 6, 7, true, false, 8)");
    EXPECT_EQ(object.manyArgs, "a b 36 TF");
}

TEST(LuaObject, ArgumentMismatchesNameTheNativeThePositionAndTheCallStack) {
    struct Case {
        const char* script;
        std::string message;
    };
    const std::string trace = "\nCall stack:\ntest.lua(1)\n(end)\n";
    // Types are not coerced: the string '2' is no number and 0 is no boolean. A missing argument
    // is reported as INVALID, an explicit nil as NIL. The colon in natives:half(2) passes the
    // table itself as argument 1, which explains the TABLE.
    const Case cases[] = {
        {"natives.named(1, 2)",
         "named: Excepted type STRING at stack position 1 but found NUMBER" + trace},
        {"natives.named('only')",
         "named: Excepted type NUMBER at stack position 2 but found INVALID" + trace},
        {"natives.named('n', '2')",
         "named: Excepted type NUMBER at stack position 2 but found STRING" + trace},
        {"natives.flag(nil)",
         "flag: Excepted type BOOLEAN at stack position 1 but found NIL" + trace},
        {"natives.flag(0)",
         "flag: Excepted type BOOLEAN at stack position 1 but found NUMBER" + trace},
        {"natives:half(2)",
         "half: Excepted type NUMBER at stack position 1 but found TABLE" + trace},
        {"natives.withTable('k', 'no table')",
         "withTable: Excepted type TABLE at stack position 2 but found STRING" + trace},
        {"natives.nothing() natives.named()",
         "named: Excepted type STRING at stack position 1 but found INVALID" + trace},
    };
    lua::LuaState state;
    Natives object(&state);
    for (const Case& c : cases) {
        // In the rows for named('only') and named('n', '2') the first argument is good, yet the
        // marker must survive: the member may run only after every argument has been checked.
        object.lastName = "untouched";
        EXPECT_EQ(luaError([&] { run(state, c.script); }), c.message) << c.script;
        EXPECT_EQ(object.lastName, "untouched") << c.script;
        EXPECT_EQ(state.top(), 0);
    }
}

TEST(LuaObject, AnArgumentMismatchNamesTheNativeHoweverItIsCalled) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        // pcall calls the native from C, where the call site gives no name; the
        // failure unwinds past it.
        {"pcall(natives.half, 'x')",
         "half: Excepted type NUMBER at stack position 1 but found STRING"},
        {"local f = natives.withTable f('k', 3)",
         "withTable: Excepted type TABLE at stack position 2 but found NUMBER"},
        {"t = {run = natives.flag} t.run('yes')",
         "flag: Excepted type BOOLEAN at stack position 1 but found STRING"},
        {"natives.pair('one')", "pair: Excepted type NUMBER at stack position 1 but found STRING"},
        {"natives.pair()", "pair: Excepted type NUMBER at stack position 1 but found INVALID"},
        // Gone from its table, it is named as it was called.
        {"local half = natives.half natives.half = nil local h = half h({})",
         "h: Excepted type NUMBER at stack position 1 but found TABLE"},
        {"local half = natives.half natives.half = nil pcall(half, true)",
         "Excepted type NUMBER at stack position 1 but found BOOLEAN"},
    };
    for (const auto& c : cases) {
        // Some scripts remove half from natives, so each case needs its own state and object.
        lua::LuaState state;
        Natives object(&state);
        const std::string message = luaError([&] { run(state, c.script); });
        // Compares the first line without the call stack, which differs from case to case. rfind
        // with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(message.substr(0, message.find('\n')).rfind(c.message, 0), 0u)
            << c.script << ": " << message;
        EXPECT_EQ(state.top(), 0) << c.script;
    }
}

TEST(LuaObject, AMismatchOutsideANativeNamesNone) {
    lua::LuaState state;
    Natives object(&state);
    // Takes the pushed string off the stack when the test ends.
    lua::LuaStackRestore restore(&state);
    state.pushString("text");
    // Called straight from C++, with no native running whose name could prefix the message.
    EXPECT_EQ(luaError([&] { state.checkType(1, lua::LuaState::TYPE_NUMBER); }),
              "Excepted type NUMBER at stack position 1 but found STRING" + kNoStack);
    EXPECT_EQ(state.runningNative(), "");
}

TEST(LuaObject, ResultsArePushedByType) {
    lua::LuaState state;
    Natives object(&state);
    // select('#', ...) counts the results, so r8 tells a native that returns nothing, 0, from one
    // that returns nil, 1.
    run(state, "r1 = natives.seven()\n"
               "r2 = natives.noTable() == nil\n"
               "r3 = natives.aTable(3).n\n"
               "r4 = natives.text('a', 'b')\n"
               "r5 = natives.half(5)\n"
               "r6, r7 = natives.pair(41)\n"
               "r8 = select('#', natives.nothing())\n");
    const lua::LuaTable& g = state.globals();
    EXPECT_EQ(g.getNumber("r1"), 7.0f);
    EXPECT_TRUE(g.getBoolean("r2"));
    EXPECT_EQ(g.getNumber("r3"), 3.0f);
    EXPECT_EQ(g.getString("r4"), "a|b");
    EXPECT_EQ(g.getNumber("r5"), 2.5f);
    EXPECT_EQ(g.getNumber("r6"), 42.0f);
    EXPECT_EQ(g.getString("r7"), "second");
    EXPECT_EQ(g.getNumber("r8"), 0.0f);
}

TEST(LuaObject, NativesCarryTheirObjectInUpvalues) {
    lua::LuaState state;
    Natives object(&state);
    // Overwrites both entries that lead back to the object and calls the native detached from its
    // table. Both calls must still reach the C++ object, so scripts cannot redirect a native by
    // editing the table.
    run(state, "natives.this = {} natives[0] = 'forged' local f = natives.nothing f() f()");
    EXPECT_EQ(object.calls, 2);
}

TEST(LuaObject, MemberExceptionsPassScriptPcall) {
    lua::LuaState state;
    Natives object(&state);
    try {
        // The script's pcall must not swallow a C++ exception: it passes through Lua and reaches
        // the caller of run with its message intact.
        run(state, "pcall(natives.throws)");
        ADD_FAILURE() << "no exception";
    } catch (const lang::Exception& e) {
        EXPECT_EQ(e.getMessage().format(), "member failed");
    }
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaObject, LaterRegistrationReplacesTheEarlier) {
    lua::LuaState state;
    Natives object(&state);
    // The new native has another signature, and the call must follow it: 3 / 2 gives 1.5, where
    // the old one would give 7.
    object.registerMethod("seven", &Natives::half);
    run(state, "r = natives.seven(3)");
    EXPECT_EQ(state.globals().getNumber("r"), 1.5f);
}

TEST(LuaObject, CallsIntoScripts) {
    lua::LuaState state;
    Natives object(&state);
    // The recorder writes each argument as type:value, so the cases check both the Lua type chosen
    // for a C++ argument and its value. Counting with select('#', ...) includes nil arguments,
    // which # on a table could miss.
    run(state, "function natives.record(...)\n"
               "  local parts = {}\n"
               "  for i = 1, select('#', ...) do\n"
               "    local v = select(i, ...)\n"
               "    parts[#parts + 1] = type(v) .. ':' .. tostring(v)\n"
               "  end\n"
               "  recorded = table.concat(parts, ' ')\n"
               "end\n");
    struct Case {
        std::function<void()> call;
        const char* recorded;
    };
    // An int and a float both arrive as numbers, so 3 and 3.0f read the same. 0.1f shows its
    // single-precision value, 0.100000001, while 0.25f is exact.
    const Case cases[] = {
        {[&] { object.call("record"); }, ""},
        {[&] { object.call("record", "url", "body"); }, "string:url string:body"},
        {[&] { object.call("record", std::string("obj"), 1.5f, 2.0f, 3.0f); },
         "string:obj number:1.5 number:2 number:3"},
        {[&] { object.call("record", "games", 3, std::string("list")); },
         "string:games number:3 string:list"},
        {[&] { object.call("record", 0.1f, 0.25f); }, "number:0.100000001 number:0.25"},
        {[&] {
             // Booleans must arrive as booleans, not as the numbers 1 and 0 that C++ would convert
             // them to.
             object.call("record", std::string("a"), std::string("b"), 1.0f, true, false, 2.0f);
         },
         "string:a string:b number:1 boolean:true boolean:false number:2"},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(luatest::global(state, "recorded"), c.recorded);
        EXPECT_EQ(state.top(), 0);
    }
    // A missing script function raises Lua's own error as an exception. The call comes from C++,
    // so there is no call stack to report.
    EXPECT_EQ(luaError([&] { object.call("undefined", 1); }),
              "attempt to call a nil value" + kNoStack);
    EXPECT_EQ(state.top(), 0);
}

} // namespace
