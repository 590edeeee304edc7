// A frame of 10,000 sprites from one sheet drawn through the images and the 2D batcher
// of the OpenGL ES 2.0 back end, against a minimal GLES2 program that draws the same
// quads from one prebuilt vertex array in one draw call. Both run headless on Mesa, each
// in a GL context of its own, and each frame ends when GL has finished it.
#include "SpriteFloor.h"
#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/SurfaceFormat.h"
#include "gr/gl/GL_State.h"
#include "gr/gl/GL_createContext.h"
#include "io/detail/Roots.h"
#include "lang/Ptr.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using namespace bench;

/// The engine's path: the sheet is a gr::Image, each sprite a texture-coordinate draw,
/// the frame one flush.
class BatcherFrame {
public:
    explicit BatcherFrame(int size) : m_sprites(makeFrame(size)), m_size(float(size)) {
        m_screen.makeCurrent();
        gr::gles2::GL_State::reset();
        m_context = gr::gles2::GL_createContext(kWidth, kHeight, gr::Context::ORIENTATION_PORTRAIT,
                                                nullptr);
        // The effect files are read from the bundle: the source tree here.
        io::detail::setBundlePath(SOURCE_DIR);
        m_context->setShaderPath("data/shaders");
        m_sheet = m_context->createImage(kSheet, kSheet, 0, gr::SurfaceFormat::SURFACE_A8B8G8R8,
                                         gr::Context::USAGE_STATIC);
        const std::vector<uint32_t> pixels = sheetPixels();
        m_sheet->blt(0, 0, pixels.data(), kSheet * 4, 0, kSheet, kSheet, m_sheet->format());
        m_finish = entry<void(GL_APIENTRY*)()>("glFinish");
    }
    ~BatcherFrame() {
        m_screen.makeCurrent();
        m_sheet.reset();
        m_context.reset();
    }

    void draw() {
        m_screen.makeCurrent();
        m_context->clear(0xFF000000, true, false, false);
        for (const Sprite& s : m_sprites) {
            const math::float2 uv[4] = {{s.u0, s.v0}, {s.u1, s.v0}, {s.u0, s.v1}, {s.u1, s.v1}};
            m_sheet->draw(m_context.ptr(), s.x, s.y, m_size, m_size, uv);
        }
        m_context->flush();
        m_finish();
        m_context->statistics().reset();
    }

private:
    Screen m_screen;
    std::vector<Sprite> m_sprites;
    float m_size;
    lang::Ptr<gr::Context> m_context;
    lang::Ptr<gr::Image> m_sheet;
    void(GL_APIENTRY* m_finish)() = nullptr;
};

std::map<int, double> s_ratios;

void BM_BatcherFrame(benchmark::State& st) {
    BatcherFrame frame(int(st.range(0)));
    for (auto _ : st)
        frame.draw();
    st.SetItemsProcessed(st.iterations() * kSprites);
}
BENCHMARK(BM_BatcherFrame)->Arg(16)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_MinimalFrame(benchmark::State& st) {
    MinimalFrame frame(int(st.range(0)));
    for (auto _ : st)
        frame.draw();
    st.SetItemsProcessed(st.iterations() * kSprites);
}
BENCHMARK(BM_MinimalFrame)->Arg(16)->Arg(4)->Unit(benchmark::kMillisecond);

/// Both frames in turn within each iteration, so that a busy machine slows both alike;
/// the counter "ratio" is the batcher's frame time over the minimal program's.
void BM_BatcherOverMinimal(benchmark::State& st) {
    BatcherFrame batcher(int(st.range(0)));
    MinimalFrame minimal(int(st.range(0)));
    std::chrono::steady_clock::duration ours{}, floor{};
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        batcher.draw();
        const auto t1 = std::chrono::steady_clock::now();
        minimal.draw();
        const auto t2 = std::chrono::steady_clock::now();
        ours += t1 - t0;
        floor += t2 - t1;
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["batcher_ms"] = std::chrono::duration<double, std::milli>(ours).count() / n;
    st.counters["minimal_ms"] = std::chrono::duration<double, std::milli>(floor).count() / n;
    st.counters["ratio"] = static_cast<double>(ours.count()) / static_cast<double>(floor.count());
    s_ratios[int(st.range(0))] = st.counters["ratio"];
}
BENCHMARK(BM_BatcherOverMinimal)->Arg(16)->Arg(4)->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [size, ratio] : s_ratios)
        std::printf("%d sprites of %dx%d pixels: batcher / minimal frame time %.2f (target at "
                    "most 1.5)\n",
                    kSprites, size, size, ratio);
    benchmark::Shutdown();
    return 0;
}
