// The box pyramid of the LÖVE anchor (../shared/bench/love-pyramid), run by our game for
// 300 frames headless, against LÖVE 11.4 running the same scene in the same run.
//
// Ours: a game logic in a bundle builds the ground and 500 or 1000 boxes of 1 x 1 m
// through the game's natives (gravity (0, 10), density 1, friction 0.5, no damping)
// and draws them with drawGameNative, each a 20 x 20 sprite at 20 px a metre on a
// 1280 x 1024 headless screen. The game runs in the application shell as the game
// program runs it, each frame measured as 1/30 s so that it makes one 1/30 s step
// (10 velocity and 10 position iterations). The first frame draws without stepping,
// as LÖVE's untimed warm-up frame does. Per frame:
// - physics: the host's Box2D step, contact listener included (g_physicsUpdateMillis);
// - draw: from the end of the script's update to the end of the frame: the clear, the
//   script's draw, the present, which waits until the frame is rasterised (glFinish);
// - host: the rest of the frame's update (the script hooks, poses, the object tables),
//   which LÖVE's loop has no part of but its per-body getPosition calls.
// LÖVE runs main.lua with target=canvas under xvfb-run (the offscreen figure: a
// 1280 x 1024 Canvas read back by one pixel each frame), mode=image.
//
// Run:   build/default/bench/pyramid_bench
// It needs love, xvfb-run and xauth (tools/setup.sh installs them) and the anchor's
// folder: LOVE_PYRAMID_DIR, else the one configured at build time; without them it
// reports our figures only. Each of the 5 repetitions runs ours, then LÖVE, so that the
// load of a shared machine weighs on both alike; the figures are the medians, and the
// fastest repetitions' figures, which a loaded machine disturbs least, follow them. The
// counts of awake bodies and contacts at the end of each simulated second are printed
// for both, and the ratios only when they have the same shape: physics times of a
// pyramid that stands and sleeps are not comparable with those of one that collapses
// and stays awake.
#include "BenchBundle.h"
#include "HeadlessGame.h"
#include "LovePyramid.h"
#include "Program.h"
#include "PyramidScene.h"
#include "QuietLog.h"
#include "RatioReporter.h"
#include "host/GameLua.h"
#include "lang/Assert.h"
#include "lua/LuaState.h"

#include <benchmark/benchmark.h>
#include <box2d/b2_body.h>
#include <box2d/b2_world.h>
#include <lua.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 300;
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kFramesPerSecond = 30;
/// A frame measured as this many microseconds makes one 1/30 s step: a little over
/// 1/30 s, so the accumulator's remainder grows by well under a step in 300 frames.
constexpr int64_t kFrameMicros = 33334;

/// The game logic: the world built through the natives at start-up, physics switched on
/// by the first update, so the first frame only draws.
std::string gameLogic(int boxes) {
    std::string text = "function updateValues() end\n"
                       "function gameResumed() end\n"
                       "function gamePaused() end\n"
                       "function onLoadLuaFileFail(note) end\n"
                       "function applyForcesAtPhysicsStep() end\n"
                       "function removeBlocks() end\n"
                       "function clearLuaForceFunctions() end\n"
                       "function enableGameCenter() end\n"
                       "function disableGameCenter() end\n"
                       "function hideLoadingInitGameCenter() end\n"
                       "function enterCollision() end\n"
                       "function exitCollision() end\n"
                       "function projectileCollision() end\n"
                       "function blockCollision() end\n"
                       "scoreTable = {blocks = {score = 0}}\n"
                       "deadBlocks = {}\n"
                       "worldAttributes = {}\n"
                       "local boxes = {\n";
    char line[64];
    for (const bench::BoxPosition& p : bench::pyramid(boxes)) {
        std::snprintf(line, sizeof line, "  %.6f, %.6f,\n", p.x, p.y);
        text += line;
    }
    text += "}\n"
            "function createStartUpAssets()\n"
            "  setPhysicsEnabled(false)\n"
            "  setWorldGravity(0, 10)\n"
            "  setBGColor(31, 33, 41)\n"
            "  res.createSpriteSheet('images/pyramid.dat')\n"
            "  objects.world = {}\n"
            // The ground: 80 x 2 m with its top at y = 50, the box sprite stretched.
            "  createBox('floor', 'box', 32, 51, 80, 2, 0, 0.5, 0, true, false, 0)\n"
            "  setScale('floor', 80, 2)\n"
            "  for i = 1, #boxes, 2 do\n"
            "    local name = 'b' .. (i + 1) / 2\n"
            "    createBox(name, 'box', boxes[i], boxes[i + 1], 1, 1, 1, 0.5, 0, true, false, 1)\n"
            "    setAngularDamping(name, 0)\n"
            "  end\n"
            "end\n"
            "function update(dt, rawDt)\n"
            "  setPhysicsEnabled(true)\n"
            "  benchUpdated()\n"
            "end\n"
            "function draw()\n"
            "  drawGameNative(-1)\n"
            "end\n";
    return text;
}

