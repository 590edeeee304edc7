/*
 * Builds a repeatable frame of textured quads and draws it with a few GL calls, as the yardstick
 * for slower drawing paths. The sprite list and the sheet texels come from free functions with
 * fixed inputs, so another drawing path that calls them gets identical data. The constructor does
 * the costly work once: it makes its context current, loads the GL entry points, expands sprites
 * into client-memory vertices, then sets up program, texture and state. After that a draw is a
 * clear, one array draw and a wait. Because GL calls act on the current context, each constructor,
 * destructor and draw selects its own first.
 */
#include "SpriteFloor.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

// The size must be from 1 to kSheet and below kHeight, or a modulus below becomes zero or wraps.
// The fixed seed gives the same list for the same size on every call.
std::vector<Sprite> makeFrame(int size) {
    std::vector<Sprite> sprites(kSprites);
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat after short periods, so the lowest eight
        // are dropped.
        return seed >> 8;
    };
    const int cells = kSheet / size;
    for (Sprite& s : sprites) {
        s.x = static_cast<float>(next() % uint32_t(kWidth - size));
        s.y = static_cast<float>(next() % uint32_t(kHeight - size));
        // With size 16 there are 16 cells a row and a step of 0.0625; cell 37 is column 5, row 2,
        // so u0 is 0.3125 and v0 is 0.125.
        const int cell = static_cast<int>(next() % uint32_t(cells * cells));
        const float step = static_cast<float>(size) / kSheet;
        s.u0 = static_cast<float>(cell % cells) * step;
        s.v0 = static_cast<float>(cell / cells) * step;
        s.u1 = s.u0 + step;
        s.v1 = s.v0 + step;
    }
    return sprites;
}

std::vector<uint32_t> sheetPixels() {
    std::vector<uint32_t> pixels(size_t(kSheet) * kSheet);
    for (int y = 0; y < kSheet; ++y) {
        for (int x = 0; x < kSheet; ++x) {
            // The border is the left column and top row of a cell; its texels are 0 in colour as
            // well as alpha, as premultiplied blending needs.
            const bool border = x % 16 == 0 || y % 16 == 0;
            const uint32_t r = uint32_t(x), g = uint32_t(y), b = uint32_t(x ^ y) & 0xFF;
            // Texel (17, 3) has r 0x11, g 0x03 and b 17 ^ 3 = 0x12, giving 0xFF120311.
            pixels[size_t(y) * kSheet + size_t(x)] =
                border ? 0u : (0xFFu << 24 | b << 16 | g << 8 | r);
        }
    }
    return pixels;
}

Screen::Screen()
    : m_context(eagl::EAGLContext::create(eagl::RENDERING_API_OPENGLES2)),
      m_drawable(kWidth, kHeight) {
    if (!m_context) {
        std::fprintf(stderr, "no OpenGL ES 2.0 context\n");
        std::exit(1);
    }
    // The framebuffer's GL objects belong to whichever context is current, so this comes before
    // the view is created.
    makeCurrent();
    m_view = std::make_unique<eagl::ViewFramebuffer>(m_context.ptr(), &m_drawable, true);
    if (!m_view->create())
        std::exit(1);
}

Screen::~Screen() {
    // Another screen may be current by now, and the view has to be released in its own context.
    // Afterwards no context is current, so other screens must select theirs again before drawing.
    makeCurrent();
    m_view.reset();
    eagl::EAGLContext::setCurrentContext(nullptr);
}

void Screen::makeCurrent() {
    eagl::EAGLContext::setCurrentContext(m_context.ptr());
}

MinimalFrame::MinimalFrame(int size) {
    m_screen.makeCurrent();
    load();
    for (const Sprite& s : makeFrame(size)) {
        // Pixels map to device coordinates with y flipped: x 120 becomes -0.5, y 80 becomes 0.5,
        // and y 320 would be -1.
        const float x0 = s.x * 2.f / kWidth - 1.f;
        const float x1 = (s.x + float(size)) * 2.f / kWidth - 1.f;
        const float y0 = 1.f - s.y * 2.f / kHeight;
        const float y1 = 1.f - (s.y + float(size)) * 2.f / kHeight;
        const float corners[4][5] = {{x0, y0, 0.001f, s.u0, s.v0},
                                     {x1, y0, 0.001f, s.u1, s.v0},
                                     {x0, y1, 0.001f, s.u0, s.v1},
                                     {x1, y1, 0.001f, s.u1, s.v1}};
        // Two triangles share the edge between corners 1 and 2, so a sprite takes six vertices of
        // five floats.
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
    // A uniform is set on the program in use, so this follows linking and UseProgram. The 0 is the
    // texture unit that is active by default.
    f.Uniform1i(f.GetUniformLocation(m_program, "sheet"), 0);
    const GLuint position = GLuint(f.GetAttribLocation(m_program, "position"));
    const GLuint texcoord = GLuint(f.GetAttribLocation(m_program, "texcoord"));
    f.EnableVertexAttribArray(position);
    f.EnableVertexAttribArray(texcoord);
    // No buffer is bound, so GL keeps these addresses and reads the memory at draw time;
    // m_vertices must not grow or move from here on. The stride of 20 bytes is five floats, with
    // the texture coordinates after the first three.
    f.VertexAttribPointer(position, 3, GL_FLOAT, GL_FALSE, 20, m_vertices.data());
    f.VertexAttribPointer(texcoord, 2, GL_FLOAT, GL_FALSE, 20, m_vertices.data() + 3);

    const std::vector<uint32_t> pixels = sheetPixels();
    f.GenTextures(1, &m_texture);
    f.BindTexture(GL_TEXTURE_2D, m_texture);
    // The default minifying filter wants mipmaps; with level 0 alone the texture would be
    // incomplete.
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

void MinimalFrame::draw() {
    m_screen.makeCurrent();
    f.Clear(GL_COLOR_BUFFER_BIT);
    // Five floats make a vertex, so 10,000 sprites give 60,000 vertices.
    f.DrawArrays(GL_TRIANGLES, 0, GLsizei(m_vertices.size() / 5));
    f.Finish();
}

void MinimalFrame::load() {
// The name is pasted and quoted, so LOAD(Clear) fills f.Clear from "glClear". This has to run
// before any call through f.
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

GLuint MinimalFrame::compile(GLenum kind, const char* source) {
    const GLuint shader = f.CreateShader(kind);
    f.ShaderSource(shader, 1, &source, nullptr);
    f.CompileShader(shader);
    return shader;
}

} // namespace bench
