/*
 * Owns one Lua interpreter: creates it on a metered allocator, loads and runs source text, and
 * reports failures as LuaException. The constructor stores the wrapper in the registry under the
 * interpreter's own address, where getDispatchState() finds it when a script calls a native.
 * Errors the interpreter raises itself come back to call() as a status and are thrown from there,
 * while the script function `error` throws directly from handleError() with a call stack. Values
 * travel over the Lua stack, so the methods depend on exact stack positions.
 */
#include "lua/LuaState.h"

#include "io/InputStream.h"
#include "lang/Assert.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/Throwable.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaFunctor.h"
#include "lua/LuaObject.h"
#include "lua/LuaStackRestore.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace lua {

// The entry with the null function ends the constructor's loop.
const LuaLibrary libsToOpen[] = {
    {"", luaopen_base}, {"package", luaopen_package}, {"table", luaopen_table}, {"io", luaopen_io},
    {"os", luaopen_os}, {"string", luaopen_string},   {"math", luaopen_math},   {nullptr, nullptr},
};

namespace {

const char* const kNoCallStack = " (call stack not available)";

// The registry entry of the state whose natives ran last, so that a run of native
// calls looks it up once.
thread_local lua_State* s_lastInterpreter = nullptr;
thread_local LuaState* s_lastState = nullptr;

/// The text that stands for an error value: a string or number as its text.
std::string errorText(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        // The length is taken along so that text with zero bytes inside is kept whole. A number is
        // turned into a string in its stack slot by this call.
        size_t len = 0;
        const char* s = lua_tolstring(L, index, &len);
        return std::string(s, len);
    }
    // LUA_TNONE arises when a script calls error() without an argument. A table as the error value
    // gives "(error object is a table value)".
    const char* typeName = type == LUA_TNONE ? "nil" : lua_typename(L, type);
    return std::string("(error object is a ") + typeName + " value)";
}

/// Feeds a stream to the loader in pieces of 2048 bytes, counted against the
/// stream's available() taken once. Stream failures and binary chunks end the text
/// and are reported after the loader has returned.
struct ChunkReader {
    io::InputStream* in = nullptr;
    int64_t remaining = 0;
    bool first = true;
    bool binary = false;
    std::exception_ptr failure;
    char buffer[2048];
};

const char* readChunk(lua_State* /*L*/, void* data, size_t* size) {
    auto* reader = static_cast<ChunkReader*>(data);
    *size = 0;
    // Null with a size of 0 tells the loader that the text has ended. Once one of these conditions
    // holds, later calls give the same answer.
    if (reader->remaining == 0 || reader->binary || reader->failure)
        return nullptr;
    int n = 0;
    try {
        n = reader->in->read(reader->buffer, static_cast<int>(sizeof(reader->buffer)));
    } catch (...) {
        // Kept with its own type for compile() to rethrow, instead of unwinding through the
        // loader.
        reader->failure = std::current_exception();
        return nullptr;
    }
    if (n <= 0)
        return nullptr;
    reader->remaining -= n;
    if (reader->first) {
        reader->first = false;
        // Version 5.1 does not verify bytecode, so only source text is loaded.
        if (reader->buffer[0] == LUA_SIGNATURE[0]) {
            // Only a flag is set: the loader sees an empty chunk, and compile() words the error.
            reader->binary = true;
            return nullptr;
        }
    }
    *size = static_cast<size_t>(n);
    return reader->buffer;
}

// Errors of __gc finalizers end only the finalizer: they are logged and the
// interpreter goes on. A null message stands for the exception being handled.
void logFinalizerError(lua_State* /*L*/, const char* message) noexcept {
    std::string text = message ? message : "";
    if (!message) {
        try {
            // Valid only while an exception is being handled; with none, a bare throw ends the
            // program. A null message may therefore be passed from inside a catch block only.
            throw;
        } catch (const lang::Throwable& e) {
            text = e.getMessage().format();
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
            text = "unknown exception";
        }
    }
    lang::Debug::printf("Error in a Lua finalizer: %s\n", text.c_str());
}

} // namespace

