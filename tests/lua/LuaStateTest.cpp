/*
 * Runs scripts through a native Lua wrapper and checks what comes back: values in globals, exact
 * error messages, the height of the Lua stack and how fit the interpreter is after a failure. Most
 * tests build a fresh lua::LuaState, pass script text to run and read globals; failing actions go
 * through luaError, whose text is compared in full or with "<no exception>". Host gives scripts
 * native methods, so that errors can cross layers of script and native code, and TestStream stands
 * in as the source for compile. Steps within one test share a state, so their order matters: a
 * later step relies on earlier globals and on an earlier error having been unwound completely.
 * Tests that repeat errors therefore end with expectDeepNestingWorks.
 */
#include "lua/LuaState.h"

#include "LuaTestSupport.h"
#include "io/IOException.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaObject.h"
#include "lua/LuaStackRestore.h"

#include <lauxlib.h>
#include <lua.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using luatest::luaError;
using luatest::run;

// Ends the expected text of errors that carry no trace: the interpreter's own errors outside a
// protected call, and refused reads made from native code while no script is running.
const std::string kNoStack = " (call stack not available)";

/// A scripted object with natives that fail, call back into scripts and catch.
class Host : public lua::LuaObject {
public:
    // The strings are the names scripts use, and the last step publishes the object as the global
    // "host". A test must therefore construct Host before it runs any script that mentions host.
    explicit Host(lua::LuaState* state) : lua::LuaObject(state) {
        registerMethod("fail", &Host::fail);
        registerMethod("callBack", &Host::callBack);
        registerMethod("callThrough", &Host::callThrough);
        registerMethod("half", &Host::half);
        state->globals().setTable("host", *this);
    }

    // Message of the latest failure stopped by callBack. A successful call does not clear it.
    std::string caught;

    // Throws a plain lang::Exception, not a lua::LuaException, so a test can tell whether a
    // native's own exception arrives with its type intact.
    void fail(std::string message) { lang::throwError(lang::Exception(lang::Format(message))); }
    /// Calls a script function and reports failure instead of passing it on.
    bool callBack(std::string name) {
        // Catching the base type stops both what fail throws and the argument error of half. The
        // calling script gets false and runs on.
        try {
            call(name.c_str());
            return true;
        } catch (const lang::Exception& e) {
            caught = e.getMessage().format();
            return false;
        }
    }
    // Has no handler, so a failure in the called script travels through this native and on into
    // the script that called it.
    void callThrough(std::string name) { call(name.c_str()); }
    // The float parameter is what matters: a script passing a string makes the argument conversion
    // fail before the body runs.
    float half(float v) { return v / 2; }
};

/// A leaf stream with a chosen available() and an optional failure on read.
class TestStream : public io::InputStream {
public:
    // The available count is independent of the data's size, so a test can report too little,
    // nothing, or -1 for unknown.
    TestStream(std::string data, int available, bool failOnRead = false)
        : io::InputStream(lang::Ptr<io::InputStream>()), m_data(std::move(data)),
          m_available(available), m_fail(failOnRead) {}

    int read(void* data, int count) override {
        if (m_fail)
            lang::throwError(io::IOException(lang::Format("read failed")));
        // Clamps to what is left, so reading past the end copies nothing and returns 0. With 14
        // bytes left and a count of 4096, n is 14, and the next read gives 0.
        const int n = std::min(count, static_cast<int>(m_data.size() - m_pos));
        std::copy_n(m_data.data() + m_pos, n, static_cast<char*>(data));
        m_pos += static_cast<size_t>(n);
        return n;
    }
    int available() const override { return m_available; }
    std::string toString() const override { return "TestStream"; }

private:
    std::string m_data;
    int m_available;
    bool m_fail;
    size_t m_pos = 0;
};

/// Calls the global function name with no arguments, as native code does.
void callGlobal(lua::LuaState& state, const char* name) {
    // Must be set up before the push: its destructor then takes the stack back to its earlier
    // height even when the call throws.
    lua::LuaStackRestore restore(&state);
    state.globals().pushMember(name);
    state.call(0, 0);
}

/// Runs a script that nests 150 protected calls: it fails with "C stack overflow"
/// if earlier errors left the interpreter's C-call count raised.
void expectDeepNestingWorks(lua::LuaState& state) {
    // Each level goes through pcall, which is a C function, so the C-call depth grows with n. An
    // overflow on the way is caught by a pcall and handed up as v, so "nested" would then hold the
    // error text instead of 'deep'.
    run(state, "local function nest(n)\n"
               "  if n == 0 then return 'deep' end\n"
               "  local ok, v = pcall(nest, n - 1)\n"
               "  return v\n"
               "end\n"
               "nested = nest(150)\n");
    EXPECT_EQ(luatest::global(state, "nested"), "deep");
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaState, OpensTheLibrariesInOrderAndNotDebug) {
    const char* const expected[] = {"", "package", "table", "io", "os", "string", "math"};
    int i = 0;
    // The list ends at an entry whose open is null. The assertion inside the loop keeps i within
    // expected, and the check after the loop catches a list that is too short.
    for (const lua::LuaLibrary* lib = lua::libsToOpen; lib->open; ++lib, ++i) {
        ASSERT_LT(i, 7);
        EXPECT_STREQ(lib->name, expected[i]);
    }
    EXPECT_EQ(i, 7);

    lua::LuaState state;
    // Seven tables are expected: the six named libraries and coroutine, which comes with the base
    // library. The final nil is debug.
    run(state, "kinds = type(print) .. type(package) .. type(table) .. type(io) .. type(os) .."
               " type(string) .. type(math) .. type(coroutine) .. type(debug)");
    EXPECT_EQ(luatest::global(state, "kinds"), "functiontabletabletabletabletabletabletablenil");
}

