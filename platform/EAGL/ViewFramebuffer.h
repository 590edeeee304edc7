#pragma once

#include "lang/Ptr.h"
#include "platform/EAGL/EAGLContext.h"

namespace eagl {

class EAGLDrawable;

/// The framebuffer of a GL view: a colour renderbuffer whose storage comes from the
/// view's drawable, an optional 16-bit depth renderbuffer, and the framebuffer object
/// that joins them. Its name is published as EAGLBackbufferFrameBuffer. The OpenGL ES
/// 1.1 variant uses the OES entry points, the 2.0 variant the core ones.
class ViewFramebuffer {
public:
    /// The drawable must outlive the framebuffer.
    ViewFramebuffer(EAGLContext* context, EAGLDrawable* drawable, bool useDepth);
    ~ViewFramebuffer();

    ViewFramebuffer(const ViewFramebuffer&) = delete;
    ViewFramebuffer& operator=(const ViewFramebuffer&) = delete;

    /// Makes the framebuffer with the context current; false (with a log line) when it
    /// is not complete, in which case what was made stays.
    bool create();
    /// Deletes what create made.
    void destroy();
    /// Binds the colour renderbuffer and presents it.
    bool present();

    /// The colour buffer's size as the GL reports it.
    int backingWidth() const { return m_backingWidth; }
    int backingHeight() const { return m_backingHeight; }
    unsigned int framebuffer() const { return m_framebuffer; }
    unsigned int colorRenderbuffer() const { return m_colorRenderbuffer; }
    unsigned int depthRenderbuffer() const { return m_depthRenderbuffer; }

private:
    lang::Ptr<EAGLContext> m_context;
    EAGLDrawable* m_drawable;
    bool m_useDepth;
    int m_backingWidth = 0;
    int m_backingHeight = 0;
    unsigned int m_framebuffer = 0;
    unsigned int m_colorRenderbuffer = 0;
    unsigned int m_depthRenderbuffer = 0;
};

} // namespace eagl
