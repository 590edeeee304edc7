/*
 * Runs ViewFramebuffer against a real GL context and a HeadlessDrawable, once under each of the
 * two API values. The fixture makes the context current before a test body, since creating the
 * view, clearing and reading pixels all act on the current context, and unsets it afterwards. The
 * tests follow a view through create, drawing, present and destroy, and check the GL names and
 * sizes it reports on the way. Pixels are compared as one packed RGBA number.
 */
#include "platform/EAGL/ViewFramebuffer.h"

#include "platform/EAGL/EAGLBackbuffer.h"
#include "platform/EAGL/FramebufferFunctions.h"
#include "platform/EAGL/HeadlessDrawable.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace eagl {
namespace {

template <class Fn>
Fn entry(const char* name) {
    return reinterpret_cast<Fn>(eglGetProcAddress(name));
}

/// Clears the bound framebuffer to a colour and reads one pixel back as RGBA bytes.
uint32_t clearAndRead(float r, float g, float b, float a, int x, int y) {
    entry<PFNGLCLEARCOLORPROC>("glClearColor")(r, g, b, a);
    entry<PFNGLCLEARPROC>("glClear")(GL_COLOR_BUFFER_BIT);
    uint8_t p[4] = {};
    entry<PFNGLREADPIXELSPROC>("glReadPixels")(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Red goes in the top byte and alpha in the lowest, so opaque red, bytes FF 00 00 FF, reads as
    // 0xFF0000FF on any byte order.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class ViewFramebufferTest : public testing::TestWithParam<RenderingAPI> {
protected:
    void SetUp() override {
        m_context = EAGLContext::create(GetParam());
        ASSERT_TRUE(m_context);
        // A fatal failure in SetUp keeps the test body from running, so no GL call is made without
        // a context.
        ASSERT_TRUE(EAGLContext::setCurrentContext(m_context.ptr()));
    }
    void TearDown() override { EAGLContext::setCurrentContext(nullptr); }

    lang::Ptr<EAGLContext> m_context;
};

TEST_P(ViewFramebufferTest, MakesACompleteFramebufferOfTheDrawablesSize) {
    struct Case {
        int width, height;
        EAGLDrawable::ColorFormat format;
        bool depth;
    };
    const Case cases[] = {{320, 480, EAGLDrawable::COLOR_FORMAT_RGBA8, false},
                          {480, 320, EAGLDrawable::COLOR_FORMAT_RGBA8, true},
                          {64, 32, EAGLDrawable::COLOR_FORMAT_RGB565, true}};
    for (const Case& c : cases) {
        HeadlessDrawable drawable(c.width, c.height, c.format);
        ViewFramebuffer view(m_context.ptr(), &drawable, c.depth);
        // Cleared so that the comparison after create() proves this view set the global, not the
        // case before it.
        EAGLBackbufferFrameBuffer = 0;
        ASSERT_TRUE(view.create()) << c.width << "x" << c.height;
        EXPECT_NE(view.framebuffer(), 0u);
        EXPECT_EQ(EAGLBackbufferFrameBuffer, view.framebuffer());
        EXPECT_NE(view.colorRenderbuffer(), 0u);
        EXPECT_EQ(view.depthRenderbuffer() != 0, c.depth);
        EXPECT_EQ(view.backingWidth(), c.width);
        EXPECT_EQ(view.backingHeight(), c.height);

        view.destroy();
        EXPECT_EQ(view.framebuffer(), 0u);
        EXPECT_EQ(view.colorRenderbuffer(), 0u);
        EXPECT_EQ(view.depthRenderbuffer(), 0u);
    }
}

TEST_P(ViewFramebufferTest, DrawingLandsInTheViewsColourBufferAndPresents) {
    HeadlessDrawable drawable(32, 16);
    ViewFramebuffer view(m_context.ptr(), &drawable, true);
    ASSERT_TRUE(view.create());
    // Pixel (31, 15) is the far corner of the 32x16 buffer and (0, 0) the near one. The second
    // clear uses another colour, so a leftover of the first cannot pass for it.
    EXPECT_EQ(clearAndRead(1.f, 0.f, 0.f, 1.f, 31, 15), 0xFF0000FFu);
    EXPECT_EQ(clearAndRead(0.f, 0.f, 1.f, 1.f, 0, 0), 0x0000FFFFu);
    EXPECT_TRUE(view.present());
    EXPECT_EQ(drawable.presentCount(), 1);
}

TEST_P(ViewFramebufferTest, AnIncompleteFramebufferIsLoggedAndReported) {
    // GL calls a framebuffer incomplete when an attached image has no width or height, so a 0x0
    // drawable forces the failure.
    HeadlessDrawable drawable(0, 0);
    ViewFramebuffer view(m_context.ptr(), &drawable, false);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(view.create());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "failed to make complete framebuffer object!\n");
    EXPECT_NE(view.framebuffer(), 0u) << "nothing is undone";
}

INSTANTIATE_TEST_SUITE_P(Apis, ViewFramebufferTest,
                         testing::Values(RENDERING_API_OPENGLES1, RENDERING_API_OPENGLES2),
                         [](const testing::TestParamInfo<RenderingAPI>& api) {
                             return std::string(api.param == RENDERING_API_OPENGLES1 ? "GLES1"
                                                                                     : "GLES2");
                         });

} // namespace
} // namespace eagl