/// The sheet's image: a 32 x 32 sheet, power-of-two sized as sheets are, with the 20 x 20
/// box picture in its top-left corner: a dark edge round a checker of two oranges, opaque.
void writeBoxImage(const fs::path& path) {
    constexpr int kSheet = 32;
    constexpr int kSide = 20;
    std::vector<uint8_t> rgba(kSheet * kSheet * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &rgba[static_cast<size_t>((y * kSheet + x) * 4)];
            const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
            const bool check = (x / 5 + y / 5) % 2 == 0;
            p[0] = edge ? 38 : check ? 230 : 204;
            p[1] = edge ? 26 : check ? 158 : 128;
            p[2] = edge ? 13 : check ? 64 : 46;
            p[3] = 255;
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = kSheet;
    png.height = kSheet;
    png.format = PNG_FORMAT_RGBA;
    LANG_ASSERT(png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr));
}

/// The bundle: the game logic for the number of boxes, the box sheet and the shipped
/// effects.
class PyramidBundle {
public:
    explicit PyramidBundle(int boxes) : m_folder("pyramid_bench") {
        const fs::path data = m_folder.bundle() / "data_iphone";
        m_folder.pack("data_iphone/scripts_common/gamelogic.lua", gameLogic(boxes));
        // The start-up tables the game reads beside it, empty.
        for (const char* table :
             {"scripts/starLimits.lua", "scripts/gamecenter/iphone/leaderboards.lua",
              "scripts/gamecenter/iphone/achievements.lua"})
            m_folder.pack(std::string("data_iphone/") + table, "-- none\n");
        fs::create_directories(data / "images");
        writeBoxImage(data / "images" / "pyramid.png");
        const fs::path json = m_folder.root() / "pyramid.json";
        std::ofstream(json) << "{\"chunks\": [{\"type\": \"sheet\", \"image\": \"pyramid.png\", "
                               "\"sprites\": [{\"name\": \"box\", \"x\": 0, \"y\": 0, \"width\": "
                               "20, \"height\": 20, \"anchor\": \"VCENTER HCENTER\"}]}]}\n";
        LANG_ASSERT(program::run({RESBUILDER_PROGRAM, "build", json.string(),
                                  (data / "images" / "pyramid.dat").string()}) == 0);
        fs::create_directories(data / "shaders");
        for (const fs::directory_entry& effect : fs::directory_iterator(SHIPPED_EFFECTS))
            fs::copy_file(effect.path(), data / "shaders" / effect.path().filename());
    }

    std::string bundle() const { return m_folder.bundle().string(); }
    std::string documents() const { return m_folder.documents().string(); }

private:
    bench::BundleFolder m_folder;
};

/// When the script's update ended, set by the native the bench gives the game logic.
bench::Clock::time_point s_updated;

int benchUpdated(lua_State*) {
    s_updated = bench::Clock::now();
    return 0;
}

/// A run's figures: mean ms per frame, and the counts at the end of each second.
struct Figures {
    double physics = 0;
    double draw = 0;
    double host = 0;
    std::vector<int> awake;
    std::vector<int> contacts;
};

int awakeBodies(const b2World& world) {
    int awake = 0;
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext())
        awake += b->GetType() == b2_dynamicBody && b->IsAwake();
    return awake;
}

Figures runOurs(const PyramidBundle& bundle) {
    bench::HeadlessGame game({bundle.bundle(), bundle.documents(), kWidth, kHeight, kFrameMicros,
                              kFrames + 1, std::nullopt});
    GameLua& host = game.host();
    lua_State* L = host.getLuaState()->getImpl();
    lua::LuaState::pushTable(L, &host);
    lua_pushcfunction(L, benchUpdated);
    lua_setfield(L, -2, "benchUpdated");
    lua_pop(L, 1);

    Figures f;
    LANG_ASSERT(game.refresh()); // the warm-up frame, drawn without a step
    const b2World& world = *host.world();
    double physics = 0, draw = 0, frameTotal = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const bench::Clock::time_point start = bench::Clock::now();
        LANG_ASSERT(game.refresh());
        const bench::Clock::time_point end = bench::Clock::now();
        physics += static_cast<double>(host.getNumber("g_physicsUpdateMillis"));
        draw += bench::millis(end - s_updated);
        frameTotal += bench::millis(end - start);
        if (frame % kFramesPerSecond == 0) {
            f.awake.push_back(awakeBodies(world));
            f.contacts.push_back(world.GetContactCount());
        }
    }
    f.physics = physics / kFrames;
    f.draw = draw / kFrames;
    f.host = (frameTotal - physics - draw) / kFrames;
    return f;
}

/// The figures of every repetition, by engine and number of boxes.
std::map<std::pair<std::string, int>, std::vector<Figures>>& allFigures() {
    static std::map<std::pair<std::string, int>, std::vector<Figures>> figures;
    return figures;
}