TEST(LuaState, DoesNotLoadBinaryModules) {
    lua::LuaState state;
    // loadlib reports failure through its results instead of raising: nil, a message and the word
    // "absent", one for each global.
    run(state, "f, message, where = package.loadlib('libm.so.6', 'floor')");
    EXPECT_TRUE(state.globals().isNil("f"));
    EXPECT_EQ(luatest::global(state, "message"),
              "dynamic libraries not enabled; check your Lua installation");
    EXPECT_EQ(luatest::global(state, "where"), "absent");
}

TEST(LuaState, NumbersAreThirtyTwoBitFloats) {
    struct Case {
        const char* script;
        const char* printed;
    };
    // A float has 24 significant bits, so 16777217 (2^24 + 1) rounds to 16777216, and 1e39 is
    // beyond its range and becomes inf. Printing uses nine significant digits, which shows 0.1 as
    // 0.100000001. For %x the saturation is to an unsigned range, so -1 becomes 0 and 5e9 becomes
    // 4294967295.
    const Case cases[] = {
        {"print(0.1)", "0.100000001\n"},
        {"print(16777217)", "16777216\n"},
        {"print(2^24 + 1)", "16777216\n"},
        {"print(1/3)", "0.333333343\n"},
        {"print(0/0, -(0/0))", "nan\tnan\n"},
        {"print(1e39, -1e39)", "inf\t-inf\n"},
        {"print(tostring(100.7))", "100.699997\n"},
        {"print(tonumber('0x10'), tonumber(' 12 '))", "16\t12\n"},
        // Conversions to integers saturate and turn NaN into 0, as on the device.
        {"print(string.format('%d %d %d', 3e9, -3e9, 0/0))", "2147483647 -2147483648 0\n"},
        {"print(string.format('%x %u', -1, 5e9))", "0 4294967295\n"},
        {"print(string.format('%5.1f|%g', 0.1, 0.1))", "  0.1|0.1\n"},
        {"local t = {} t[1e30] = 'big' t[-1e30] = 'small' print(t[1e30], t[-1e30])",
         "big\tsmall\n"},
        {"print(('ab'):rep(1e30 > 0 and 2 or 0), ('abc'):sub(-1e30, 1e30))", "abab\tabc\n"},
        {"print(select('#', unpack({1, 2, 3}, 1, 3)))", "3\n"},
    };
    lua::LuaState state;
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        run(state, c.script);
        // print writes through the C library's buffered stdout, so the text is pushed out before
        // the capture is read.
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.script;
    }
}

TEST(LuaState, IoReadScansNumbersAsFloats) {
    const std::string path = testing::TempDir() + "lua_state_numbers.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(path) << "16777217 0.1 -2.5e3";
    lua::LuaState state;
    state.globals().setString("path", path);
    run(state, "local f = io.open(path) a, b, c = f:read('*n', '*n', '*n') f:close()");
    EXPECT_EQ(state.globals().getNumber("a"), 16777216.0f);
    EXPECT_EQ(state.globals().getNumber("b"), 0.1f);
    EXPECT_EQ(state.globals().getNumber("c"), -2500.0f);
    std::remove(path.c_str());
}

TEST(LuaState, TypeNames) {
    struct Case {
        int code;
        const char* name;
    };
    // The last two codes lie just outside the valid range, one on each side, and must give a name
    // rather than read past a table.
    const Case cases[] = {{0, "NIL"},    {1, "BOOLEAN"},  {2, "LIGHTUSERDATA"}, {3, "NUMBER"},
                          {4, "STRING"}, {5, "TABLE"},    {6, "FUNCTION"},      {7, "USERDATA"},
                          {8, "THREAD"}, {-1, "INVALID"}, {9, "INVALID"}};
    for (const Case& c : cases)
        EXPECT_STREQ(lua::LuaState::toString(static_cast<lua::LuaState::Type>(c.code)), c.name)
            << c.code;
}

