// A frame of 10,000 sprites from one sheet drawn through the images and the 2D batcher
// of the OpenGL ES 2.0 back end, against a minimal GLES2 program that draws the same
// quads from one prebuilt vertex array in one draw call. Both run headless on Mesa, each
// in a GL context of its own, and each frame ends when GL has finished it.
#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/SurfaceFormat.h"
#include "gr/gl/GL_State.h"
#include "gr/gl/GL_createContext.h"
#include "io/detail/Roots.h"
#include "lang/Ptr.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/EAGL/HeadlessDrawable.h"
#include "platform/EAGL/ViewFramebuffer.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kSprites = 10000;
constexpr int kSheet = 256;

/// One sprite of the frame: its screen rectangle and its cell of the sheet.
struct Sprite {
    float x, y;
    float u0, v0, u1, v1;
};

/// The same frame for both paths: sprites of size x size pixels at fixed pseudo-random
/// places, all on screen, each showing one cell of the sheet.
std::vector<Sprite> makeFrame(int size) {
    std::vector<Sprite> sprites(kSprites);
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int cells = kSheet / size;
    for (Sprite& s : sprites) {
        s.x = static_cast<float>(next() % uint32_t(kWidth - size));
        s.y = static_cast<float>(next() % uint32_t(kHeight - size));
        const int cell = static_cast<int>(next() % uint32_t(cells * cells));
        const float step = static_cast<float>(size) / kSheet;
        s.u0 = static_cast<float>(cell % cells) * step;
        s.v0 = static_cast<float>(cell / cells) * step;
        s.u1 = s.u0 + step;
        s.v1 = s.v0 + step;
    }
    return sprites;
}

/// The sheet's texels, 0xAABBGGRR in memory order R, G, B, A, premultiplied: opaque
/// cells with a transparent border.
std::vector<uint32_t> sheetPixels() {
    std::vector<uint32_t> pixels(size_t(kSheet) * kSheet);
    for (int y = 0; y < kSheet; ++y) {
        for (int x = 0; x < kSheet; ++x) {
            const bool border = x % 16 == 0 || y % 16 == 0;
            const uint32_t r = uint32_t(x), g = uint32_t(y), b = uint32_t(x ^ y) & 0xFF;
            pixels[size_t(y) * kSheet + size_t(x)] =
                border ? 0u : (0xFFu << 24 | b << 16 | g << 8 | r);
        }
    }
    return pixels;
}

/// A current headless GLES2 context with the screen's framebuffer bound.
class Screen {
public:
    Screen()
        : m_context(eagl::EAGLContext::create(eagl::RENDERING_API_OPENGLES2)),
          m_drawable(kWidth, kHeight) {
        if (!m_context) {
            std::fprintf(stderr, "no OpenGL ES 2.0 context\n");
            std::exit(1);
        }
        makeCurrent();
        m_view = std::make_unique<eagl::ViewFramebuffer>(m_context.ptr(), &m_drawable, true);
        if (!m_view->create())
            std::exit(1);
    }
    ~Screen() {
        makeCurrent();
        m_view.reset();
        eagl::EAGLContext::setCurrentContext(nullptr);
    }
    void makeCurrent() { eagl::EAGLContext::setCurrentContext(m_context.ptr()); }

private:
    lang::Ptr<eagl::EAGLContext> m_context;
    eagl::HeadlessDrawable m_drawable;
    std::unique_ptr<eagl::ViewFramebuffer> m_view;
};