/// Each repetition runs our game and then LÖVE, one after the other, so that the load
/// of a shared machine weighs on both alike.
void BM_Pyramid(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    const PyramidBundle bundle(boxes);
    const bool love = bench::loveAvailable();
    if (!love)
        std::fprintf(stderr, "pyramid_bench: LÖVE, xvfb-run or the anchor's folder is missing: "
                             "our figures only\n");
    for (auto _ : state) {
        Figures ours;
        {
            const bench::QuietLog quiet;
            ours = runOurs(bundle);
        }
        state.counters["physics_ms"] = ours.physics;
        state.counters["draw_ms"] = ours.draw;
        state.counters["host_ms"] = ours.host;
        allFigures()[{"ours", boxes}].push_back(ours);
        bench::LoveFigures peer;
        if (love && bench::runLove(boxes, kFrames, kWidth, kHeight, peer)) {
            state.counters["love_physics_ms"] = peer.physics;
            state.counters["love_draw_ms"] = peer.draw;
            allFigures()[{"love", boxes}].push_back(
                {peer.physics, peer.draw, 0, peer.awake, peer.contacts});
        }
    }
}

BENCHMARK(BM_Pyramid)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false)
    ->Unit(benchmark::kMillisecond);

std::string joined(const std::vector<int>& values) {
    std::string text;
    for (int v : values)
        text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

/// The same shape: in every second the awake counts are within a tenth of the boxes and
/// the contacts within half of each other.
bool sameShape(const Figures& a, const Figures& b, int boxes) {
    if (a.awake.size() != b.awake.size() || a.contacts.size() != b.contacts.size())
        return false;
    for (size_t i = 0; i < a.awake.size(); ++i) {
        if (std::abs(a.awake[i] - b.awake[i]) * 10 > boxes)
            return false;
        const double low = std::min(a.contacts[i], b.contacts[i]);
        const double high = std::max(a.contacts[i], b.contacts[i]);
        if (high > low * 1.5)
            return false;
    }
    return true;
}

/// The fastest repetition's figure, which a loaded machine disturbs least.
double fastest(const std::vector<Figures>& runs, double Figures::*figure) {
    double best = runs.front().*figure;
    for (const Figures& f : runs)
        best = std::min(best, f.*figure);
    return best;
}

Figures medians(const std::vector<Figures>& runs) {
    Figures m = runs.front();
    std::vector<double> physics, draw, host;
    for (const Figures& f : runs) {
        physics.push_back(f.physics);
        draw.push_back(f.draw);
        host.push_back(f.host);
    }
    m.physics = bench::median(physics);
    m.draw = bench::median(draw);
    m.host = bench::median(host);
    return m;
}

void printRatios(const bench::RatioReporter&) {
    for (int boxes : {500, 1000}) {
        const auto ours = allFigures().find({"ours", boxes});
        const auto love = allFigures().find({"love", boxes});
        if (ours == allFigures().end())
            continue;
        const Figures o = medians(ours->second);
        std::printf("\nN=%d, ms per frame (median of %zu runs): ours physics %.3f, draw %.3f, "
                    "host %.3f\n",
                    boxes, ours->second.size(), o.physics, o.draw, o.host);
        std::printf("  ours awake per second    %s\n", joined(o.awake).c_str());
        std::printf("  ours contacts per second %s\n", joined(o.contacts).c_str());
        if (love == allFigures().end())
            continue;
        const Figures l = medians(love->second);
        std::printf("  LÖVE physics %.3f, draw %.3f (target=canvas, mode=image)\n", l.physics,
                    l.draw);
        std::printf("  LÖVE awake per second    %s\n", joined(l.awake).c_str());
        std::printf("  LÖVE contacts per second %s\n", joined(l.contacts).c_str());
        if (!sameShape(o, l, boxes)) {
            std::printf("  the awake and contact counts differ in shape: no ratios\n");
            continue;
        }
        std::printf("  ratio physics ours / LÖVE = %.2f\n", o.physics / l.physics);
        std::printf("  ratio draw ours / LÖVE = %.2f\n", o.draw / l.draw);
        std::printf("  ratio frame (physics + draw + host) ours / LÖVE (physics + draw) = %.2f\n",
                    (o.physics + o.draw + o.host) / (l.physics + l.draw));
        const double oursDraw = fastest(ours->second, &Figures::draw);
        const double loveDraw = fastest(love->second, &Figures::draw);
        const double oursPhysics = fastest(ours->second, &Figures::physics);
        const double lovePhysics = fastest(love->second, &Figures::physics);
        std::printf("  fastest repetitions: ours physics %.3f, draw %.3f; LÖVE physics %.3f, draw "
                    "%.3f; ratio physics = %.2f, draw = %.2f\n",
                    oursPhysics, oursDraw, lovePhysics, loveDraw, oursPhysics / lovePhysics,
                    oursDraw / loveDraw);
    }
}

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, printRatios);
}
