/*
 * Makes OpenGL ES contexts on one shared surfaceless EGL display and tracks which of them is
 * current on each thread. Creation checks the API, loads its entry points, opens the display if
 * needed and only then makes the EGL context. To show a frame, a context must be current,
 * renderbufferStorage must have tied the bound renderbuffer to a drawable, and presentRenderbuffer
 * then finds that drawable again by the bound name.
 */
#include "platform/EAGL/EAGLContext.h"

#include "platform/EAGL/EAGLDrawable.h"
#include "platform/EAGL/FramebufferFunctions.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <vector>

namespace eagl {

namespace {

// Indexed by RenderingAPI value, so slot 0 belongs to no API and stays false.
bool s_apiAvailable[3] = {false, true, true};
// EGL keeps a current context per thread, so this record of it is per thread too.
thread_local EAGLContext* s_current = nullptr;

// The list is built on first use, so a listener can be added even during static initialisation of
// another source file.
std::vector<void (*)()>& firstCurrentListeners() {
    static std::vector<void (*)()> s_listeners;
    return s_listeners;
}

// Looks for a whole name in a space-separated list, since one name can be the start of another.
// Looking for "EGL_A" in "EGL_AB EGL_A", the hit at 0 is followed by B and passed over, and the
// one after the space counts. A null list, which a failed EGL query gives, holds nothing.
bool hasToken(const char* list, const char* token) {
    if (!list)
        return false;
    const size_t n = std::strlen(token);
    for (const char* p = list; (p = std::strstr(p, token)) != nullptr; p += n) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[n] == ' ' || p[n] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

/// The one surfaceless display of the process. It is initialised with the first context
/// and stays for the process: the GL driver it loads stays loaded with it.
class SurfacelessDisplay {
public:
    // A failed open leaves m_display unset, so the next call tries again.
    EGLDisplay acquire() {
        if (m_display == EGL_NO_DISPLAY)
            open();
        return m_display;
    }

    EGLDisplay display() const { return m_display; }
    bool configless() const { return m_configless; }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    bool m_configless = false;

    void open() {
        if (!hasToken(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
                      "EGL_MESA_platform_surfaceless"))
            return;
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return;
        EGLDisplay display =
            getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return;
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (!hasToken(extensions, "EGL_KHR_surfaceless_context")) {
            eglTerminate(display);
            return;
        }
        m_configless = hasToken(extensions, "EGL_KHR_no_config_context");
        // Set last, so a display that failed one of the checks is never handed out.
        m_display = display;
    }
};

SurfacelessDisplay s_display;

EGLConfig chooseConfig(EGLDisplay display, RenderingAPI api) {
    if (s_display.configless())
        return EGL_NO_CONFIG_KHR;
    // EGL asks for window support unless a surface type is named; naming pbuffer replaces that
    // default.
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                                 api == RENDERING_API_OPENGLES1 ? EGL_OPENGL_ES_BIT
                                                                : EGL_OPENGL_ES2_BIT,
                                 EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        return nullptr;
    return config;
}

} // namespace

EAGLContext* EAGLContext::create(RenderingAPI api) {
    if (api != RENDERING_API_OPENGLES1 && api != RENDERING_API_OPENGLES2)
        return nullptr;
    if (!s_apiAvailable[api])
        return nullptr;
    auto functions = std::make_unique<FramebufferFunctions>();
    if (!functions->load(api))
        return nullptr;
    EGLDisplay display = s_display.acquire();
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLConfig config = chooseConfig(display, api);
    // EGL_NO_CONFIG_KHR is null as well, so a null config means failure only when the display is
    // not configless.
    if (eglBindAPI(EGL_OPENGL_ES_API) && (config || s_display.configless())) {
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, api, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    }
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return new EAGLContext(api, context, std::move(functions));
}

EAGLContext::EAGLContext(RenderingAPI api, void* eglContext,
                         std::unique_ptr<FramebufferFunctions> functions)
    : m_api(api), m_eglContext(eglContext), m_functions(std::move(functions)) {}

EAGLContext::~EAGLContext() {
    // Leaves s_current null rather than pointing at a destroyed object on this thread.
    if (s_current == this)
        setCurrentContext(nullptr);
    eglDestroyContext(s_display.display(), m_eglContext);
}

bool EAGLContext::setCurrentContext(EAGLContext* context) {
    if (!context) {
        if (s_current)
            eglMakeCurrent(s_display.display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        s_current = nullptr;
        return true;
    }
    // s_current changes only after EGL has agreed, so a refusal keeps the earlier context on
    // record.
    if (!eglMakeCurrent(s_display.display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context->m_eglContext))
        return false;
    s_current = context;
    if (!context->m_wasCurrent) {
        // Set before the listeners run, so one that makes this context current again does not
        // start a second round.
        context->m_wasCurrent = true;
        for (void (*listener)() : firstCurrentListeners())
            listener();
    }
    return true;
}

void EAGLContext::addFirstCurrentListener(void (*listener)()) {
    firstCurrentListeners().push_back(listener);
}

EAGLContext* EAGLContext::currentContext() {
    return s_current;
}

bool EAGLContext::renderbufferStorage(unsigned int target, EAGLDrawable* drawable) {
    if (!drawable || s_current != this)
        return false;
    const GLenum format =
        drawable->colorFormat() == EAGLDrawable::COLOR_FORMAT_RGBA8 ? GL_RGBA8_OES : GL_RGB565;
    // The storage goes to whichever renderbuffer is bound, and its name becomes the map key, so
    // the caller must bind it first. Name 0 means none is bound.
    GLint bound = 0;
    m_functions->getIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
        return false;
    while (m_functions->getError() != GL_NO_ERROR)
        continue; // an earlier error must not count against the storage
    m_functions->renderbufferStorage(target, format, drawable->pixelWidth(),
                                     drawable->pixelHeight());
    if (m_functions->getError() != GL_NO_ERROR)
        return false;
    // Recorded only once GL has accepted the storage; a later call for the same name replaces the
    // drawable.
    m_drawables[static_cast<unsigned int>(bound)] = drawable;
    return true;
}

bool EAGLContext::presentRenderbuffer(unsigned int target) {
    (void)target;
    if (s_current != this)
        return false;
    GLint bound = 0;
    m_functions->getIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    // A renderbuffer that got its storage elsewhere, such as a depth buffer, is not in the map and
    // cannot be presented.
    auto it = m_drawables.find(static_cast<unsigned int>(bound));
    if (bound == 0 || it == m_drawables.end())
        return false;
    m_functions->finish();
    it->second->present();
    return true;
}

// Other values are ignored, which keeps the index inside the array.
void EAGLContext::setAPIAvailable(RenderingAPI api, bool available) {
    if (api == RENDERING_API_OPENGLES1 || api == RENDERING_API_OPENGLES2)
        s_apiAvailable[api] = available;
}

} // namespace eagl
