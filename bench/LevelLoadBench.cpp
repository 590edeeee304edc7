// A 500-box pyramid level loaded from the bundle into the world (loadLevel, then the
// level's build script creating every body through the natives), against the floor of
// reading the same table with the bundle loader and creating the same bodies directly
// in a Box2D world, in the same run.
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

#include <cstdio>
#include <string>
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

void BM_LoadLevelThroughTheHost(benchmark::State& state) {
    Host h;
    fixture().pack(h.app.path("levels/pyramid.lua"));
    // The host's log lines of each load go nowhere while the benchmarks run.
    const bench::QuietLog quiet;
    for (auto _ : state) {
        h.run("loadLevel('levels/pyramid')\nbuild(loadedObjects)");
        LANG_ASSERT(h.host->renderObjects().size() == kBoxes + 1);
        // A frame passes between two loads in the game; without one, Box2D would
        // remove each body of the next load's clearing from a move buffer still
        // holding all 500, a cost no played level has.
        state.PauseTiming();
        h.host->world()->Step(0.f, 1, 1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLevelThroughTheHost)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BundleLoaderAndBox2DFloor(benchmark::State& state) {
    Host h;
    const std::string path = h.app.path("levels/pyramid.lua");
    fixture().pack(path);
    const std::vector<bench::BoxPosition> boxes = bench::pyramid(kBoxes);
    lua::LuaState lua;
    lua::LuaObject target(&lua);
    lua::LuaTable blockTable(&lua);
    lua::LuaTable blockEditorTable(&lua);
    ScriptFileLoader loader(target, blockTable, blockEditorTable,
                            [](const std::string& name) { return name; });
    for (auto _ : state) {
        loader.loadLuaFile(path, "loaded", false, false);
        LANG_ASSERT(target.isTable("loaded"));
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
        for (const bench::BoxPosition& p : boxes) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(static_cast<float>(p.x), static_cast<float>(p.y));
            world.CreateBody(&def)->CreateFixture(&fixtureDef);
        }
        benchmark::DoNotOptimize(world.GetBodyCount());
        target.remove("loaded");
    }
}
BENCHMARK(BM_BundleLoaderAndBox2DFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    });
}
