#pragma once

#include "gr/Context.h"
#include "lang/Ptr.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/UIKit/View.h"

#include <memory>
#include <vector>

namespace eagl {
class ViewFramebuffer;
} // namespace eagl

namespace framework {

/// The OpenGL ES view: owns the GL context of the first renderer that the system can
/// make, and rebuilds its framebuffer (colour renderbuffer on its layer, optional depth)
/// at every layout.
class MyEAGLView : public uikit::View {
public:
    /// The view for the frame, with an RGBA8 layer for 32 colour bits and RGB565
    /// otherwise, and the context of the first renderer in the list that can be made
    /// (0 OpenGL ES 1.1, 1 OpenGL ES 2.0; other values are skipped). Throws
    /// gr::GraphicsException "No renderer was chosen" when none can; null when the
    /// context cannot be made current.
    static std::unique_ptr<MyEAGLView>
    initWithFrameAndParameters(const uikit::Rect& frame, int colorBits, bool useDepth,
                               const std::vector<gr::Context::PlatformType>& renderers);
    ~MyEAGLView() override;

    /// Makes the context current and builds the framebuffer anew.
    void layoutSubviews() override;
    /// False for an unknown renderer or an incomplete framebuffer.
    bool createFramebuffer();
    void destroyFramebuffer();
    /// Shows the colour renderbuffer.
    void present();

    eagl::EAGLContext* context() const { return m_context.ptr(); }
    gr::Context::PlatformType selectedRenderer() const { return m_selectedRenderer; }
    /// The colour buffer's size as the GL reports it.
    int backingWidth() const { return m_backingWidth; }
    int backingHeight() const { return m_backingHeight; }

private:
    explicit MyEAGLView(const uikit::Rect& frame);

    int m_backingWidth = 0;
    int m_backingHeight = 0;
    lang::Ptr<eagl::EAGLContext> m_context;
    std::unique_ptr<eagl::ViewFramebuffer> m_framebuffer;
    bool m_useDepth = false;
    gr::Context::PlatformType m_selectedRenderer = gr::Context::PLATFORM_GLES1;
};

} // namespace framework
