// A typed native called from Lua through the binding, against a bare lua_CFunction
// that does the same work: read two numbers strictly, add them, push the sum.
#include "io/ByteArrayInputStream.h"
#include "lua/LuaObject.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"

#include <benchmark/benchmark.h>
#include <lauxlib.h>
#include <lua.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kCallsPerRun = 1000;

class Adder : public lua::LuaObject {
public:
    explicit Adder(lua::LuaState* state) : lua::LuaObject(state) {
        registerMethod("add", &Adder::add);
    }
    float add(float a, float b) { return a + b; }
};

/// The floor: the same strict reads and result, written against the Lua API.
int bareAdd(lua_State* L) {
    if (lua_type(L, 1) != LUA_TNUMBER || lua_type(L, 2) != LUA_TNUMBER)
        return luaL_error(L, "numbers expected");
    lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
    return 1;
}

void compile(lua::LuaState& state, const std::string& text) {
    io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
    state.compile(in, "bench.lua", nullptr);
}

/// Runs the global function name, which makes kCallsPerRun native calls.
void callGlobal(lua::LuaState& state, const char* name) {
    lua::LuaStackRestore restore(&state);
    state.globals().pushMember(name);
    state.call(0, 0);
}

void runLoop(benchmark::State& st, lua::LuaState& state, const char* name) {
    for (auto _ : st)
        callGlobal(state, name);
    st.SetItemsProcessed(st.iterations() * kCallsPerRun);
}

double s_ratio = 0;

const char* const kLoops = "function viaBinding()\n"
                           "  local add, s = adder.add, 0\n"
                           "  for i = 1, 1000 do s = add(s, 1) end\n"
                           "end\n"
                           "function viaBare()\n"
                           "  local add, s = bareAdd, 0\n"
                           "  for i = 1, 1000 do s = add(s, 1) end\n"
                           "end\n";

void BM_BindingCall(benchmark::State& st) {
    lua::LuaState state;
    Adder adder(&state);
    state.globals().setTable("adder", adder);
    compile(state, kLoops);
    runLoop(st, state, "viaBinding");
}
BENCHMARK(BM_BindingCall);

void BM_BareCall(benchmark::State& st) {
    lua::LuaState state;
    lua_register(state.getImpl(), "bareAdd", bareAdd);
    compile(state, kLoops);
    runLoop(st, state, "viaBare");
}
BENCHMARK(BM_BareCall);

/// Both loops in turn within each iteration, so that a busy machine slows both alike;
/// the counter "ratio" is the binding's time over the bare function's.
void BM_BindingOverBare(benchmark::State& st) {
    lua::LuaState state;
    Adder adder(&state);
    state.globals().setTable("adder", adder);
    lua_register(state.getImpl(), "bareAdd", bareAdd);
    compile(state, kLoops);
    std::chrono::steady_clock::duration binding{}, bare{};
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        callGlobal(state, "viaBinding");
        const auto t1 = std::chrono::steady_clock::now();
        callGlobal(state, "viaBare");
        const auto t2 = std::chrono::steady_clock::now();
        binding += t1 - t0;
        bare += t2 - t1;
    }
    st.counters["ratio"] = static_cast<double>(binding.count()) / static_cast<double>(bare.count());
    s_ratio = st.counters["ratio"];
}
BENCHMARK(BM_BindingOverBare)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (s_ratio > 0) {
        std::printf(
            "binding / bare call time: %.2f (the binding adds %.0f%%; target at most 50%%)\n",
            s_ratio, (s_ratio - 1.0) * 100.0);
    }
    benchmark::Shutdown();
    return 0;
}
