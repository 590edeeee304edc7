// A 500-box pyramid level loaded from the bundle into the world (loadLevel, then the
// level's build script creating every body through the natives), against the floor of
// reading the same table with the bundle loader and creating the same bodies directly
// in a Box2D world, in the same run: each alone, then runs of both taken in turn.
#include "BenchBundle.h"
#include "PyramidScene.h"
#include "QuietLog.h"
#include "RatioReporter.h"
#include "data/ScriptFileLoader.h"
#include "framework/App.h"
#include "game/Resources.h"
#include "host/GameLua.h"
#include "io/ByteArrayInputStream.h"
#include "io/detail/Roots.h"
#include "lang/Assert.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "tests/support/RecordingContext.h"
#include "tests/support/RecordingOSInterface.h"

#include <benchmark/benchmark.h>
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kBoxes = 500;

std::string levelText() {
    std::string text = "filename = \"pyramid.lua\"\nworld = {\n";
    char line[160];
    const std::vector<bench::BoxPosition> boxes = bench::pyramid(kBoxes);
    for (size_t i = 0; i < boxes.size(); ++i) {
        std::snprintf(line, sizeof(line),
                      "  box%zu = { name = \"box%zu\", definition = \"box\", x = %.4f, y = %.4f, "
                      "angle = 0 },\n",
                      i, i, boxes[i].x, boxes[i].y);
        text += line;
    }
    return text + "}\n";
}

/// The level's script side: the ground first, then a 1 x 1 m box per entry.
const char* const kBuildScript =
    "function enterCollision() end\n"
    "function exitCollision() end\n"
    "function projectileCollision() end\n"
    "function blockCollision() end\n"
    "deadBlocks = {}\n"
    "worldAttributes = {}\n"
    "objects.world = {}\n"
    "function build(level)\n"
    "  createBox('ground', '', 32, 51, 80, 2, 0, 0.5, 0, true, false, 0)\n"
    "  for name, o in _G.pairs(level.world) do\n"
    "    createBox(name, '', o.x, o.y, 1, 1, 1, 0.5, 0, true, false, 0)\n"
    "  end\n"
    "end\n";

class PlainApp : public framework::App {
public:
    explicit PlainApp(framework::OSInterface* os) : App(os) {}
    void update(float, gr::Context*, int) override {}
};

/// The bundle and app-data folders with the level packed as the game ships its files.
class Fixture {
public:
    Fixture() : m_folder("level_bench") {
        io::detail::setBundlePath(m_folder.bundle().string());
        io::detail::setAppdataPath(m_folder.documents().string());
    }
    ~Fixture() {
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }

    /// Packs the level under the bundle path the host reads it from.
    void pack(const std::string& bundlePath) { m_folder.pack(bundlePath, levelText()); }

private:
    bench::BundleFolder m_folder;
};

/// The host over a recording context, as the headless runner has it.
struct Host {
    lang::Ptr<lua::LuaState> lua = new lua::LuaState;
    lang::Ptr<testsupport::RecordingContext> context = new testsupport::RecordingContext(1024, 768);
    testsupport::RecordingOSInterface os;
    PlainApp app{&os};
    game::Resources resources{context.ptr()};
    lang::Ptr<GameLua> host = new GameLua(&app, &resources, lua.ptr(), context.ptr());

