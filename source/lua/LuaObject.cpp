/*
 * Ties an engine object to its Lua table. Natives are stored in the table as closures with three
 * light userdata upvalues, from which the dispatchers recover the object and the member to call.
 */
#include "lua/LuaObject.h"

#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"

#include <lua.h>

namespace lua {

LuaObject::LuaObject(LuaState* state) : LuaTable(state) {
    // Lets LuaState::runningNative tell a living object from any other light userdata.
    state->m_objects.insert(this);
    LuaStackRestore restore(state);
    lua_State* L = pushSelf();
    lua_pushlightuserdata(L, this);
    lua_rawseti(L, -2, 0);
    lua_pushstring(L, "_G");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_rawset(L, -3);
    lua_pushstring(L, "this");
    lua_pushvalue(L, -2);
    lua_rawset(L, -3);
}

LuaObject::~LuaObject() {
    // A table without a state has no set to leave.
    if (LuaState* state = getLuaState())
        state->m_objects.erase(this);
}

void LuaObject::registerClosure(const char* name, const LuaFunctor* functor,
                                LuaCFunction dispatcher) {
    const LuaFunctor* lf = functor;
    LANG_ASSERT(lf->obj == this);
    pushClosure(name, lf, dispatcher);
}

void LuaObject::pushClosure(const char* name, const LuaFunctor* lf, LuaCFunction dispatcher) {
    LuaState* luastate = getLuaState();
    LuaStackRestore restore(luastate);
    lua_State* L = pushSelf();
    lua_pushstring(L, name);
    // The order of these three upvalues must match the one LuaState::getDispatchData reads them
    // in.
    lua_pushlightuserdata(L, lf->obj);
    lua_pushlightuserdata(L, lf->method[0]);
    lua_pushlightuserdata(L, lf->method[1]);
    lua_pushcclosure(L, dispatcher, 3);
    LANG_ASSERT(!luastate->isNil(-1));
    lua_rawset(L, -3);
}

void LuaObject::checkStack(int n) {
    if (!lua_checkstack(getLuaState()->getImpl(), n))
        lang::throwError(LuaException(lang::Format("Too many values on the Lua stack")));
}

void LuaObject::call(const char* name) {
    LuaState* luastate = getLuaState();
    // Resets the stack even when the script throws.
    LuaStackRestore restore(luastate);
    pushMember(name);
    luastate->call(0, 0);
}

} // namespace lua