namespace {
// In bytes: the shift by 20 turns a setting of 64 into 67108864.
std::atomic<size_t> s_defaultMemoryLimit{size_t{LUA_MEMORY_LIMIT_MB} << 20};
} // namespace

// Affects only states built afterwards, since the constructor copies the value. 0 means no limit.
void LuaState::setDefaultMemoryLimit(size_t bytes) {
    s_defaultMemoryLimit = bytes;
}

size_t LuaState::defaultMemoryLimit() {
    return s_defaultMemoryLimit;
}

// The interpreter's allocator: newSize 0 frees, anything else allocates or resizes, and null makes
// the interpreter raise a memory error. With a limit of 1000 and 900 in use, growing a block from
// 100 to 200 reaches exactly 1000 and passes; growing it to 250 would reach 1050 and is refused.
void* LuaState::allocate(void* budget, void* block, size_t oldSize, size_t newSize) {
    auto* memory = static_cast<MemoryBudget*>(budget);
    if (newSize == 0) {
        std::free(block);
        memory->used -= oldSize;
        return nullptr;
    }
    // Shrinking must never fail; the interpreter relies on it.
    if (newSize > oldSize && memory->limit != 0 && memory->used - oldSize + newSize > memory->limit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    // A failed realloc leaves the old block valid, so its size stays counted.
    if (grown)
        memory->used = memory->used - oldSize + newSize;
    return grown;
}

// Gives a reference back with the memory limit switched off, so that the limit cannot make the
// release fail. The local guard copies the limit before zeroing it and puts it back even if the
// call throws.
void LuaState::releaseRegistryReference(int ref) {
    struct Lifted {
        MemoryBudget& memory;
        const size_t limit;
        explicit Lifted(MemoryBudget& m) : memory(m), limit(m.limit) { memory.limit = 0; }
        ~Lifted() { memory.limit = limit; }
    } lifted(m_memory);
    luaL_unref(m_impl, LUA_REGISTRYINDEX, ref);
}

LuaState::LuaState() {
    m_memory.limit = s_defaultMemoryLimit;
    // Null when the first allocations fail, for example under a very small limit. There is nothing
    // to close yet, so this stands outside the try block.
    m_impl = lua_newstate(allocate, &m_memory);
    if (!m_impl)
        lang::throwError(LuaException(lang::Format("Failed to initialized Lua interpreter")));
    try {
        // Set before anything else runs, so that an error outside a protected call throws instead
        // of ending the process.
        lua_atpanic(m_impl, handleError);
        lua_atgcerror(m_impl, logFinalizerError);
        for (const LuaLibrary* lib = libsToOpen; lib->open; ++lib) {
            // Each opener runs as a protected call with the library's name as its only argument.
            lua_pushcfunction(m_impl, lib->open);
            lua_pushstring(m_impl, lib->name);
            call(1, 0);
        }
        // Must follow the libraries, because the base library defines its own `error`, which this
        // replaces.
        lua_pushcclosure(m_impl, handleError, 0);
        lua_setfield(m_impl, LUA_GLOBALSINDEX, "error");

        // registry[interpreter address] = this, the entry that getDispatchState() looks up.
        lua_pushlightuserdata(m_impl, m_impl);
        lua_pushlightuserdata(m_impl, this);
        lua_rawset(m_impl, LUA_REGISTRYINDEX);

        checkType(LUA_GLOBALSINDEX, TYPE_TABLE);
        lua_pushvalue(m_impl, LUA_GLOBALSINDEX);
        // luaL_ref pops the copy pushed above and leaves the stack level.
        m_globals = LuaTable(this, luaL_ref(m_impl, LUA_REGISTRYINDEX));
    } catch (...) {
        // When a constructor throws, ~LuaState does not run but the destructors of the members do.
        // The interpreter is therefore closed here, and m_globals is emptied first, while the
        // registry it refers to still exists.
        m_globals = LuaTable();
        lua_close(m_impl);
        throw;
    }
}

LuaState::~LuaState() {
    // Otherwise a new interpreter at the same address would be matched to this destroyed wrapper
    // on this thread.
    if (s_lastState == this) {
        s_lastInterpreter = nullptr;
        s_lastState = nullptr;
    }
    // Emptied before lua_close, because a registry reference can only be given back to an open
    // interpreter.
    m_globals = LuaTable();
    // Finalizers run protected; anything else that fails here is logged, never thrown.
    try {
        lua_close(m_impl);
    } catch (...) {
        lang::Debug::printf("Closing the Lua interpreter failed\n");
    }
    m_impl = nullptr;
}

int LuaState::top() const {
    return lua_gettop(m_impl);
}

void LuaState::pop(int n) {
    lua_pop(m_impl, n);
}

void LuaState::push(int index) {
    lua_pushvalue(m_impl, index);
}

LuaState::Type LuaState::type(int index) const {
    return static_cast<Type>(lua_type(m_impl, index));
}

bool LuaState::isNil(int index) const {
    return lua_type(m_impl, index) == LUA_TNIL;
}

bool LuaState::isBoolean(int index) const {
    return lua_type(m_impl, index) == LUA_TBOOLEAN;
}

bool LuaState::isTable(int index) const {
    return lua_type(m_impl, index) == LUA_TTABLE;
}

// Also true for a string that reads as a number, such as "10", which toNumber() refuses.
bool LuaState::isNumber(int index) const {
    return lua_isnumber(m_impl, index) != 0;
}

// Also true for a number, which toString() refuses.
bool LuaState::isString(int index) const {
    return lua_isstring(m_impl, index) != 0;
}

bool LuaState::toBoolean(int index) const {
    checkType(index, TYPE_BOOLEAN);
    return lua_toboolean(m_impl, index) != 0;
}

float LuaState::toNumber(int index) const {
    checkType(index, TYPE_NUMBER);
    return lua_tonumber(m_impl, index);
}

// The strict check keeps lua_tolstring from converting a number in place. The characters belong to
// Lua, so the pointer must not be used once the string can be collected.
const char* LuaState::toString(int index) const {
    checkType(index, TYPE_STRING);
    return lua_tolstring(m_impl, index, nullptr);
}

LuaTable LuaState::toTable(int index) {
    checkType(index, TYPE_TABLE);
    // luaL_ref pops what it stores, so a copy is pushed and the caller's value stays in place.
    lua_pushvalue(m_impl, index);
    return LuaTable(this, luaL_ref(m_impl, LUA_REGISTRYINDEX));
}

void LuaState::pushNil() {
    lua_pushnil(m_impl);
}

void LuaState::pushBoolean(bool v) {
    lua_pushboolean(m_impl, v ? 1 : 0);
}

void LuaState::pushNumber(float v) {
    lua_pushnumber(m_impl, v);
}

void LuaState::pushString(const char* s) {
    pushString(m_impl, s);
}

void LuaState::pushString(const std::string& s) {
    pushString(m_impl, s);
}

// Ends at the first zero byte; the std::string overload below passes the length and keeps zero
// bytes.
void LuaState::pushString(lua_State* L, const char* s) {
    lua_pushstring(L, s);
}

void LuaState::pushString(lua_State* L, const std::string& s) {
    lua_pushlstring(L, s.data(), s.size());
}

void LuaState::pushLightUserData(void* p) {
    lua_pushlightuserdata(m_impl, p);
}

void LuaState::pushCClosure(LuaCFunction f, int n) {
    lua_pushcclosure(m_impl, f, n);
}

// Pushes exactly one value in every case: nil stands for a null pointer or a handle without a
// reference.
void LuaState::pushTable(lua_State* L, const LuaTable* table) {
    if (table && table->m_ref >= 0)
        lua_rawgeti(L, LUA_REGISTRYINDEX, table->m_ref);
    else
        lua_pushnil(L);
}

void LuaState::newTable() {
    lua_newtable(m_impl);
}

// Expects the key on top of the stack and replaces it with the value found.
void LuaState::getTable(int index) {
    checkType(index, TYPE_TABLE);
    lua_gettable(m_impl, index);
}

// Expects the key and above it the value on top of the stack, and pops both.
void LuaState::setTable(int index) {
    checkType(index, TYPE_TABLE);
    lua_settable(m_impl, index);
}

// Pops a key and pushes the next key and value, or pushes nothing at the end and returns false. A
// walk starts with nil as the key, and the caller pops the value but keeps the key between steps.
bool LuaState::next(int index) {
    checkType(index, TYPE_TABLE);
    return lua_next(m_impl, index) != 0;
}

// Pops the value on top and stores it without calling metamethods.
void LuaState::rawSetI(int index, int n) {
    checkType(index, TYPE_TABLE);
    lua_rawseti(m_impl, index, n);
}

void LuaState::call(int nargs, int nresults) {
    // A protected call: the interpreter's own errors come back here as a status with
    // its state already restored, exceptions of natives pass through the patched
    // interpreter, which restores its state on their way.
    if (lua_pcall(m_impl, nargs, nresults, 0) != 0)
        throwRunError();
}

void LuaState::throwRunError() {
    // Copied before the pop, after which Lua may collect the string. The stack was already unwound
    // when lua_pcall returned, so no call stack can be added.
    const std::string message = errorText(m_impl, -1);
    lua_pop(m_impl, 1);
    lang::throwError(LuaException(lang::Format("{0}{1}", message, kNoCallStack)));
}

// Loads a chunk and also runs it once, with the environment as its globals if one is given. The
// guard drops a function or message left behind on each way out.
void LuaState::compile(io::InputStream& in, const std::string& chunkName, LuaTable* environment) {
    LuaStackRestore restore(this);
    ChunkReader reader;
    reader.in = &in;
    reader.remaining = in.available();
    const int status = lua_load(m_impl, readChunk, &reader, chunkName.c_str());
    // Both reader results are looked at before the status: in these cases the loader merely saw
    // the text end early, so its status does not tell the real cause.
    if (reader.failure)
        std::rethrow_exception(reader.failure);
    if (reader.binary)
        lang::throwError(LuaException(lang::Format("Error while compiling Lua: {0}",
                                                   chunkName + ": binary chunks are refused")));
    handleLoadResult(status, chunkName, environment);
}

void LuaState::handleLoadResult(int status, const std::string& /*chunkName*/,
                                LuaTable* environment) {
    if (status != 0) {
        checkType(-1, TYPE_STRING);
        lang::throwError(LuaException(
            lang::Format("Error while compiling Lua: {0}", lua_tolstring(m_impl, -1, nullptr))));
    }
    if (environment) {
        // The table goes above the loaded function, which is then at -2. An empty handle pushes
        // nil and is caught by the second check. lua_setfenv pops the table and leaves the
        // function on top for the call.
        pushTable(m_impl, environment);
        checkType(-2, TYPE_FUNCTION);
        checkType(-1, TYPE_TABLE);
        lua_setfenv(m_impl, -2);
    }
    call(0, 0);
}

const char* LuaState::toString(Type type) {
    switch (type) {
    case TYPE_NIL:
        return "NIL";
    case TYPE_BOOLEAN:
        return "BOOLEAN";
    case TYPE_LIGHTUSERDATA:
        return "LIGHTUSERDATA";
    case TYPE_NUMBER:
        return "NUMBER";
    case TYPE_STRING:
        return "STRING";
    case TYPE_TABLE:
        return "TABLE";
    case TYPE_FUNCTION:
        return "FUNCTION";
    case TYPE_USERDATA:
        return "USERDATA";
    case TYPE_THREAD:
        return "THREAD";
    default:
        return "INVALID";
    }
}

// Never returns; the int result only fits the signature Lua requires.
int LuaState::handleError(lua_State* L) {
    // As the global `error` this function is itself the running level 0 and takes its
    // first argument. As the panic function it runs after the interpreter unwound to
    // the main level, with the error value on top.
    lua_Debug ar;
    const bool calledByScript = lua_getstack(L, 0, &ar) != 0;
    const std::string message = errorText(L, calledByScript ? 1 : -1);
    lang::throwError(LuaException(lang::Format("{0}{1}", message, getStackTrace(L))));
}

std::string LuaState::getStackTrace(lua_State* L) {
    std::string lines;
    for (int level = 1; level <= 10; ++level) {
        lua_Debug ar;
        if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Sl", &ar))
            break;
        char line[512];
        const int n = std::snprintf(line, sizeof(line), "%s(%i)\n", ar.source, ar.currentline);
        // snprintf returns the length it needed, so 512 or more means a cut. Index 510 is then the
        // last character before the closing zero byte.
        if (n >= static_cast<int>(sizeof(line)))
            line[sizeof(line) - 2] = '\n'; // a cut line still ends its line
        lines += line;
    }
    if (lines.empty())
        return kNoCallStack;
    return "\nCall stack:\n" + lines + "(end)\n";
}

// Finds the wrapper from the registry entry made in the constructor. A coroutine has a lua_State
// of its own and so no entry, which yields null and throws. Only a successful lookup is cached.
LuaState* LuaState::getDispatchState(lua_State* L) {
    if (L == s_lastInterpreter)
        return s_lastState;
    lua_pushlightuserdata(L, L);
    lua_rawget(L, LUA_REGISTRYINDEX);
    LuaState* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!state) {
        // Only the main thread is registered, and natives read their arguments from it.
        lang::throwError(LuaException(
            lang::Format("Natives cannot be called from inside a coroutine{0}", getStackTrace(L))));
    }
    s_lastInterpreter = L;
    s_lastState = state;
    return state;
}

