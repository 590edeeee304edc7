#pragma once

struct lua_State;

namespace lua {

class LuaState;

/// Scope guard: sets the interpreter's stack back to the height it had when the
/// guard was built, dropping whatever the scope left on it.
class LuaStackRestore {
public:
    explicit LuaStackRestore(LuaState* state);
    explicit LuaStackRestore(lua_State* L);
    LuaStackRestore(const LuaStackRestore&) = delete;
    LuaStackRestore& operator=(const LuaStackRestore&) = delete;
    ~LuaStackRestore();

private:
    lua_State* m_L;
    int m_top;
};

} // namespace lua
