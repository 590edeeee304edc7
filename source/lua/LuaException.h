#pragma once

#include "lang/Exception.h"

namespace lua {

/// Compile errors, script errors and type mismatches of the Lua layer.
class LuaException : public lang::Exception {
public:
    LuaException() = default;
    explicit LuaException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // namespace lua