template <class Fn>
Fn entry(const char* name) {
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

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

/// The floor: one program, one texture, one client-memory vertex array of the same
/// quads in device coordinates, one glDrawArrays per frame.
class MinimalFrame {
public:
    explicit MinimalFrame(int size) {
        m_screen.makeCurrent();
        load();
        for (const Sprite& s : makeFrame(size)) {
            const float x0 = s.x * 2.f / kWidth - 1.f;
            const float x1 = (s.x + float(size)) * 2.f / kWidth - 1.f;
            const float y0 = 1.f - s.y * 2.f / kHeight;
            const float y1 = 1.f - (s.y + float(size)) * 2.f / kHeight;
            const float corners[4][5] = {{x0, y0, 0.001f, s.u0, s.v0},
                                         {x1, y0, 0.001f, s.u1, s.v0},
                                         {x0, y1, 0.001f, s.u0, s.v1},
                                         {x1, y1, 0.001f, s.u1, s.v1}};
            for (int corner : {0, 1, 2, 2, 1, 3})
                m_vertices.insert(m_vertices.end(), corners[corner], corners[corner] + 5);
        }

        const GLuint vs = compile(GL_VERTEX_SHADER, "attribute vec4 position;\n"
                                                    "attribute vec2 texcoord;\n"
                                                    "varying vec2 v;\n"
                                                    "void main() {\n"
                                                    "  gl_Position = position;\n"
                                                    "  v = texcoord;\n"
                                                    "}\n");
        const GLuint fs =
            compile(GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                        "uniform sampler2D sheet;\n"
                                        "varying vec2 v;\n"
                                        "void main() { gl_FragColor = texture2D(sheet, v); }\n");
        m_program = f.CreateProgram();
        f.AttachShader(m_program, vs);
        f.AttachShader(m_program, fs);
        f.LinkProgram(m_program);
        f.UseProgram(m_program);
        f.Uniform1i(f.GetUniformLocation(m_program, "sheet"), 0);
        const GLuint position = GLuint(f.GetAttribLocation(m_program, "position"));
        const GLuint texcoord = GLuint(f.GetAttribLocation(m_program, "texcoord"));
        f.EnableVertexAttribArray(position);
        f.EnableVertexAttribArray(texcoord);
        f.VertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, 20, m_vertices.data());
        f.VertexAttribPointer(texcoord, 2, GL_FLOAT, GL_FALSE, 20, m_vertices.data() + 3);

        const std::vector<uint32_t> pixels = sheetPixels();
        f.GenTextures(1, &m_texture);
        f.BindTexture(GL_TEXTURE_2D, m_texture);
        f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSheet, kSheet, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels.data());
        f.Disable(GL_DEPTH_TEST);
        f.Disable(GL_CULL_FACE);
        f.Enable(GL_BLEND);
        f.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        f.Viewport(0, 0, kWidth, kHeight);
        f.ClearColor(0.f, 0.f, 0.f, 1.f);
    }

    void draw() {
        m_screen.makeCurrent();
        f.Clear(GL_COLOR_BUFFER_BIT);
        f.DrawArrays(GL_TRIANGLES, 0, GLsizei(m_vertices.size() / 5));
        f.Finish();
    }

private:
    struct Functions {
        void(GL_APIENTRY* AttachShader)(GLuint, GLuint);
        void(GL_APIENTRY* BindTexture)(GLenum, GLuint);
        void(GL_APIENTRY* BlendFunc)(GLenum, GLenum);
        void(GL_APIENTRY* Clear)(GLbitfield);
        void(GL_APIENTRY* ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
        void(GL_APIENTRY* CompileShader)(GLuint);
        GLuint(GL_APIENTRY* CreateProgram)();
        GLuint(GL_APIENTRY* CreateShader)(GLenum);
        void(GL_APIENTRY* Disable)(GLenum);
        void(GL_APIENTRY* DrawArrays)(GLenum, GLint, GLsizei);
        void(GL_APIENTRY* Enable)(GLenum);
        void(GL_APIENTRY* EnableVertexAttribArray)(GLuint);
        void(GL_APIENTRY* Finish)();
        void(GL_APIENTRY* GenTextures)(GLsizei, GLuint*);
        GLint(GL_APIENTRY* GetAttribLocation)(GLuint, const GLchar*);
        GLint(GL_APIENTRY* GetUniformLocation)(GLuint, const GLchar*);
        void(GL_APIENTRY* LinkProgram)(GLuint);
        void(GL_APIENTRY* ShaderSource)(GLuint, GLsizei, const GLchar* const*, const GLint*);
        void(GL_APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                                      const void*);
        void(GL_APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
        void(GL_APIENTRY* Uniform1i)(GLint, GLint);
        void(GL_APIENTRY* UseProgram)(GLuint);
        void(GL_APIENTRY* VertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei,
                                               const void*);
        void(GL_APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    } f{};

    Screen m_screen;
    std::vector<float> m_vertices;
    GLuint m_program = 0;
    GLuint m_texture = 0;

    void load() {
#define LOAD(name) f.name = entry<decltype(f.name)>("gl" #name)
        LOAD(AttachShader);
        LOAD(BindTexture);
        LOAD(BlendFunc);
        LOAD(Clear);
        LOAD(ClearColor);
        LOAD(CompileShader);
        LOAD(CreateProgram);
        LOAD(CreateShader);
        LOAD(Disable);
        LOAD(DrawArrays);
        LOAD(Enable);
        LOAD(EnableVertexAttribArray);
        LOAD(Finish);
        LOAD(GenTextures);
        LOAD(GetAttribLocation);
        LOAD(GetUniformLocation);
        LOAD(LinkProgram);
        LOAD(ShaderSource);
        LOAD(TexImage2D);
        LOAD(TexParameteri);
        LOAD(Uniform1i);
        LOAD(UseProgram);
        LOAD(VertexAttribPointer);
        LOAD(Viewport);
#undef LOAD
    }
    GLuint compile(GLenum kind, const char* source) {
        const GLuint shader = f.CreateShader(kind);
        f.ShaderSource(shader, 1, &source, nullptr);
        f.CompileShader(shader);
        return shader;
    }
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
