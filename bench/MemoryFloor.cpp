// The floor of the sample game's peak memory: what a program takes on this machine that
// draws with OpenGL ES 2 at the game's screen size and plays sound through OpenAL Soft,
// as the game program does, and holds nothing else. A 1024 x 768 RGB565 renderbuffer on
// EGL's surfaceless display, one 256 x 256 texture drawn as a screen-sized quad for 60
// frames by a one-texture program, and an OpenAL context with default attributes on the
// default device playing one queued buffer. sample_game_bench runs it as a child process
// and reports its ru_maxrss beside the game program's.
//
// Run:   build/default/bench/sample_game_memory_floor   (exits 0, or 1 with one line)
#include <AL/al.h>
#include <AL/alc.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kTexture = 256;
constexpr int kFrames = 60;

// Looks up a function by name at run time and casts EGL's generic pointer to the caller's type.
// The type must match the named function exactly, since the cast checks nothing.
template <class Fn>
Fn entry(const char* name) {
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

// Returns 1 so that a caller can report and leave in one statement; the value travels up through
// main as the exit status.
int fail(const char* what) {
    std::fprintf(stderr, "sample_game_memory_floor: %s\n", what);
    return 1;
}

// Goes from display to context to framebuffer to program to texture, each step relying on the
// state the earlier ones left bound. The result is main's exit status.
int drawFrames() {
    const auto getPlatformDisplay =
        entry<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay)
        return fail("EGL has no eglGetPlatformDisplayEXT");
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return fail("the surfaceless EGL display cannot be opened");
    // eglCreateContext makes a context for the API bound at that moment, so this comes before it.
    eglBindAPI(EGL_OPENGL_ES_API);
    // As the game's contexts are made: without a configuration where EGL allows it.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // A missing extension string counts as no support, and a real configuration is then chosen.
    if (!extensions || !std::strstr(extensions, "EGL_KHR_no_config_context")) {
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                           EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLint configs = 0;
        // The call can succeed and still match nothing, so the count is tested as well.
        if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1)
            return fail("EGL has no OpenGL ES 2 configuration");
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // No surface is bound for drawing or reading, so there is no default framebuffer and the
    // drawing needs the framebuffer object made below.
    if (context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return fail("no OpenGL ES 2 context can be made");

// Declares a local pointer named without its prefix: FLOOR_GL(PFNGLFINISHPROC, Finish) gives
// Finish, looked up as "glFinish".
#define FLOOR_GL(type, name) const auto name = entry<type>("gl" #name)
    FLOOR_GL(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers);
    FLOOR_GL(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer);
    FLOOR_GL(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers);
    FLOOR_GL(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer);
    FLOOR_GL(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage);
    FLOOR_GL(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer);
    FLOOR_GL(PFNGLCREATESHADERPROC, CreateShader);
    FLOOR_GL(PFNGLSHADERSOURCEPROC, ShaderSource);
    FLOOR_GL(PFNGLCOMPILESHADERPROC, CompileShader);
    FLOOR_GL(PFNGLCREATEPROGRAMPROC, CreateProgram);
    FLOOR_GL(PFNGLATTACHSHADERPROC, AttachShader);
    FLOOR_GL(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation);
    FLOOR_GL(PFNGLLINKPROGRAMPROC, LinkProgram);
    FLOOR_GL(PFNGLGETPROGRAMIVPROC, GetProgramiv);
    FLOOR_GL(PFNGLUSEPROGRAMPROC, UseProgram);
    FLOOR_GL(PFNGLGENTEXTURESPROC, GenTextures);
    FLOOR_GL(PFNGLBINDTEXTUREPROC, BindTexture);
    FLOOR_GL(PFNGLTEXPARAMETERIPROC, TexParameteri);
    FLOOR_GL(PFNGLTEXIMAGE2DPROC, TexImage2D);
    FLOOR_GL(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer);
    FLOOR_GL(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray);
    FLOOR_GL(PFNGLVIEWPORTPROC, Viewport);
    FLOOR_GL(PFNGLCLEARCOLORPROC, ClearColor);
    FLOOR_GL(PFNGLCLEARPROC, Clear);
    FLOOR_GL(PFNGLDRAWARRAYSPROC, DrawArrays);
    FLOOR_GL(PFNGLFINISHPROC, Finish);
#undef FLOOR_GL
    if (!GenFramebuffers || !RenderbufferStorage || !LinkProgram || !TexImage2D || !DrawArrays ||
        !Finish)
        return fail("the OpenGL ES 2 functions cannot be found");

    GLuint framebuffer = 0, renderbuffer = 0;
    GenFramebuffers(1, &framebuffer);
    BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GenRenderbuffers(1, &renderbuffer);
    BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // At two bytes a pixel this is 1024 * 768 * 2 = 1,572,864 bytes. Colour is the only
    // attachment; there is no depth or stencil buffer.
    RenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, kWidth, kHeight);
    FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);

    // The texture coordinates come from the position: -1 maps to 0 and 1 to 1, so the quad needs
    // no second attribute.
    const char* vertex = "attribute vec2 position;\n"
                         "varying vec2 uv;\n"
                         "void main() {\n"
                         "    uv = position * 0.5 + 0.5;\n"
                         "    gl_Position = vec4(position, 0.0, 1.0);\n"
                         "}\n";
    const char* fragment = "precision mediump float;\n"
                           "uniform sampler2D sheet;\n"
                           "varying vec2 uv;\n"
                           "void main() { gl_FragColor = texture2D(sheet, uv); }\n";
    const GLuint program = CreateProgram();
    for (const auto& [type, source] : {std::pair{GLenum(GL_VERTEX_SHADER), vertex},
                                       std::pair{GLenum(GL_FRAGMENT_SHADER), fragment}}) {
        const GLuint shader = CreateShader(type);
        ShaderSource(shader, 1, &source, nullptr);
        // The compile status is not read here: a shader that failed to compile makes the link
        // fail, and the check of linked reports it.
        CompileShader(shader);
        AttachShader(program, shader);
    }
    // A binding takes effect at the next link, so it must precede LinkProgram. Location 0 is the
    // one the vertex array uses below.
    BindAttribLocation(program, 0, "position");
    LinkProgram(program);
    GLint linked = 0;
    GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
        return fail("the quad's program does not link");
    // The sampler uniform is never set: it starts at 0 after linking, which is also the texture
    // unit active by default.
    UseProgram(program);

    // 256 * 256 * 4 = 262,144 bytes, held until the function returns and so beside GL's own copy
    // while the frames are drawn.
    std::vector<unsigned char> texels(size_t(kTexture) * kTexture * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<unsigned char>(i * 7);
    GLuint texture = 0;
    GenTextures(1, &texture);
    BindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter wants mipmaps. With level 0 alone the texture would be
    // incomplete and sample as black.
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTexture, kTexture, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texels.data());

    // Corners in strip order: bottom left, bottom right, top left, top right. No vertex buffer is
    // bound, so GL reads this array at each draw and it must outlive the loop.
    static const GLfloat kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    EnableVertexAttribArray(0);
    // With no surface, the viewport has no window size to start from and must be set.
    Viewport(0, 0, kWidth, kHeight);
    for (int frame = 0; frame < kFrames; ++frame) {
        ClearColor(0.2f, 0.4f, 0.8f, 1.f);
        Clear(GL_COLOR_BUFFER_BIT);
        DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Nothing is swapped or presented, so this wait is what completes each frame before the
        // next begins.
        Finish();
    }
    // The context is released first, because destroying a current one is only deferred. The GL
    // objects go with it.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return 0;
}

