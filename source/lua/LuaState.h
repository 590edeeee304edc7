#pragma once

#include "lang/Object.h"
#include "lua/LuaTable.h"

#include <cstddef>
#include <string>
#include <unordered_set>

struct lua_State;

namespace io {
class InputStream;
}

namespace lua {

class LuaObject;
struct LuaFunctor;

/// A native function as the interpreter calls it.
using LuaCFunction = int (*)(lua_State*);

/// One standard library: its global name and its opening function.
struct LuaLibrary {
    const char* name;
    LuaCFunction open;
};

/// The libraries opened at construction, in order, ended by an empty pair.
extern const LuaLibrary libsToOpen[];

/// Owns the one Lua interpreter (numbers are 32-bit floats) and gives strict, typed
/// access to its stack. Script errors, compile errors and type mismatches become
/// lua::LuaException; the interpreter stays usable afterwards.
class LuaState : public lang::Object {
public:
    /// Lua's value type codes; TYPE_NONE stands for a position above the top.
    enum Type {
        TYPE_NONE = -1,
        TYPE_NIL = 0,
        TYPE_BOOLEAN = 1,
        TYPE_LIGHTUSERDATA = 2,
        TYPE_NUMBER = 3,
        TYPE_STRING = 4,
        TYPE_TABLE = 5,
        TYPE_FUNCTION = 6,
        TYPE_USERDATA = 7,
        TYPE_THREAD = 8,
    };

    /// Creates the interpreter, opens libsToOpen, replaces the global `error` and
    /// registers this state for the natives.
    LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;
    ~LuaState() override;

    /// The most bytes that an interpreter made from now on may hold, 0 for no limit; at
    /// first the build's setting. An allocation past it fails, and the script gets Lua's
    /// "not enough memory" error.
    static void setDefaultMemoryLimit(size_t bytes);
    static size_t defaultMemoryLimit();
    /// This interpreter's limit (0 for none) and the bytes it holds now.
    void setMemoryLimit(size_t bytes) { m_memory.limit = bytes; }
    size_t memoryLimit() const { return m_memory.limit; }
    size_t memoryUsed() const { return m_memory.used; }

    /// The globals table.
    LuaTable& globals() { return m_globals; }
    /// The interpreter itself, for natives that use the Lua API directly.
    lua_State* getImpl() const { return m_impl; }

    int top() const;
    void pop(int n);
    /// Pushes a copy of the value at index.
    void push(int index);
    Type type(int index) const;

    // Exact type tests; they never throw. A position above the top is not nil.
    bool isNil(int index) const;
    bool isBoolean(int index) const;
    bool isTable(int index) const;
    /// Also true for a string that converts to a number.
    bool isNumber(int index) const;
    /// Also true for a number.
    bool isString(int index) const;

    // Strict reads: a value of another type throws, without conversion.
    bool toBoolean(int index) const;
    float toNumber(int index) const;
    /// Belongs to the interpreter; valid while the value stays on the stack.
    const char* toString(int index) const;
    /// A new handle on the table at index, which stays on the stack.
    LuaTable toTable(int index);

    void pushNil();
    void pushBoolean(bool v);
    void pushNumber(float v);
    /// Up to the terminating zero byte.
    void pushString(const char* s);
    /// The exact length, zero bytes included.
    void pushString(const std::string& s);
    static void pushString(lua_State* L, const char* s);
    static void pushString(lua_State* L, const std::string& s);
    void pushLightUserData(void* p);
    /// Pops the top n values and makes them the closure's upvalues.
    void pushCClosure(LuaCFunction f, int n);
    /// Pushes the handle's table, or nil for a null pointer or an empty handle.
    static void pushTable(lua_State* L, const LuaTable* table);
    void newTable();

    // Tables on the stack; each checks first that index holds a table.
    /// Pops a key and pushes table[key]; metamethods are honoured.
    void getTable(int index);
    /// Pops a value and a key and stores table[key] = value; metamethods are honoured.
    void setTable(int index);
    /// Pops a key; pushes the next key and value and returns true, if there is one.
    bool next(int index);
    /// Pops a value and stores table[n] = value, without metamethods.
    void rawSetI(int index, int n);

    /// Calls the function below the nargs arguments and keeps nresults results. An
    /// error inside it throws lua::LuaException, with the interpreter back at the
    /// level of this call and the function and its arguments gone from the stack.
    void call(int nargs, int nresults);
    /// Loads the stream's Lua text as a chunk named chunkName and runs it at once,
    /// inside environment when one is given. Binary chunks are refused.
    void compile(io::InputStream& in, const std::string& chunkName, LuaTable* environment);
    /// The second half of compile, after the loader has returned status.
    void handleLoadResult(int status, const std::string& chunkName, LuaTable* environment);

    static const char* toString(Type type);
    /// The panic function and the global `error`: throws lua::LuaException with the
    /// message and the call-stack text. Never returns.
    static int handleError(lua_State* L);
    /// The call-stack text of up to 10 script levels, or " (call stack not available)".
    static std::string getStackTrace(lua_State* L);
    /// The state of the interpreter a native runs in. A native called from a coroutine
    /// throws lua::LuaException.
    static LuaState* getDispatchState(lua_State* L);
    /// The first step of every native: finds the state and the functor of the running
    /// closure and returns the functor's object. A native called from a coroutine
    /// throws lua::LuaException.
    static LuaObject* getDispatchData(lua_State* L, LuaState** state, LuaFunctor* functor);
    /// Throws lua::LuaException unless the value at index has exactly that type. A
    /// positive index read while a native runs is that native's argument, and the
    /// message starts with the native's name.
    void checkType(int index, Type expected) const;
    /// The name of the native running at the top of the call stack: the name it is
    /// registered under in its object's table, else the name it was called by; empty
    /// when no native runs or it has no name.
    std::string runningNative() const;

private:
    struct MemoryBudget {
        size_t used = 0;
        size_t limit = 0;
    };
    MemoryBudget m_memory;
    lua_State* m_impl = nullptr;
    LuaTable m_globals;
    /// The live scripted objects of this state, so that a native's object pointer is
    /// followed only while it is one of them.
    std::unordered_set<const LuaObject*> m_objects;
    friend class LuaObject;
    friend class LuaTable;

    /// Frees the registry reference of a handle. Past the memory limit too: the registry
    /// may need a slot for its free list, and handles are released in destructors.
    void releaseRegistryReference(int ref);

    /// The interpreter's allocator: realloc and free, refusing to grow past the limit.
    static void* allocate(void* budget, void* block, size_t oldSize, size_t newSize);

    [[noreturn]] void throwRunError();
};

} // namespace lua
