#pragma once

// The floor of the sprite-drawing benchmarks: a frame of 10,000 quads of one sheet drawn
// by a minimal GLES2 program from one prebuilt vertex array in one draw call, on a
// headless screen of its own. The engine's paths draw the same number of quads of the
// same sheet on a screen of the same size.

#include "lang/Ptr.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/EAGL/HeadlessDrawable.h"
#include "platform/EAGL/ViewFramebuffer.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

constexpr int kWidth = 480;
constexpr int kHeight = 320;
constexpr int kSprites = 10000;
constexpr int kSheet = 256;

/// One sprite of the frame: its screen rectangle's top-left corner and its cell of the
/// sheet.
struct Sprite {
    float x, y;
    float u0, v0, u1, v1;
};

/// Sprites of size x size pixels at fixed pseudo-random places, all on screen, each
/// showing one cell of the sheet.
std::vector<Sprite> makeFrame(int size);

/// The sheet's texels, 0xAABBGGRR in memory order R, G, B, A, premultiplied: opaque
/// cells of 16 x 16 with a transparent border.
std::vector<uint32_t> sheetPixels();

/// A GL entry point by name.
template <class Fn>
Fn entry(const char* name) {
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

/// A headless GLES2 context with a kWidth x kHeight framebuffer, current once made.
class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void makeCurrent();

private:
    lang::Ptr<eagl::EAGLContext> m_context;
    eagl::HeadlessDrawable m_drawable;
    std::unique_ptr<eagl::ViewFramebuffer> m_view;
};

/// The floor: one program, one texture, one client-memory vertex array of the frame's
/// quads in device coordinates, one glDrawArrays and a glFinish per frame.
class MinimalFrame {
public:
    explicit MinimalFrame(int size);
    MinimalFrame(const MinimalFrame&) = delete;
    MinimalFrame& operator=(const MinimalFrame&) = delete;

    void draw();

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

    void load();
    GLuint compile(GLenum kind, const char* source);
};

} // namespace bench