/// One OpenAL source playing a queued buffer on the default device, while it lasts.
class Sound {
public:
    // A failure to open the device or the context returns early with m_playing false, which
    // playing() reports; nothing is thrown.
    Sound() : m_device(alcOpenDevice(nullptr)) {
        m_context = m_device ? alcCreateContext(m_device, nullptr) : nullptr;
        if (!m_context || !alcMakeContextCurrent(m_context))
            return;
        // 4096 stereo frames of two shorts, 16,384 bytes.
        std::vector<short> samples(4096 * 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(int(i % 64) * 256 - 8192);
        alGenSources(1, &m_source);
        alGenBuffers(1, &m_buffer);
        // OpenAL copies the data, so samples may end with the constructor.
        alBufferData(m_buffer, AL_FORMAT_STEREO16, samples.data(),
                     static_cast<ALsizei>(samples.size() * sizeof(short)), 44100);
        alSourceQueueBuffers(m_source, 1, &m_buffer);
        alSourcePlay(m_source);
        // The error is kept until read, so one check covers all the AL calls above.
        m_playing = alGetError() == AL_NO_ERROR;
    }
    ~Sound() {
        if (m_playing) {
            // The source goes before the buffer, since a buffer still queued on a source cannot be
            // deleted.
            alSourceStop(m_source);
            alDeleteSources(1, &m_source);
            alDeleteBuffers(1, &m_buffer);
        }
        // A context must not be current when destroyed, and a device closes only once its contexts
        // are gone, hence this order.
        alcMakeContextCurrent(nullptr);
        if (m_context)
            alcDestroyContext(m_context);
        if (m_device)
            alcCloseDevice(m_device);
    }
    // A copy would destroy the same context and close the same device twice.
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    bool playing() const { return m_playing; }

private:
    ALCdevice* m_device;
    ALCcontext* m_context = nullptr;
    ALuint m_source = 0;
    ALuint m_buffer = 0;
    bool m_playing = false;
};

} // namespace

int main() {
    // The sound plays while the frames are drawn, as the game's output does.
    const Sound sound;
    if (!sound.playing())
        return fail("no sound can be played on the default device");
    // The result is computed before sound is destroyed, so OpenAL stays open through all of the
    // drawing.
    return drawFrames();
}
