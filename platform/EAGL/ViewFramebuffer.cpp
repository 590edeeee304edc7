/*
 * Builds, presents and deletes a view's framebuffer through its context's entry points. The
 * context must be current for create and present, and create must come first, because it ties the
 * colour renderbuffer to the drawable that present later shows it on.
 */
#include "platform/EAGL/ViewFramebuffer.h"

#include "lang/Debug.h"
#include "platform/EAGL/EAGLBackbuffer.h"
#include "platform/EAGL/FramebufferFunctions.h"

namespace eagl {

ViewFramebuffer::ViewFramebuffer(EAGLContext* context, EAGLDrawable* drawable, bool useDepth)
    : m_context(context), m_drawable(drawable), m_useDepth(useDepth) {}

ViewFramebuffer::~ViewFramebuffer() {
    // With another context current, the delete calls would hit that context's objects of the same
    // numbers.
    if (EAGLContext::currentContext() == m_context.ptr())
        destroy();
}

bool ViewFramebuffer::create() {
    const FramebufferFunctions& gl = m_context->framebufferFunctions();
    gl.genFramebuffers(1, &m_framebuffer);
    gl.genRenderbuffers(1, &m_colorRenderbuffer);
    EAGLBackbufferFrameBuffer = m_framebuffer;

    gl.bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    // Must follow the bind above, since the context gives storage to the bound renderbuffer.
    m_context->renderbufferStorage(GL_RENDERBUFFER, m_drawable);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                               m_colorRenderbuffer);
    // Read while the colour renderbuffer is still bound; the depth buffer below takes the same
    // size so that the two attachments match.
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &m_backingWidth);
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &m_backingHeight);

    if (m_useDepth) {
        gl.genRenderbuffers(1, &m_depthRenderbuffer);
        gl.bindRenderbuffer(GL_RENDERBUFFER, m_depthRenderbuffer);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, m_backingWidth,
                               m_backingHeight);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                   m_depthRenderbuffer);
    }

    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        lang::Debug::printf("failed to make complete framebuffer object!\n");
        return false;
    }
    return true;
}

void ViewFramebuffer::destroy() {
    const FramebufferFunctions& gl = m_context->framebufferFunctions();
    if (m_framebuffer)
        gl.deleteFramebuffers(1, &m_framebuffer);
    if (m_colorRenderbuffer)
        gl.deleteRenderbuffers(1, &m_colorRenderbuffer);
    // Zeroed names keep the destructor from deleting them again after an explicit destroy.
    m_framebuffer = 0;
    m_colorRenderbuffer = 0;
    if (m_depthRenderbuffer) {
        gl.deleteRenderbuffers(1, &m_depthRenderbuffer);
        m_depthRenderbuffer = 0;
    }
}

bool ViewFramebuffer::present() {
    // With depth in use, create leaves the depth renderbuffer bound, and the context presents
    // whatever is bound.
    m_context->framebufferFunctions().bindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    return m_context->presentRenderbuffer(GL_RENDERBUFFER);
}

} // namespace eagl
