#pragma once

#include "host/GameLua.h"

/// An entry for a typed native: the binding converts the Lua arguments to the member's
/// parameter types and pushes its result.
template <auto Method>
constexpr HostNative typedNative(const char* name) {
    return {name, [](GameLua& host, const char* n) { host.registerMethod(n, Method); }};
}

/// An entry for a raw native: the member reads its own arguments from the stack and
/// returns the number of results it pushed.
template <auto Method>
constexpr HostNative rawNative(const char* name) {
    return {name, [](GameLua& host, const char* n) { host.registerLuaMethod(n, &host, Method); }};
}
