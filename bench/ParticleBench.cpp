// 10,000 live particles updated and drawn each frame through the particle library and the
// OpenGL ES 2.0 batcher, with sprites of a sheet loaded through the resources, against
// the sprite-drawing floor: a minimal GLES2 program drawing as many 16 x 16 quads of the
// same sheet from one prebuilt vertex array in one draw call. Both run headless on Mesa
// in a context of their own, each frame ends when GL has finished it, and the ratio is
// measured with the two frames taken in turn so that a busy machine slows both alike.
//
// Run it from the build folder (it is built with the project, never run by CTest):
//     build/default/bench/particle_bench
// Google Benchmark's options apply, e.g. --benchmark_filter=Over --benchmark_min_time=5.
// The last line gives the ratio, particles over floor, against its target of 2.
#include "BenchBundle.h"
#include "Program.h"
#include "QuietLog.h"
#include "RatioReporter.h"
#include "SpriteFloor.h"
#include "framework/App.h"
#include "game/Resources.h"
#include "gr/Context.h"
#include "gr/gl/GL_State.h"
#include "gr/gl/GL_createContext.h"
#include "host/GameLua.h"
#include "io/ByteArrayInputStream.h"
#include "io/detail/Roots.h"
#include "lang/Assert.h"
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "scene/Particles.h"
#include "tests/support/RecordingOSInterface.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// A frame of the game at 60 frames a second.
constexpr float kFrameTime = 1.f / 60.f;

/// The sprites' sizes: the floor's two frames.
constexpr int kSizes[] = {16, 4};
/// Sprites of each size, one in each 64 x 64 block of the sheet, so that the particles
/// sample the sheet as widely as the floor's quads do.
constexpr int kSpritesPerSize = 16;

std::string spriteName(int size, int i) {
    return "s" + std::to_string(size) + "_" + std::to_string(i + 1);
}

/// The script's particle system of the sprites of a size: a life far longer than any run,
/// slow motion in every direction, spin, and no budget, so that one burst keeps kSprites
/// particles alive and on screen for the whole run.
std::string particleTable(int size) {
    std::string sprites;
    for (int i = 0; i < kSpritesPerSize; ++i)
        sprites += (i ? ", '" : "'") + spriteName(size, i) + "'";
    return "particleTable = { particles = {\n"
           "  bench = { sprites = {" +
           sprites +
           "}, lifeTime = 1000000, ignoreLimits = true,\n"
           "            minVel = 0.1, maxVel = 1, minAngleEmitter = 0, maxAngleEmitter = 360,\n"
           "            minAngle = 0, maxAngle = 360, minAngleVel = -2, maxAngleVel = 2,\n"
           "            minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1 "
           "},\n"
           "} }\n";
}

/// Writes the floor's sheet as a PNG into the folder, and its chunk file, made by the
/// resource builder, with the sprites of each size pivoted at their centres.
void writeSheet(const fs::path& folder) {
    const std::vector<uint32_t> pixels = bench::sheetPixels();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = bench::kSheet;
    png.height = bench::kSheet;
    png.format = PNG_FORMAT_RGBA;
    LANG_ASSERT(png_image_write_to_file(&png, (folder / "sheet.png").c_str(), 0, pixels.data(), 0,
                                        nullptr));
    std::string json = "{\"chunks\": [{\"type\": \"sheet\", \"image\": \"sheet.png\", "
                       "\"sprites\": [\n";
    const char* separator = "";
    for (const int size : kSizes)
        for (int i = 0; i < kSpritesPerSize; ++i) {
            const std::string side = std::to_string(size);
            const std::string pivot = std::to_string(size / 2);
            json += separator + std::string("{\"name\": \"") + spriteName(size, i) +
                    "\", \"x\": " + std::to_string(i % 4 * 64 + i / 4 * 16 + 16 - size) +
                    ", \"y\": " + std::to_string(i / 4 * 64 + i % 4 * 16 + 16 - size) +
                    ", \"width\": " + side + ", \"height\": " + side + ", \"pivotX\": " + pivot +
                    ", \"pivotY\": " + pivot + "}";
            separator = ",\n";
        }
    json += "]}]}\n";
    std::ofstream(folder / "sheet.json") << json;
    LANG_ASSERT(program::run({RESBUILDER_PROGRAM, "build", (folder / "sheet.json").string(),
                              (folder / "sheet.dat").string()}) == 0);
}

class PlainApp : public framework::App {
public:
    explicit PlainApp(framework::OSInterface* os) : App(os) {}
    void update(float, gr::Context*, int) override {}
};

