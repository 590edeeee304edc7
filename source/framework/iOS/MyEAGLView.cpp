/*
 * Builds an OpenGL ES view around one GL context and keeps a framebuffer that matches its layer.
 * The factory picks the context and makes it current; each layout then discards the framebuffer
 * and creates another from the layer, and present() shows it. Before the first layout there is no
 * framebuffer, and presenting does nothing.
 */
#include "framework/iOS/MyEAGLView.h"

#include "gr/GraphicsException.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "platform/EAGL/ViewFramebuffer.h"

namespace framework {

std::unique_ptr<MyEAGLView>
MyEAGLView::initWithFrameAndParameters(const uikit::Rect& frame, int colorBits, bool useDepth,
                                       const std::vector<gr::Context::PlatformType>& renderers) {
    std::unique_ptr<MyEAGLView> view(new MyEAGLView(frame));
    view->setMultipleTouchEnabled(true);
    view->m_useDepth = useDepth;
    view->layer().setOpaque(true);
    view->layer().setColorFormat(colorBits == 32 ? eagl::EAGLDrawable::COLOR_FORMAT_RGBA8
                                                 : eagl::EAGLDrawable::COLOR_FORMAT_RGB565);
    // The list is in order of preference: with GLES2 before GLES1, the second is tried only when
    // the first context cannot be made. The renderer is recorded on success, so it matches the
    // context held.
    for (gr::Context::PlatformType renderer : renderers) {
        if (renderer == gr::Context::PLATFORM_GLES1)
            view->m_context = eagl::EAGLContext::create(eagl::RENDERING_API_OPENGLES1);
        else if (renderer == gr::Context::PLATFORM_GLES2)
            view->m_context = eagl::EAGLContext::create(eagl::RENDERING_API_OPENGLES2);
        else
            continue;
        if (view->m_context) {
            view->m_selectedRenderer = renderer;
            break;
        }
    }
    if (!view->m_context)
        lang::throwError(gr::GraphicsException(lang::Format("No renderer was chosen")));
    // Returning null here also destroys the view and lets go of its context.
    if (!eagl::EAGLContext::setCurrentContext(view->m_context.ptr()))
        return nullptr;
    return view;
}

MyEAGLView::MyEAGLView(const uikit::Rect& frame) : uikit::View(frame) {}

MyEAGLView::~MyEAGLView() {
    // The framebuffer holds a plain pointer to the context, so it goes first. The current context
    // is cleared only when it is this view's, which leaves another view's context in place.
    m_framebuffer.reset();
    if (eagl::EAGLContext::currentContext() == m_context.ptr())
        eagl::EAGLContext::setCurrentContext(nullptr);
}

void MyEAGLView::layoutSubviews() {
    // GL calls act on the current context, so it must be set before the old buffers are deleted
    // and new ones made.
    eagl::EAGLContext::setCurrentContext(m_context.ptr());
    destroyFramebuffer();
    createFramebuffer();
}

bool MyEAGLView::createFramebuffer() {
    if (m_selectedRenderer != gr::Context::PLATFORM_GLES1 &&
        m_selectedRenderer != gr::Context::PLATFORM_GLES2)
        return false;
    m_framebuffer = std::make_unique<eagl::ViewFramebuffer>(m_context.ptr(), &layer(), m_useDepth);
    const bool complete = m_framebuffer->create();
    // The sizes are stored even when the framebuffer is incomplete, and destroyFramebuffer()
    // leaves them as they were.
    m_backingWidth = m_framebuffer->backingWidth();
    m_backingHeight = m_framebuffer->backingHeight();
    return complete;
}

void MyEAGLView::destroyFramebuffer() {
    if (!m_framebuffer)
        return;
    m_framebuffer->destroy();
    m_framebuffer.reset();
}

void MyEAGLView::present() {
    if (m_framebuffer)
        m_framebuffer->present();
}

} // namespace framework