TEST(LuaState, TestsConvertButStrictReadsDoNot) {
    lua::LuaState state;
    state.pushString("12");
    state.pushNumber(3.5f);
    state.pushNil();
    // The tests follow Lua's conversions: the string "12" counts as a number and 3.5 counts as a
    // string. Position 4 lies above the top, which is TYPE_NONE and not nil.
    EXPECT_TRUE(state.isNumber(1));
    EXPECT_TRUE(state.isString(2));
    EXPECT_TRUE(state.isNil(3));
    EXPECT_FALSE(state.isNil(4));
    EXPECT_FALSE(state.isBoolean(3));
    EXPECT_EQ(state.type(4), lua::LuaState::TYPE_NONE);
    EXPECT_EQ(state.toNumber(2), 3.5f);
    EXPECT_STREQ(state.toString(1), "12");

    struct Case {
        std::function<void()> read;
        const char* message;
    };
    // The strict reads go by the actual type, so toNumber(1) refuses the "12" that isNumber(1)
    // accepted. With three values on the stack, -2 is the number at position 2, and the message
    // repeats the index as it was passed.
    const Case cases[] = {
        {[&] { state.toNumber(1); },
         "Excepted type NUMBER at stack position 1 but found STRING (call stack not available)"},
        {[&] { state.toString(-2); },
         "Excepted type STRING at stack position -2 but found NUMBER (call stack not available)"},
        {[&] { state.toBoolean(3); },
         "Excepted type BOOLEAN at stack position 3 but found NIL (call stack not available)"},
        {[&] { state.toTable(4); },
         "Excepted type TABLE at stack position 4 but found INVALID (call stack not available)"},
        {[&] { state.getTable(1); },
         "Excepted type TABLE at stack position 1 but found STRING (call stack not available)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(luaError(c.read), c.message);
    // A refused read neither pushes nor pops; getTable has not taken its key either.
    EXPECT_EQ(state.top(), 3);
}

TEST(LuaState, StackOperationsOnTables) {
    lua::LuaState state;
    state.newTable();
    state.pushString("k");
    state.pushNumber(7);
    // Takes the key and the value off the stack, leaving the table at position 1 for the steps
    // that follow.
    state.setTable(1);
    state.pushNumber(9);
    state.rawSetI(1, 1);
    state.pushString("k");
    state.getTable(1);
    EXPECT_EQ(state.toNumber(-1), 7.0f);
    state.pop(1);
    int entries = 0;
    // A nil key starts the traversal.
    state.pushNil();
    while (state.next(1)) {
        ++entries;
        // Drops the value only; the key stays on top because next needs it to find the following
        // entry. When the entries run out next pushes nothing, which leaves just the table.
        state.pop(1);
    }
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(state.top(), 1);
    // Both "k" and index 1 are counted, so size is not the length of the array part, which would
    // be 1.
    EXPECT_EQ(state.toTable(1).size(), 2);
}

TEST(LuaState, ScriptErrorCarriesTheCallStack) {
    lua::LuaState state;
    run(state, "function fail()\n"
               "  error('boom', 2)\n"
               "end\n"
               "function outer()\n"
               "  fail()\n"
               "end\n");
    EXPECT_EQ(luaError([&] { callGlobal(state, "outer"); }),
              "boom\nCall stack:\ntest.lua(2)\ntest.lua(5)\n(end)\n");
    EXPECT_EQ(state.top(), 0);
}

TEST(LuaState, ErrorMessagesAndTheirTraces) {
    struct Case {
        const char* script;
        std::string message;
    };
    // Errors from the script's error() carry a trace, innermost level first, where a C function
    // such as pcall appears as "=[C](-1)". The interpreter's own errors carry the chunk position
    // in their text and no trace. In the recursive case the "+ 1" prevents a tail call, so the
    // stack really does overflow.
    const Case cases[] = {
        {"error(42)", "42\nCall stack:\ntest.lua(1)\n(end)\n"},
        {"error()", "(error object is a nil value)\nCall stack:\ntest.lua(1)\n(end)\n"},
        {"error({})", "(error object is a table value)\nCall stack:\ntest.lua(1)\n(end)\n"},
        // A script's pcall does not catch error(), called directly or through pcall.
        {"pcall(function() error('inner') end)",
         "inner\nCall stack:\ntest.lua(1)\n=[C](-1)\ntest.lua(1)\n(end)\n"},
        {"pcall(error, 'x')", "x\nCall stack:\n=[C](-1)\ntest.lua(1)\n(end)\n"},
        // The interpreter's own errors outside a protected call.
        {"local t = nil\nreturn t.x",
         "[string \"test.lua\"]:2: attempt to index local 't' (a nil value)" + kNoStack},
        {"undefined()",
         "[string \"test.lua\"]:1: attempt to call global 'undefined' (a nil value)" + kNoStack},
        {"return 1 + {}",
         "[string \"test.lua\"]:1: attempt to perform arithmetic on a table value" + kNoStack},
        {"local function f() return f() + 1 end f()",
         "[string \"test.lua\"]:1: stack overflow" + kNoStack},
        {"x = = 1",
         "Error while compiling Lua: [string \"test.lua\"]:1: unexpected symbol near '='"},
    };
    // One state serves all the cases, so each failure must leave it fit for the next script.
    lua::LuaState state;
    for (const Case& c : cases) {
        EXPECT_EQ(luaError([&] { run(state, c.script); }), c.message) << c.script;
        EXPECT_EQ(state.top(), 0) << c.script;
    }
}

TEST(LuaState, ProtectedCallsStillCatchTheInterpretersOwnErrors) {
    lua::LuaState state;
    // The second call fails in a library function's argument check, which pcall catches just like
    // an error in script code. Only error() passes through pcall.
    run(state, "ok, message = pcall(function() local t = nil; return t.x end)\n"
               "ok2 = pcall(string.rep)\n");
    EXPECT_FALSE(state.globals().getBoolean("ok"));
    EXPECT_EQ(luatest::global(state, "message"),
              "[string \"test.lua\"]:1: attempt to index local 't' (a nil value)");
    EXPECT_FALSE(state.globals().getBoolean("ok2"));
}

TEST(LuaState, TraceListsTenLevels) {
    lua::LuaState state;
    const std::string lines = [] {
        std::string s;
        for (int i = 0; i < 10; ++i)
            s += "test.lua(2)\n";
        return s;
    }();
    EXPECT_EQ(luaError([&] {
                  run(state, "local function down(n)\n"
                             "  if n == 0 then error('deep') else down(n - 1) end\n"
                             "end\n"
                             "down(14)\n");
              }),
              "deep\nCall stack:\n" + lines + "(end)\n");
}

TEST(LuaState, LongSourceNameLineIsCutButEndsItsLine) {
    lua::LuaState state;
    const std::string name(600, 'n');
    const std::string message = luaError([&] { run(state, "error('e')", name); });
    // The name alone overfills the line, so its last 90 characters and the "(1)" are lost while
    // the newline is kept.
    const std::string expected = "e\nCall stack:\n" + std::string(510, 'n') + "\n(end)\n";
    EXPECT_EQ(message, expected);
}

TEST(LuaState, HundredsOfCaughtErrorsLeaveTheStateUsable) {
    lua::LuaState state;
    Host host(&state);
    run(state, "function host.inner() host.fail('deep failure') end");
    // Each round fails in five ways: error() directly, error() through pcall, an interpreter
    // error, a bad native argument, and a native failing below a script below a native. Over 500
    // rounds a leak of a single C call per round would use up the room that deep nesting needs.
    for (int i = 0; i < 500; ++i) {
        ASSERT_NE(luaError([&] { run(state, "error('e')"); }), "<no exception>");
        ASSERT_NE(luaError([&] { run(state, "pcall(error, 'x')"); }), "<no exception>");
        ASSERT_NE(luaError([&] { run(state, "local t t.x = 1"); }), "<no exception>");
        ASSERT_NE(luaError([&] { run(state, "pcall(host.half, 'no number')"); }), "<no exception>");
        ASSERT_THROW(run(state, "pcall(host.callThrough, 'inner')"), lang::Exception);
        ASSERT_EQ(state.top(), 0);
    }
    expectDeepNestingWorks(state);
}

TEST(LuaState, UnprotectedErrorAfterPcallOfError) {
    lua::LuaState state;
    EXPECT_EQ(luaError([&] { run(state, "pcall(error, 'x')"); }),
              "x\nCall stack:\n=[C](-1)\ntest.lua(1)\n(end)\n");
    EXPECT_EQ(luaError([&] { run(state, "local t = nil\nt.x = 1"); }),
              "[string \"test.lua\"]:2: attempt to index local 't' (a nil value)" + kNoStack);
    // select(2, ...) drops the false from pcall and keeps the message. The protected path must
    // still work after both kinds of error have escaped.
    run(state, "result = select(2, pcall(function() local t; return t.x end))");
    EXPECT_NE(luatest::global(state, "result").find("attempt to index"), std::string::npos);
    expectDeepNestingWorks(state);
}

TEST(LuaState, FailureInANativeCalledFromAScriptThatANativeCalled) {
    lua::LuaState state;
    Host host(&state);
    // The calls alternate: outer, callBack, host.inner, host.fail. The exception unwinds inner and
    // stops in callBack, while outer must carry on undamaged. read shares the variable count with
    // outer; if unwinding closed outer's variables as well, read would keep its own copy and
    // return 1, not 2.
    run(state, "function host.inner() host.fail('deep failure') end\n"
               "function host.mismatch() host.half('x') end\n"
               "function outer(name)\n"
               "  local count = 1\n"
               "  local read = function() return count end\n"
               "  local ok = host.callBack(name)\n"
               "  count = count + 1\n"
               "  return ok, read()\n"
               "end\n"
               "function through() host.callThrough('inner') end\n"
               "function host.missing() host.callThrough('nothing') end\n");
    for (int i = 0; i < 300; ++i) {
        run(state, "ok, seen = outer('inner')");
        ASSERT_FALSE(state.globals().getBoolean("ok"));
        ASSERT_EQ(state.globals().getNumber("seen"), 2.0f);
        ASSERT_EQ(host.caught, "deep failure");
        ASSERT_EQ(state.top(), 0);
    }
    run(state, "ok, seen = outer('mismatch')");
    EXPECT_EQ(host.caught,
              "half: Excepted type NUMBER at stack position 1 but found STRING\nCall stack:\n"
              "test.lua(2)\n=[C](-1)\ntest.lua(6)\ntest.lua(1)\n(end)\n");
    EXPECT_EQ(state.globals().getNumber("seen"), 2.0f);

    // Not caught on the way, the native's own exception reaches the entry unchanged.
    try {
        // The handlers are written out here because the type of the exception matters, not just
        // its text. LuaException has to come first, since the handler for the base type would take
        // it too.
        run(state, "pcall(through)");
        ADD_FAILURE() << "no exception";
    } catch (const lua::LuaException&) {
        ADD_FAILURE() << "the native's exception became a LuaException";
    } catch (const lang::Exception& e) {
        EXPECT_EQ(e.getMessage().format(), "deep failure");
    }
    // host has no member "nothing", so callThrough ends up calling nil. The call comes from native
    // code, hence the message has no script position.
    EXPECT_EQ(luaError([&] { run(state, "host.missing()"); }),
              "attempt to call a nil value" + kNoStack);
    EXPECT_EQ(state.top(), 0);
    expectDeepNestingWorks(state);
}

TEST(LuaState, CoroutinesAreLeftDeadByAPassingException) {
    lua::LuaState state;
    Host host(&state);
    EXPECT_EQ(
        luaError([&] {
            run(state, "co = coroutine.create(function() host.half(1) end)\n"
                       "coroutine.resume(co)\n");
        }),
        "Natives cannot be called from inside a coroutine\nCall stack:\ntest.lua(1)\n(end)\n");
    // The first co2() yields and the second resumes into the error, so this coroutine has already
    // been suspended once when the exception leaves it.
    EXPECT_EQ(luaError([&] {
                  run(state,
                      "co2 = coroutine.wrap(function() coroutine.yield(1) error('in co') end)\n"
                      "co2() co2()\n");
              }),
              "in co\nCall stack:\ntest.lua(1)\n(end)\n");
    // Resuming the dead coroutine returns false and a message instead of raising. The worker shows
    // that new coroutines still work: worker(1) yields 1 + 1 = 2, and worker(5) returns 5 * 2 =
    // 10.
    run(state, "status = coroutine.status(co)\n"
               "again, message = coroutine.resume(co)\n"
               "local worker = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return "
               "b * 2 end)\n"
               "first, second = worker(1), worker(5)\n");
    EXPECT_EQ(luatest::global(state, "status"), "dead");
    EXPECT_FALSE(state.globals().getBoolean("again"));
    EXPECT_EQ(luatest::global(state, "message"), "cannot resume dead coroutine");
    EXPECT_EQ(state.globals().getNumber("first"), 2.0f);
    EXPECT_EQ(state.globals().getNumber("second"), 10.0f);
    expectDeepNestingWorks(state);
}

TEST(LuaState, MetamethodsReachedFromNativeCodeRestoreTheState) {
    lua::LuaState state;
    run(state, "raising = setmetatable({}, {__index = function(t, k) error('no ' .. k) end})\n"
               "broken = setmetatable({}, {__index = function(t, k) local x; return x.y end})\n");
    for (int i = 0; i < 300; ++i) {
        // The failed getTable may leave values behind, so each round restores the height;
        // otherwise 300 rounds would pile up on the stack.
        lua::LuaStackRestore restore(&state);
        state.globals().pushMember("raising");
        state.pushString("key");
        // -2 is the table below the key. The lookup misses and runs the script's __index with no
        // script call around it, so the exception comes straight out of getTable.
        ASSERT_EQ(luaError([&] { state.getTable(-2); }),
                  "no key\nCall stack:\ntest.lua(1)\n(end)\n");
    }
    {
        lua::LuaStackRestore restore(&state);
        state.globals().pushMember("broken");
        state.pushString("key");
        EXPECT_EQ(luaError([&] { state.getTable(-2); }),
                  "[string \"test.lua\"]:2: attempt to index local 'x' (a nil value)" + kNoStack);
    }
    {
        lua::LuaStackRestore restore(&state);
        state.newTable();
        state.pushNil();
        state.pushNumber(1);
        // The table lies below the nil key and the value, hence -3. No script is running, so the
        // message has neither a position nor a trace.
        EXPECT_EQ(luaError([&] { state.setTable(-3); }), "table index is nil" + kNoStack);
    }
    EXPECT_EQ(state.top(), 0);
    expectDeepNestingWorks(state);
}

TEST(LuaState, ExceptionPassingXpcallLeavesNoErrorHandlerBehind) {
    lua::LuaState state;
    Host host(&state);
    // The first 63 characters are exactly the expected text; the trace after it is not compared
    // here.
    EXPECT_EQ(luaError([&] {
                  run(state, "xpcall(function() host.half('x') end, function(m) return m end)");
              }).substr(0, 63),
              "half: Excepted type NUMBER at stack position 1 but found STRING");
    lua::LuaStackRestore restore(&state);
    // Lua remembers the handler of xpcall as a stack position. These numbers fill the low
    // positions, so a handler left registered would now point at something that cannot be called,
    // and the error raised below would not give its plain message.
    for (int i = 0; i < 10; ++i)
        state.pushNumber(static_cast<float>(i));
    state.newTable();
    state.pushNil();
    state.pushNumber(1);
    EXPECT_EQ(luaError([&] { state.setTable(-3); }), "table index is nil" + kNoStack);
}

TEST(LuaState, ReaderFunctionFailingInsideTheParser) {
    lua::LuaState state;
    // The trace runs from the reader function through load, the C entry, to the chunk that called
    // load.
    EXPECT_EQ(luaError([&] { run(state, "load(function() error('from reader') end)"); }),
              "from reader\nCall stack:\ntest.lua(1)\n=[C](-1)\ntest.lua(1)\n(end)\n");
    // The parser is five blocks deep when the reader fails.
    run(state, "function nestedReader()\n"
               "  local calls = 0\n"
               "  return function()\n"
               "    calls = calls + 1\n"
               "    if calls == 1 then return 'do do do do do ' end\n"
               "    error('from reader')\n"
               "  end\n"
               "end\n");
    // Each nestedReader() starts its own counter, so every round reaches the same depth before
    // failing. Nested blocks count towards the C-call depth, so levels left behind would soon
    // exceed what the final check can bear.
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(luaError([&] { run(state, "load(nestedReader())"); }), "<no exception>");
    expectDeepNestingWorks(state);
}

TEST(LuaState, CompileReadsTheStreamAgainstItsAvailableCount) {
    lua::LuaState state;
    std::string longScript = "count = 0\n";
    while (longScript.size() < 5000)
        longScript += "count = count + 1\n";
    // The first line has 10 characters and each later one 18. The loop stops at 10 + 278 * 18 =
    // 5014, and 5014 / 18 rounds down to 278, the final value of count.
    const int lines = static_cast<int>(longScript.size() / 18); // all but the first line

    struct Case {
        const char* what;
        std::string data;
        int available;
        bool runs;
    };
    // A count of 0 is taken as no script, even when there is text to read. A count that is too low
    // or unknown does not cut the script short.
    const Case cases[] = {
        {"empty stream", "", 0, false},
        {"zero available with text", "count = 99", 0, false},
        {"available below the size", longScript, 1, true},
        {"available unknown", longScript, -1, true},
        {"available exact", longScript, static_cast<int>(longScript.size()), true},
    };
    for (const Case& c : cases) {
        // The state is shared, so a count left by one case must not pass for the result of the
        // next.
        state.globals().remove("count");
        TestStream in(c.data, c.available);
        state.compile(in, "stream.lua", nullptr);
        if (c.runs)
            EXPECT_EQ(state.globals().getNumber("count"), static_cast<float>(lines)) << c.what;
        else
            EXPECT_TRUE(state.globals().isNil("count")) << c.what;
        EXPECT_EQ(state.top(), 0);
    }
}

TEST(LuaState, CompileInsideAnEnvironment) {
    lua::LuaState state;
    run(state, "value = 'global'");
    lua::LuaTable env(&state);
    // The environment replaces the globals completely: the assignment lands in env, and print is
    // not found there, so seen stays nil.
    run(state, "value = 5\nseen = print", "env.lua", &env);
    EXPECT_EQ(env.getNumber("value"), 5.0f);
    EXPECT_TRUE(env.isNil("seen"));
    EXPECT_EQ(luatest::global(state, "value"), "global");

    // A table without a state arrives on the stack as nil, which is refused before the script
    // runs.
    lua::LuaTable empty;
    EXPECT_EQ(luaError([&] { run(state, "value = 6", "env.lua", &empty); }),
              "Excepted type TABLE at stack position -1 but found NIL" + kNoStack);
    EXPECT_EQ(state.top(), 0);
}

/// A binary chunk of text, as string.dump would give it.
std::string binaryChunk(lua::LuaState& state, const char* text) {
    lua::LuaStackRestore restore(&state);
    lua_State* L = state.getImpl();
    // Leaves the compiled function on top of the stack, where lua_dump expects it; restore removes
    // it on return.
    EXPECT_EQ(luaL_loadstring(L, text), 0);
    std::string out;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* ud) {
            // lua_dump may deliver the chunk in several pieces, so each is appended. The string
            // comes in through ud because only a lambda without captures converts to a C callback,
            // and returning 0 tells lua_dump to go on.
            static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &out);
    return out;
}

TEST(LuaState, BinaryChunksAreRefused) {
    lua::LuaState state;
    const std::string chunk = binaryChunk(state, "marker = 1");
    // The escape character is what marks a Lua chunk as binary, so this makes sure that the
    // refusal below is tested on a real one.
    ASSERT_EQ(chunk[0], '\033');
    EXPECT_EQ(luaError([&] { run(state, chunk, "bin.lua"); }),
              "Error while compiling Lua: bin.lua: binary chunks are refused");
    EXPECT_TRUE(state.globals().isNil("marker"));
    EXPECT_EQ(state.top(), 0);
    run(state, "marker = 2");
    EXPECT_EQ(state.globals().getNumber("marker"), 2.0f);
}

TEST(LuaState, StreamFailurePassesUnchanged) {
    lua::LuaState state;
    // The available count must not be 0, or compile would take the stream as empty and never reach
    // the failing read.
    TestStream in("x = 1", 5, true);
    // The exception keeps its own type and is not turned into a compile error.
    EXPECT_THROW(state.compile(in, "failing.lua", nullptr), io::IOException);
    EXPECT_EQ(state.top(), 0);
}

} // namespace

