// Reads arbitrary text as a Lua-text table, then writes the table back. The text
// runs as a chunk, so the harness bounds its instructions and its memory.
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "lang/Exception.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <lua.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

/// Thrown from the instruction hook: not a Lua error, so no script pcall stops it.
struct OutOfInstructions {};

struct Budget {
    lua_Alloc alloc;
    void* ud;
    long long used;
};

constexpr long long kMemoryLimit = 64ll << 20;

void* limitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* budget = static_cast<Budget*>(ud);
    const long long grow = static_cast<long long>(nsize) - static_cast<long long>(ptr ? osize : 0);
    if (nsize > 0 && grow > 0 && budget->used + grow > kMemoryLimit)
        return nullptr;
    void* result = budget->alloc(budget->ud, ptr, osize, nsize);
    if (result || nsize == 0)
        budget->used += grow;
    return result;
}

void stopRunaway(lua_State*, lua_Debug*) {
    throw OutOfInstructions();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Budget budget{nullptr, nullptr, 0}; // outlives the state, which frees through it
    lua::LuaState state;
    lua_State* L = state.getImpl();
    budget.alloc = lua_getallocf(L, &budget.ud);
    lua_setallocf(L, limitedAlloc, &budget);
    lua_sethook(L, stopRunaway, LUA_MASKCOUNT, 1000000);
    try {
        lua::LuaTable table(&state);
        io::ByteArrayInputStream in(data, static_cast<int>(size));
        try {
            table.read(in);
        } catch (const lang::Exception&) {
        }
        io::ByteArrayOutputStream out(0);
        try {
            table.write(out, 0, false);
        } catch (const lang::Exception&) {
        }
        if (state.top() != 0)
            std::abort();
    } catch (const OutOfInstructions&) {
        if (state.top() != 0)
            std::abort();
    }
    lua_sethook(L, nullptr, 0, 0);
    return 0;
}