LuaObject* LuaState::getDispatchData(lua_State* L, LuaState** state, LuaFunctor* functor) {
    *state = getDispatchState(L);
    LuaFunctor* lf = functor;
    void* words[3];
    // The words come in the order LuaObject::pushClosure stored them: the object, then the two
    // halves of the member pointer.
    lua_tolightupvalues(L, words, 3);
    lf->obj = static_cast<LuaObject*>(words[0]);
    lf->method[0] = words[1];
    lf->method[1] = words[2];
    LANG_ASSERT(lf->obj);
    return lf->obj;
}

void LuaState::checkType(int index, Type expected) const {
    const int found = lua_type(m_impl, index);
    // Holds because the values of Type equal Lua's own type codes.
    if (found == expected)
        return;
    const std::string mismatch =
        lang::Format("Excepted type {0} at stack position {1} but found {2}{3}", toString(expected),
                     std::to_string(index), toString(static_cast<Type>(found)),
                     getStackTrace(m_impl))
            .format();
    // Only positive positions can be a native's arguments; negative ones are relative to the top
    // or pseudo-indices such as the globals.
    const std::string native = index > 0 ? runningNative() : std::string();
    lang::throwError(LuaException(native.empty() ? lang::Format("{0}", mismatch)
                                                 : lang::Format("{0}: {1}", native, mismatch)));
}

// Names the native now running, for the front of a type error, or returns an empty string. Level 0
// is the running function, and "f" makes lua_getinfo push it, so it sits at the top index taken
// below.
std::string LuaState::runningNative() const {
    lua_State* L = m_impl;
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "nf", &ar))
        return {};
    LuaStackRestore restore(L);
    const int function = lua_gettop(L);
    if (!lua_iscfunction(L, function))
        return {};
    // Natives carry their object as the first upvalue; its table holds the native
    // under the name it was registered with.
    if (lua_getupvalue(L, function, 1) && lua_islightuserdata(L, -1)) {
        const auto* object = static_cast<const LuaObject*>(lua_touserdata(L, -1));
        // Another C function may carry any light userdata, so the pointer is only compared by
        // address until the set confirms it.
        if (m_objects.count(object)) {
            pushTable(L, object);
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                // Number keys are skipped before lua_tostring, which would convert them in place
                // and confuse lua_next. The closure itself is compared, not its upvalues.
                if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function))
                    return lua_tostring(L, -2);
                lua_pop(L, 1);
            }
        }
    }
    // Falls back to the name Lua worked out from the calling code, which can be null.
    return ar.name ? ar.name : std::string();
}

} // namespace lua