namespace {

// With this seed the 35th draw of the C library's rand() lies within 64 of RAND_MAX,
// where its quotient by RAND_MAX rounds to 1 as a float.
constexpr int kSeedNearTheTop = 2003054;
constexpr int kDrawNearTheTop = 35;

TEST(LuaState, RandomNumbersStayInTheirRange) {
    struct Case {
        const char* call;
        float low, high;
    };
    // 0.99999994 is the largest float below 1, and 2147483520 is the largest below 2^31.
    const Case cases[] = {
        {"math.random()", 0.0f, 0.99999994f},
        {"math.random(10)", 1.0f, 10.0f},
        {"math.random(3, 5)", 3.0f, 5.0f},
        {"math.random(-7, -7)", -7.0f, -7.0f},
        // The widest interval; its bounds come from globals, as a literal -2^31 would
        // be a constant-table key the interpreter mishandles.
        {"math.random(lowest, highest)", -2147483648.0f, 2147483520.0f},
    };
    lua::LuaState state;
    state.globals().setNumber("lowest", -2147483648.0f);
    // As a float this is 2147483648, because 2147483647 needs more than 24 significant bits.
    state.globals().setNumber("highest", 2147483647.0f);
    for (const Case& c : cases) {
        // Seeding anew for each case makes the last r come from the draw near the top. If its
        // quotient of 1 were used as it is, floor(1 * 10) + 1 would give 11, outside the range.
        run(state, "math.randomseed(" + std::to_string(kSeedNearTheTop) + ") for i = 1, " +
                       std::to_string(kDrawNearTheTop) + " do r = " + c.call + " end");
        const float r = state.globals().getNumber("r");
        EXPECT_GE(r, c.low) << c.call;
        EXPECT_LE(r, c.high) << c.call;
    }
    // The draw near the top gives the top of each range.
    run(state, "math.randomseed(" + std::to_string(kSeedNearTheTop) + ") for i = 1, " +
                   std::to_string(kDrawNearTheTop) + " do r = math.random(10) end");
    EXPECT_EQ(state.globals().getNumber("r"), 10.0f);
}

// A failing finalizer ends only itself: its error, whether raised by the interpreter
// or thrown by the global `error`, is logged.
TEST(LuaState, FailingFinalizerIsLoggedAtClose) {
    const char* const bodies[] = {"error('boom')", "local t = nil t.x = 1"};
    for (const char* body : bodies) {
        testing::internal::CaptureStdout();
        {
            lua::LuaState state;
            // newproxy(true) makes a userdata with its own metatable, which can carry __gc. The
            // global p keeps it alive until the state is destroyed at the end of this block, while
            // stdout is still being captured.
            run(state, std::string("p = newproxy(true) getmetatable(p).__gc = function() ") + body +
                           " end");
        }
        std::fflush(stdout);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Error in a Lua finalizer: "), std::string::npos) << body << ": " << log;
    }
}

TEST(LuaState, FailingFinalizerDuringATopLevelCallLeavesTheStackAlone) {
    const char* const bodies[] = {"error('boom')", "local t = nil t.x = 1"};
    for (const char* body : bodies) {
        lua::LuaState state;
        // Clearing p leaves the proxy to the collector, so the full collection below can run its
        // finalizer in the middle of native code.
        run(state, std::string("p = newproxy(true) getmetatable(p).__gc = function() ") + body +
                       " end p = nil");
        lua_State* L = state.getImpl();
        // These stand for values native code is holding when a collection starts; neither the
        // finalizer nor its error may move or replace them.
        lua_pushstring(L, "first");
        lua_pushstring(L, "second");
        testing::internal::CaptureStdout();
        std::string thrown;
        try {
            lua_gc(L, LUA_GCCOLLECT, 0);
        } catch (const lang::Exception& e) {
            thrown = e.getMessage().format();
        }
        std::fflush(stdout);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(thrown, "") << body;
        EXPECT_NE(log.find("Error in a Lua finalizer: "), std::string::npos) << body << ": " << log;
        // Must hold before the positions are read, so a wrong height ends the test here.
        ASSERT_EQ(lua_gettop(L), 2) << body;
        EXPECT_STREQ(lua_tostring(L, 1), "first") << body;
        EXPECT_STREQ(lua_tostring(L, 2), "second") << body;
        lua_pop(L, 2);
        run(state, "ok = 1 + 1");
        EXPECT_EQ(state.globals().getNumber("ok"), 2.0f) << body;
    }
}

} // namespace