/// The engine's path: the script host with its particle library over the OpenGL ES 2.0
/// back end; a frame is the library's update and its drawing in the world, one flush.
class ParticleFrame {
public:
    explicit ParticleFrame(int size) {
        m_screen.makeCurrent();
        // What the host saves goes to the frame's temporary folder, removed with it.
        io::detail::setAppdataPath(m_folder.documents().string());
        writeSheet(m_folder.bundle());
        gr::gles2::GL_State::reset();
        m_context = gr::gles2::GL_createContext(bench::kWidth, bench::kHeight,
                                                gr::Context::ORIENTATION_PORTRAIT, nullptr);
        m_context->setShaderPath("data/shaders");
        {
            // The log lines of loading and emitting go nowhere.
            const bench::QuietLog quiet;
            m_resources = new game::Resources(m_context.ptr());
            m_host = new GameLua(&m_app, m_resources.ptr(), m_lua.ptr(), m_context.ptr());
            io::detail::setBundlePath(m_folder.bundle().string());
            LANG_ASSERT(m_resources->createSpriteSheet("sheet.dat", false));
            // The effect files are read from the bundle: the source tree here.
            io::detail::setBundlePath(SOURCE_DIR);
            run(particleTable(size));
            run("particles.addParticles('bench', " + std::to_string(bench::kSprites) +
                ", 240, 160, 448, 288, 0)");
        }
        m_finish = bench::entry<void(GL_APIENTRY*)()>("glFinish");
    }
    ~ParticleFrame() {
        m_screen.makeCurrent();
        m_host = nullptr;
        m_resources = nullptr;
        m_context.reset();
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }
    ParticleFrame(const ParticleFrame&) = delete;
    ParticleFrame& operator=(const ParticleFrame&) = delete;

    /// One frame; false when it did not draw every particle, on screen, in one batch.
    bool draw() {
        m_screen.makeCurrent();
        Particles& particles = m_host->particles();
        particles.update(kFrameTime, true, m_context.ptr());
        m_context->clear(0xFF000000, true, false, false);
        particles.draw(m_context.ptr(), true, false);
        m_context->flush();
        m_finish();
        gr::Context::Statistics& drawn = m_context->statistics();
        const bool whole = particles.particles().size() == size_t(bench::kSprites) &&
                           drawn.spriteQuads == bench::kSprites && drawn.spriteBatches == 1;
        drawn.reset();
        return whole;
    }

private:
    bench::Screen m_screen;
    bench::BundleFolder m_folder{"particle_bench"};
    lang::Ptr<gr::Context> m_context;
    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
    testsupport::RecordingOSInterface m_os;
    PlainApp m_app{&m_os};
    lang::Ptr<game::Resources> m_resources;
    lang::Ptr<GameLua> m_host;
    void(GL_APIENTRY* m_finish)() = nullptr;

    void run(const std::string& text) {
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        m_lua->compile(in, "bench", m_host.ptr());
    }
};

const char* const kNotWhole = "a frame lost particles, drew some off screen or took more than "
                              "one batch";

void BM_ParticleFrame(benchmark::State& st) {
    ParticleFrame frame(int(st.range(0)));
    for (auto _ : st)
        if (!frame.draw()) {
            st.SkipWithError(kNotWhole);
            break;
        }
    st.SetItemsProcessed(st.iterations() * bench::kSprites);
}
BENCHMARK(BM_ParticleFrame)->Arg(16)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MinimalFrame(benchmark::State& st) {
    bench::MinimalFrame frame(int(st.range(0)));
    for (auto _ : st)
        frame.draw();
    st.SetItemsProcessed(st.iterations() * bench::kSprites);
}
BENCHMARK(BM_MinimalFrame)->Arg(16)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

std::map<int, double> s_ratios;

/// Both frames in turn within each iteration; the counter "ratio" is the particle
/// frame's time over the floor's.
void BM_ParticlesOverMinimal(benchmark::State& st) {
    ParticleFrame particles(int(st.range(0)));
    bench::MinimalFrame minimal(int(st.range(0)));
    std::chrono::steady_clock::duration ours{}, floor{};
    bool particlesFirst = true;
    for (auto _ : st) {
        bool whole = true;
        // Each frame in turn goes first, so that neither always finds GL idle.
        const auto timeParticles = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            whole = particles.draw();
            ours += std::chrono::steady_clock::now() - t0;
        };
        const auto timeMinimal = [&] {
            const auto t0 = std::chrono::steady_clock::now();
            minimal.draw();
            floor += std::chrono::steady_clock::now() - t0;
        };
        if (particlesFirst) {
            timeParticles();
            timeMinimal();
        } else {
            timeMinimal();
            timeParticles();
        }
        particlesFirst = !particlesFirst;
        if (!whole) {
            st.SkipWithError(kNotWhole);
            return;
        }
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["particles_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
    st.counters["minimal_ms"] = std::chrono::duration<double, std::milli>(floor).count() / n;
    st.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(floor.count());
    s_ratios[int(st.range(0))] = st.counters["ratio"];
}
BENCHMARK(BM_ParticlesOverMinimal)
    ->Arg(16)
    ->Arg(4)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The ratios are those of the frames taken in turn; the frames run alone show each
    // path's own time.
    return bench::runWithRatios(argc, argv, [](const bench::RatioReporter&) {
        for (const auto& [size, ratio] : s_ratios)
            std::printf("%d particles of %dx%d pixels, taken in turn: particle frame / minimal "
                        "frame = %.2f (target at most 2)\n",
                        bench::kSprites, size, size, ratio);
    });
}