    Host() { run(kBuildScript); }
    void run(const std::string& text) {
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        lua->compile(in, "bench", host.ptr());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

/// The host with the level packed: each load clears the previous level, reads the level
/// and runs its build script.
class HostLoad {
public:
    HostLoad() { fixture().pack(levelPath()); }

    std::string levelPath() const { return m_host.app.path("levels/pyramid.lua"); }

    void load() {
        m_host.run("loadLevel('levels/pyramid')\nbuild(loadedObjects)");
        LANG_ASSERT(m_host.host->renderObjects().size() == kBoxes + 1);
    }
    /// A frame passes between two loads in the game; without one, Box2D would remove each
    /// body of the next load's clearing from a move buffer still holding all 500, a cost
    /// no played level has. It is not part of the load.
    void step() { m_host.host->world()->Step(0.f, 1, 1); }

private:
    Host m_host;
};

/// The floor: the bundle loader reads the same table, then the same bodies are made in a
/// new Box2D world.
class FloorLoad {
public:
    /// Reads the level packed at the path.
    explicit FloorLoad(std::string path)
        : m_path(std::move(path)), m_target(&m_lua), m_blockTable(&m_lua),
          m_blockEditorTable(&m_lua), m_loader(m_target, m_blockTable, m_blockEditorTable,
                                               [](const std::string& name) { return name; }) {}

    void load() {
        m_loader.loadLuaFile(m_path, "loaded", false, false);
        LANG_ASSERT(m_target.isTable("loaded"));
        b2World world(b2Vec2(0.f, 10.f));
        b2BodyDef groundDef;
        groundDef.position.Set(32.f, 51.f);
        b2PolygonShape groundShape;
        groundShape.SetAsBox(40.f, 1.f);
        b2FixtureDef groundFixture;
        groundFixture.shape = &groundShape;
        groundFixture.friction = 0.5f;
        world.CreateBody(&groundDef)->CreateFixture(&groundFixture);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        b2FixtureDef fixtureDef;
        fixtureDef.shape = &box;
        fixtureDef.density = 1.f;
        fixtureDef.friction = 0.5f;
        for (const bench::BoxPosition& p : m_boxes) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(static_cast<float>(p.x), static_cast<float>(p.y));
            world.CreateBody(&def)->CreateFixture(&fixtureDef);
        }
        benchmark::DoNotOptimize(world.GetBodyCount());
        m_target.remove("loaded");
    }

private:
    std::string m_path;
    const std::vector<bench::BoxPosition> m_boxes = bench::pyramid(kBoxes);
    lua::LuaState m_lua;
    lua::LuaObject m_target;
    lua::LuaTable m_blockTable;
    lua::LuaTable m_blockEditorTable;
    ScriptFileLoader m_loader;
};

void BM_LoadLevelThroughTheHost(benchmark::State& state) {
    HostLoad host;
    // The host's log lines of each load go nowhere while the benchmarks run.
    const bench::QuietLog quiet;
    for (auto _ : state) {
        host.load();
        state.PauseTiming();
        host.step();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevelThroughTheHost)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BundleLoaderAndBox2DFloor(benchmark::State& state) {
    // The same level, packed by the host's own load.
    const HostLoad host;
    FloorLoad floor(host.levelPath());
    for (auto _ : state)
        floor.load();
}
BENCHMARK(BM_BundleLoaderAndBox2DFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

double s_inTurnRatio = 0;

double median(std::vector<double>& times) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

/// The two loads in turn, a run of each per iteration, so that a slower spell of a busy
/// machine slows both alike while each run still finds its own data in the caches after
/// its first load; the ratio is that of their median load times.
void BM_LoadLevelOverFloorInTurn(benchmark::State& state) {
    constexpr int kRun = 8;
    HostLoad host;
    FloorLoad floor(host.levelPath());
    const bench::QuietLog quiet;
    std::vector<double> ours;
    std::vector<double> floors;
    const auto timed = [](std::vector<double>& times, auto&& load) {
        const auto t0 = std::chrono::steady_clock::now();
        load();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    };
    for (auto _ : state) {
        for (int i = 0; i < kRun; ++i) {
            timed(ours, [&] { host.load(); });
            host.step();
        }
        for (int i = 0; i < kRun; ++i)
            timed(floors, [&] { floor.load(); });
    }
    if (ours.empty())
        return;
    const double oursMedian = median(ours);
    const double floorMedian = median(floors);
    state.counters["ours_ms"] = oursMedian;
    state.counters["floor_ms"] = floorMedian;
    state.counters["ratio"] = oursMedian / floorMedian;
    s_inTurnRatio = oursMedian / floorMedian;
}
BENCHMARK(BM_LoadLevelOverFloorInTurn)->MinTime(3.0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, [](const bench::RatioReporter& r) {
        const double ours = r.timeOf("BM_LoadLevelThroughTheHost");
        const double floor = r.timeOf("BM_BundleLoaderAndBox2DFloor");
        if (ours > 0 && floor > 0)
            std::printf("ratio loadLevel + build / (bundle loader + Box2D) = %.2f\n", ours / floor);
        const double oursFastest = r.fastestOf("BM_LoadLevelThroughTheHost");
        const double floorFastest = r.fastestOf("BM_BundleLoaderAndBox2DFloor");
        if (oursFastest > 0 && floorFastest > 0)
            std::printf("ratio of the fastest repetitions = %.2f\n", oursFastest / floorFastest);
        if (s_inTurnRatio > 0)
            std::printf("ratio of the median loads, taken in turn = %.2f (target at most 1.5)\n",
                        s_inTurnRatio);
    });
}