/// Makes interpreters with the given memory limit while it lasts.
class DefaultMemoryLimit {
public:
    // The old limit is saved before the body replaces it. States take the default when they are
    // constructed, so declare this object before the LuaState it is meant for.
    explicit DefaultMemoryLimit(size_t bytes) : m_saved(lua::LuaState::defaultMemoryLimit()) {
        lua::LuaState::setDefaultMemoryLimit(bytes);
    }
    ~DefaultMemoryLimit() { lua::LuaState::setDefaultMemoryLimit(m_saved); }
    // A copy would restore the saved limit a second time, perhaps while another limit is in force.
    DefaultMemoryLimit(const DefaultMemoryLimit&) = delete;
    DefaultMemoryLimit& operator=(const DefaultMemoryLimit&) = delete;

private:
    size_t m_saved;
};

TEST(LuaState, AScriptThatAllocatesWithoutBoundGetsLuasMemoryError) {
    constexpr size_t kLimit = 8u << 20;
    const DefaultMemoryLimit limit(kLimit);
    lua::LuaState state;
    EXPECT_EQ(state.memoryLimit(), kLimit);
    // Use after the libraries are open and before any script; the check after each failure
    // measures against this.
    const size_t atStart = state.memoryUsed();
    EXPECT_GT(atStart, 0u);
    // Each would end by itself after taking about 64 MB, eight times the limit: without
    // the limit the run gets no error instead of exhausting the machine.
    const char* const kGrowing[] = {
        "t = {} for i = 1, 1000000 do t[i] = {} end",
        "s = 'x' for i = 1, 26 do s = s .. s end",
        "t = {} for i = 1, 64000 do t[i] = ('x'):rep(1000) .. i end",
    };
    for (const char* script : kGrowing) {
        EXPECT_EQ(luaError([&] { run(state, script); }), "not enough memory" + kNoStack) << script;
        EXPECT_LE(state.memoryUsed(), kLimit) << script;
        // Once what the script took is let go, the interpreter works on as before. A
        // collection halves the concatenation buffer, whose size when the script failed
        // depends on the collector's timing: collect until nothing more is given back.
        state.setMemoryLimit(0);
        // The globals t and s still hold what the failed script built. Even this short script
        // needs memory to compile, which is why the limit is lifted first.
        run(state, "t = nil s = nil");
        size_t before = 0;
        // Use is above 0, so at least one collection runs. The loop ends when a collection changes
        // nothing, or after 64 rounds.
        for (int i = 0; i < 64 && state.memoryUsed() != before; ++i) {
            before = state.memoryUsed();
            run(state, "collectgarbage()");
        }
        state.setMemoryLimit(kLimit);
        // Allows 64 KB over the starting level for what the interpreter keeps, far less than the
        // megabytes the script took.
        EXPECT_LT(state.memoryUsed(), atStart + (64u << 10)) << script;
        run(state, "ok = ('y'):rep(1000)");
        EXPECT_EQ(luatest::global(state, "ok").size(), 1000u);
    }
    // A script can catch the error like any other.
    run(state,
        "local ok, e = pcall(function() local t = {} for i = 1, 1000000 do t[i] = {} end end)"
        " caught = e");
    EXPECT_EQ(luatest::global(state, "caught"), "not enough memory");
}

