#pragma once

#include "lang/Numeric.h"
#include "lua/LuaFunctor.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <lua.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace lua {

/// Reads a native's argument of type T strictly from its stack position.
template <class T>
struct LuaArgument;

template <>
struct LuaArgument<float> {
    // The strict read, with the test in line on the common path.
    static float read(LuaState* state, int index) {
        lua_State* L = state->getImpl();
        if (lua_type(L, index) != LUA_TNUMBER)
            state->checkType(index, LuaState::TYPE_NUMBER);
        return lua_tonumber(L, index);
    }
};

template <>
struct LuaArgument<int> {
    /// Truncates toward zero, saturates and turns NaN into 0.
    static int read(LuaState* state, int index) {
        return lang::toInt32(static_cast<double>(LuaArgument<float>::read(state, index)));
    }
};

template <>
struct LuaArgument<bool> {
    static bool read(LuaState* state, int index) {
        lua_State* L = state->getImpl();
        if (lua_type(L, index) != LUA_TBOOLEAN)
            state->checkType(index, LuaState::TYPE_BOOLEAN);
        return lua_toboolean(L, index) != 0;
    }
};

template <>
struct LuaArgument<std::string> {
    /// Copied up to the first zero byte.
    static std::string read(LuaState* state, int index) {
        lua_State* L = state->getImpl();
        if (lua_type(L, index) != LUA_TSTRING)
            state->checkType(index, LuaState::TYPE_STRING);
        return lua_tolstring(L, index, nullptr);
    }
};

template <>
struct LuaArgument<LuaTable> {
    static LuaTable read(LuaState* state, int index) { return state->toTable(index); }
};

/// Reads the arguments at positions 1 to n in declaration order, then calls the member.
template <class R, class T, class... Args, std::size_t... I>
R invokeLuaMethod([[maybe_unused]] LuaState* state, T* obj, R (T::*method)(Args...),
                  std::index_sequence<I...>) {
    // A braced list is evaluated left to right, so the first bad argument is reported.
    [[maybe_unused]] std::tuple<std::decay_t<Args>...> args{
        LuaArgument<std::decay_t<Args>>::read(state, static_cast<int>(I) + 1)...};
    return (obj->*method)(std::get<I>(args)...);
}

inline void pushLuaResult(LuaState* state, bool v) {
    state->pushBoolean(v);
}
inline void pushLuaResult(LuaState* state, int v) {
    lua_pushnumber(state->getImpl(), static_cast<float>(v));
}
inline void pushLuaResult(LuaState* state, float v) {
    lua_pushnumber(state->getImpl(), v);
}
inline void pushLuaResult(LuaState* state, const std::string& v) {
    state->pushString(v);
}
inline void pushLuaResult(LuaState* state, const LuaTable& v) {
    LuaState::pushTable(state->getImpl(), &v);
}

/// The generic body of a typed native returning R: argument conversion, the call and
/// the result pushed. Defined for void, bool, int, float, std::string and LuaTable.
template <class R>
struct ReturnValue;

template <>
struct ReturnValue<void> {
    template <class T, class... Args>
    static int callMethod(LuaState* state, T* obj, void (T::*method)(Args...)) {
        invokeLuaMethod(state, obj, method, std::index_sequence_for<Args...>());
        return 0;
    }
};

/// Shared body of the result types that push one value.
template <class R>
struct ReturnOneValue {
    template <class T, class... Args>
    static int callMethod(LuaState* state, T* obj, R (T::*method)(Args...)) {
        pushLuaResult(state,
                      invokeLuaMethod(state, obj, method, std::index_sequence_for<Args...>()));
        return 1;
    }
};

template <>
struct ReturnValue<bool> : ReturnOneValue<bool> {};
template <>
struct ReturnValue<int> : ReturnOneValue<int> {};
template <>
struct ReturnValue<float> : ReturnOneValue<float> {};
template <>
struct ReturnValue<std::string> : ReturnOneValue<std::string> {};
template <>
struct ReturnValue<LuaTable> : ReturnOneValue<LuaTable> {};

/// The C function of every typed native of signature Sig on class T.
template <class T, class Sig>
struct LuaRawMethodDispatcher;

template <class T, class R, class... Args>
struct LuaRawMethodDispatcher<T, R (T::*)(Args...)> {
    static int dispatch(lua_State* L) {
        LuaState* state = nullptr;
        LuaFunctor lf;
        T* obj = static_cast<T*>(LuaState::getDispatchData(L, &state, &lf));
        return ReturnValue<R>::callMethod(state, obj, lf.getMethod<R (T::*)(Args...)>());
    }
};

/// The C function of every raw native on class T: the member reads its own arguments
/// and returns how many results it pushed.
template <class T>
struct LuaStateMethodDispatcher {
    static int dispatch(lua_State* L) {
        LuaState* state = nullptr;
        LuaFunctor lf;
        T* obj = static_cast<T*>(LuaState::getDispatchData(L, &state, &lf));
        return (obj->*lf.getMethod<int (T::*)(LuaState*)>())(state);
    }
};

} // namespace lua
