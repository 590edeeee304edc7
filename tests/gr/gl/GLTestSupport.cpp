/*
 * Gives the back-end tests a headless GL context, a minimal material and ways to watch or alter
 * calls made through the function table `gl`. Counting and extension overriding both replace
 * entries of that table and put the saved ones back on destruction, so overlapping helpers must
 * end in reverse order of creation. Calls the helpers need for themselves are mostly fetched from
 * EGL by name, which bypasses the table and leaves the counts alone.
 */
#include "GLTestSupport.h"

#include "gr/gl/GL_State.h"

#include "gr/Primitive.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

namespace gr::GR_GL_NAMESPACE::test {

namespace {

eagl::RenderingAPI thisApi() {
    return GR_GL_API == 1 ? eagl::RENDERING_API_OPENGLES1 : eagl::RENDERING_API_OPENGLES2;
}

// The wrappers are plain functions without an object, so the saved table and the counts are
// shared. Only one counter may live at a time: a second would save the wrappers as the real
// entries, and they would then call themselves.
GL_Functions s_counted;
std::map<std::string, int> s_counts;

// The function list is expanded twice: here into one counting wrapper per entry, and in the
// GLCallCounter constructor into the assignments that install them.
#define GL_FUNCTION(result, name, parameters, arguments)                                           \
    result GL_APIENTRY counted##name parameters {                                                  \
        ++s_counts[#name];                                                                         \
        return s_counted.name arguments;                                                           \
    }
#include "gr/gl/GL_FunctionList.h"
#undef GL_FUNCTION

const char* s_extensions = "";
decltype(GL_Functions::GetString) s_driverGetString = nullptr;

// Only the extension query is answered from the override; other names, such as GL_VERSION, still
// reach the saved function.
const GLubyte* GL_APIENTRY overriddenGetString(GLenum name) {
    if (name == GL_EXTENSIONS)
        return reinterpret_cast<const GLubyte*>(s_extensions);
    return s_driverGetString(name);
}

#if GR_GL_API == 2
template <class Fn>
Fn entry(const char* name) {
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = entry<PFNGLCREATESHADERPROC>("glCreateShader")(kind);
    entry<PFNGLSHADERSOURCEPROC>("glShaderSource")(shader, 1, &source, nullptr);
    entry<PFNGLCOMPILESHADERPROC>("glCompileShader")(shader);
    GLint ok = 0;
    entry<PFNGLGETSHADERIVPROC>("glGetShaderiv")(shader, GL_COMPILE_STATUS, &ok);
    LANG_ASSERT(ok);
    return shader;
}

// The tiny use of DT_TEX0 keeps the attribute active, since a linker may drop an unused one. A
// coordinate of 1 changes alpha by just 0.001, less than one step of an 8-bit channel.
GLuint vertexColourProgram() {
    // DT_TEX0 barely touches the colour; without the array it reads (0, 0, 0, 1).
    const GLuint vs = compile(GL_VERTEX_SHADER, "attribute vec4 DT_POSITION;\n"
                                                "attribute vec4 DT_DIFFUSE;\n"
                                                "attribute vec4 DT_TEX0;\n"
                                                "varying vec4 colour;\n"
                                                "void main() {\n"
                                                "  gl_Position = DT_POSITION;\n"
                                                "  colour = DT_DIFFUSE;\n"
                                                "  colour.a += DT_TEX0.x * 0.001;\n"
                                                "}\n");
    const GLuint fs = compile(GL_FRAGMENT_SHADER, "precision mediump float;\n"
                                                  "varying vec4 colour;\n"
                                                  "void main() { gl_FragColor = colour; }\n");
    const GLuint program = entry<PFNGLCREATEPROGRAMPROC>("glCreateProgram")();
    entry<PFNGLATTACHSHADERPROC>("glAttachShader")(program, vs);
    entry<PFNGLATTACHSHADERPROC>("glAttachShader")(program, fs);
    entry<PFNGLLINKPROGRAMPROC>("glLinkProgram")(program);
    // Attached shaders are only flagged here; GL frees them together with the program.
    entry<PFNGLDELETESHADERPROC>("glDeleteShader")(vs);
    entry<PFNGLDELETESHADERPROC>("glDeleteShader")(fs);
    GLint ok = 0;
    entry<PFNGLGETPROGRAMIVPROC>("glGetProgramiv")(program, GL_LINK_STATUS, &ok);
    LANG_ASSERT(ok);
    return program;
}
#endif

} // namespace

TestShader::TestShader(SortType sort) : m_sort(sort) {
    m_pass.m_cullEnabled = false;
    m_pass.m_depthTest = false;
#if GR_GL_API == 2
    m_pass.m_program = vertexColourProgram();
#endif
}

TestShader::~TestShader() {
#if GR_GL_API == 2
    // GL keeps a deleted program alive while it is in use, and the cached state would still hold
    // its name, which GL may hand out again.
    if (GL_State::sm_current.m_program == m_pass.m_program)
        GL_State::useProgram(0);
    entry<PFNGLDELETEPROGRAMPROC>("glDeleteProgram")(m_pass.m_program);
#endif
}

// The pass is begun before rendering because that is where the material applies its state.
void draw(Primitive& prim) {
    Shader* shader = prim.shader();
    const int passes = shader->begin();
    for (int pass = 0; pass < passes; ++pass) {
        shader->beginPass(pass);
        prim.render();
        shader->endPass();
    }
    shader->end();
}

HeadlessGL::HeadlessGL(int width, int height)
    : m_context(eagl::EAGLContext::create(thisApi())), m_drawable(width, height) {
    LANG_ASSERT(m_context);
    LANG_ASSERT(eagl::EAGLContext::setCurrentContext(m_context.ptr()));
    // Entry points are loaded once the context is current, and before the view framebuffer is
    // created.
    loadGLFunctions();
    m_view = std::make_unique<eagl::ViewFramebuffer>(m_context.ptr(), &m_drawable, true);
    LANG_ASSERT(m_view->create());
}

HeadlessGL::~HeadlessGL() {
    // The view goes first, while its context is still current; left to member destruction, it
    // would go after the context was released.
    m_view.reset();
    eagl::EAGLContext::setCurrentContext(nullptr);
}

uint32_t readPixel(int x, int y) {
    uint8_t p[4] = {};
    gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Shifting the bytes together gives the same number on any byte order: 00 00 FF FF becomes
    // 0x0000FFFF, opaque blue.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void* glEntryAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool isEnabled(GLenum cap) {
    return glEntry<GLboolean(GL_APIENTRY*)(GLenum)>("glIsEnabled")(cap) == GL_TRUE;
}

GLCallCounter::GLCallCounter() {
    // The real entries must be saved before the loop of assignments below replaces them.
    s_counted = gl;
    s_counts.clear();
#define GL_FUNCTION(result, name, parameters, arguments) gl.name = counted##name;
#include "gr/gl/GL_FunctionList.h"
#undef GL_FUNCTION
}

GLCallCounter::~GLCallCounter() {
    gl = s_counted;
}

int GLCallCounter::count(const std::string& name) const {
    // A lookup with find adds no entry; a name never called, or misspelt, gives 0.
    auto it = s_counts.find(name);
    return it == s_counts.end() ? 0 : it->second;
}

int GLCallCounter::total() const {
    int n = 0;
    for (const auto& [name, calls] : s_counts)
        n += name == "GetError" ? 0 : calls;
    return n;
}

void GLCallCounter::clear() {
    s_counts.clear();
}

// The string is kept by pointer, so it must outlive the override.
ExtensionOverride::ExtensionOverride(const char* extensions) : m_saved(gl.GetString) {
    s_extensions = extensions;
    s_driverGetString = gl.GetString;
    gl.GetString = overriddenGetString;
}

ExtensionOverride::~ExtensionOverride() {
    gl.GetString = m_saved;
}

} // namespace gr::GR_GL_NAMESPACE::test