TEST(LuaState, ReleasingAReferenceAtTheMemoryLimitSucceedsAndKeepsTheLimit) {
    // Handles are released in destructors, so a release must not fail when the registry
    // needs room for its free list, however full the registry is.
    for (int filler = 0; filler < 40; ++filler) {
        lua::LuaState state;
        lua_State* L = state.getImpl();
        for (int i = 0; i < filler; ++i) {
            lua_pushboolean(L, 1);
            lua_setfield(L, LUA_REGISTRYINDEX, ("filler" + std::to_string(i)).c_str());
        }
        lua::LuaTable table(&state);
        const size_t used = state.memoryUsed();
        // Sets the limit to exactly what is in use, so any growth from here on would exceed it.
        state.setMemoryLimit(used);
        const lua::LuaTable empty;
        // Assigning the empty table makes the handle give up its registry reference, the same
        // release a destructor performs, which must not throw.
        EXPECT_NO_THROW(table = empty) << filler;
        EXPECT_EQ(state.memoryLimit(), used) << filler;
        // The limit holds again for what comes next.
        EXPECT_NE(luaError([&] { run(state, "t = {} for i = 1, 1000 do t[i] = {} end"); }),
                  "<no exception>")
            << filler;
        state.setMemoryLimit(0);
    }
}

TEST(LuaState, TheMemoryLimitCanBeLiftedAndIsTheBuildsAtFirst) {
    // Has to come before the guard below, which changes the default.
    EXPECT_EQ(lua::LuaState::defaultMemoryLimit(), size_t{LUA_MEMORY_LIMIT_MB} << 20);
    const DefaultMemoryLimit limit(4u << 20);
    lua::LuaState state;
    EXPECT_NE(luaError([&] { run(state, "s = ('x'):rep(6 * 1024 * 1024)"); }), "<no exception>");
    // Zero means no limit. The same 6 MB string that failed under 4 MB now fits, in the same
    // state.
    state.setMemoryLimit(0);
    run(state, "s = ('x'):rep(6 * 1024 * 1024)");
    EXPECT_GT(state.memoryUsed(), 6u << 20);
}
