#pragma once

#include "lang/Object.h"

#include <map>
#include <memory>

namespace eagl {

class EAGLDrawable;
struct FramebufferFunctions;

/// The OpenGL ES major versions a context can be made for.
enum RenderingAPI { RENDERING_API_OPENGLES1 = 1, RENDERING_API_OPENGLES2 = 2 };

/// An OpenGL ES rendering context without a window system surface: drawing goes into
/// framebuffer objects, and the colour renderbuffer of a view gets its storage from a
/// drawable. Backed by EGL on Mesa's surfaceless platform.
class EAGLContext : public lang::Object {
public:
    /// A new context for the API, or null when the system cannot make one.
    static EAGLContext* create(RenderingAPI api);
    ~EAGLContext() override;

    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    RenderingAPI api() const { return m_api; }

    /// Makes the context current on the calling thread; null leaves none current.
    /// False when the system refuses.
    static bool setCurrentContext(EAGLContext* context);
    /// The calling thread's current context, or null.
    static EAGLContext* currentContext();
    /// Calls listener right after any context is made current for the first time, when
    /// it holds the GL defaults, so that state kept for the process can start over.
    static void addFirstCurrentListener(void (*listener)());

    /// Gives the renderbuffer bound to target (the context being current) storage of
    /// the drawable's pixel size and colour format, and ties it to the drawable. False
    /// when there is no drawable or the GL refuses the storage.
    bool renderbufferStorage(unsigned int target, EAGLDrawable* drawable);
    /// Shows the renderbuffer bound to target on its drawable, once GL has finished
    /// drawing it. False when the renderbuffer got its storage from no drawable.
    bool presentRenderbuffer(unsigned int target);

    /// The framebuffer-object entry points of this context's API.
    const FramebufferFunctions& framebufferFunctions() const { return *m_functions; }

    /// Test seam: create refuses an API marked unavailable, as a device without it does.
    static void setAPIAvailable(RenderingAPI api, bool available);

private:
    EAGLContext(RenderingAPI api, void* eglContext,
                std::unique_ptr<FramebufferFunctions> functions);

    RenderingAPI m_api;
    void* m_eglContext;
    std::unique_ptr<FramebufferFunctions> m_functions;
    bool m_wasCurrent = false;
    /// Renderbuffer name -> the drawable that gave it its storage.
    std::map<unsigned int, EAGLDrawable*> m_drawables;
};

} // namespace eagl
