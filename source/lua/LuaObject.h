#pragma once

#include "lang/Assert.h"
#include "lua/LuaFunctor.h"
#include "lua/LuaMethodDispatcher.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <string>

namespace lua {

/// A Lua table that carries the natives of an engine object. Scripts call them with
/// a dot; the object and the member travel in each closure's upvalues. The table
/// also holds [0] = the object, "_G" = the globals and "this" = the table itself.
class LuaObject : public LuaTable {
public:
    explicit LuaObject(LuaState* state);
    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;
    ~LuaObject() override;

    /// Stores table[name] = a closure of dispatcher over the functor's three words.
    void registerClosure(const char* name, const LuaFunctor* functor, LuaCFunction dispatcher);

    /// Registers a typed native: a member of this object's class taking and returning
    /// int, float, bool, std::string or LuaTable (or returning void).
    template <class T, class R, class... Args>
    void registerMethod(const char* name, R (T::*method)(Args...)) {
        static_assert(std::is_base_of_v<LuaObject, T>, "natives are members of a LuaObject");
        const LuaFunctor lf = LuaFunctor::make(this, method);
        registerClosure(name, &lf, &LuaRawMethodDispatcher<T, R (T::*)(Args...)>::dispatch);
    }

    /// Registers a raw native, one that reads its own arguments and returns the
    /// number of results it pushed.
    template <class T>
    void registerLuaMethod(const char* name, T* obj, int (T::*func)(LuaState*)) {
        LANG_ASSERT(func != 0 && obj != 0);
        const LuaFunctor lf = LuaFunctor::make(static_cast<LuaObject*>(obj), func);
        pushClosure(name, &lf, &LuaStateMethodDispatcher<T>::dispatch);
    }

    /// Calls the script function table[name] with no arguments and no results.
    void call(const char* name);

    /// Calls table[name] with the arguments (std::string, const char*, float, int,
    /// bool) and no results.
    template <class... A>
    void call(const char* name, const A&... args) {
        LuaState* luastate = getLuaState();
        LuaStackRestore restore(luastate);
        checkStack(static_cast<int>(sizeof...(A)) + 1);
        pushMember(name);
        (pushArgument(luastate, args), ...);
        luastate->call(static_cast<int>(sizeof...(A)), 0);
    }

private:
    /// Throws lua::LuaException unless the stack can take n more values.
    void checkStack(int n);
    void pushClosure(const char* name, const LuaFunctor* lf, LuaCFunction dispatcher);

    static void pushArgument(LuaState* s, const std::string& v) { s->pushString(v); }
    static void pushArgument(LuaState* s, const char* v) { s->pushString(v); }
    static void pushArgument(LuaState* s, float v) { s->pushNumber(v); }
    static void pushArgument(LuaState* s, int v) { s->pushNumber(static_cast<float>(v)); }
    static void pushArgument(LuaState* s, bool v) { s->pushBoolean(v); }
};

} // namespace lua
