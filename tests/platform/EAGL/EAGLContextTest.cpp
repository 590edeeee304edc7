/*
 * Checks the EAGL contexts built on EGL: creating one for either API, making it current, telling
 * listeners, and giving a renderbuffer the storage of a drawable. The current context, the
 * listeners and the set of available APIs are static state of the context class, so they carry
 * over from one test to the next. Drawing goes to a headless drawable that counts how often it was
 * presented.
 */
#include "platform/EAGL/EAGLContext.h"

#include "lang/Ptr.h"
#include "platform/EAGL/FramebufferFunctions.h"
#include "platform/EAGL/HeadlessDrawable.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

namespace eagl {
namespace {

// Needs a current context, since without one the version is null and the caller builds a string
// from it.
const GLubyte* glVersion() {
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(eglGetProcAddress("glGetString"));
    return getString(GL_VERSION);
}

TEST(EAGLContextTest, MakesAContextOfEachApiAndMakesItCurrent) {
    struct Case {
        RenderingAPI api;
        const char* versionPrefix;
    };
    // The second prefix leaves out the number because a driver may answer with a later compatible
    // version. Its final space keeps the "OpenGL ES-CM" of the first API from matching.
    const Case cases[] = {{RENDERING_API_OPENGLES1, "OpenGL ES-CM 1.1"},
                          {RENDERING_API_OPENGLES2, "OpenGL ES "}};
    for (const Case& c : cases) {
        lang::Ptr<EAGLContext> context = EAGLContext::create(c.api);
        ASSERT_TRUE(context) << c.api;
        EXPECT_EQ(context->api(), c.api);
        ASSERT_TRUE(EAGLContext::setCurrentContext(context.ptr()));
        EXPECT_EQ(EAGLContext::currentContext(), context.ptr());
        const std::string version = reinterpret_cast<const char*>(glVersion());
        // Searching backwards from position 0 can only match at the start, so this tests the
        // prefix.
        EXPECT_EQ(version.rfind(c.versionPrefix, 0), 0u) << version;
        EXPECT_TRUE(EAGLContext::setCurrentContext(nullptr));
        EXPECT_EQ(EAGLContext::currentContext(), nullptr);
    }
}

TEST(EAGLContextTest, BothApisLiveSideBySide) {
    lang::Ptr<EAGLContext> first = EAGLContext::create(RENDERING_API_OPENGLES1);
    lang::Ptr<EAGLContext> second = EAGLContext::create(RENDERING_API_OPENGLES2);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(EAGLContext::setCurrentContext(first.ptr()));
    ASSERT_TRUE(EAGLContext::setCurrentContext(second.ptr()));
    EXPECT_EQ(EAGLContext::currentContext(), second.ptr());
    // Drops the last reference while this context is current. The class must then report none, and
    // must not fall back to the first context.
    second.reset();
    EXPECT_EQ(EAGLContext::currentContext(), nullptr) << "a destroyed context stays current";
}

// Outside the test because the listener is not removed when the test ends and may still count
// contexts made later.
int s_firstCurrentCalls = 0;

TEST(EAGLContextTest, ListenersHearOfEachContextsFirstTimeCurrentOnly) {
    EAGLContext::addFirstCurrentListener([] { ++s_firstCurrentCalls; });
    lang::Ptr<EAGLContext> first = EAGLContext::create(RENDERING_API_OPENGLES2);
    lang::Ptr<EAGLContext> second = EAGLContext::create(RENDERING_API_OPENGLES2);
    ASSERT_TRUE(first && second);
    // The first two switches bring the count to 1 and then 2. Returning to either context adds
    // nothing, and neither does clearing the current one.
    ASSERT_TRUE(EAGLContext::setCurrentContext(first.ptr()));
    EXPECT_EQ(s_firstCurrentCalls, 1);
    ASSERT_TRUE(EAGLContext::setCurrentContext(second.ptr()));
    ASSERT_TRUE(EAGLContext::setCurrentContext(first.ptr()));
    ASSERT_TRUE(EAGLContext::setCurrentContext(second.ptr()));
    EXPECT_EQ(s_firstCurrentCalls, 2);
    EXPECT_TRUE(EAGLContext::setCurrentContext(nullptr));
    EXPECT_EQ(s_firstCurrentCalls, 2);
}

TEST(EAGLContextTest, CreationFailsForAnApiTheSystemLacks) {
    // Numbers outside the two known APIs give null.
    EXPECT_EQ(EAGLContext::create(static_cast<RenderingAPI>(3)), nullptr);
    EXPECT_EQ(EAGLContext::create(static_cast<RenderingAPI>(0)), nullptr);

    // Availability is static, so it has to be switched back on below or later tests could not make
    // a context of this API. Turning one API off must leave the other usable.
    EAGLContext::setAPIAvailable(RENDERING_API_OPENGLES2, false);
    EXPECT_EQ(EAGLContext::create(RENDERING_API_OPENGLES2), nullptr);
    lang::Ptr<EAGLContext> other = EAGLContext::create(RENDERING_API_OPENGLES1);
    EXPECT_TRUE(other);
    EAGLContext::setAPIAvailable(RENDERING_API_OPENGLES2, true);
    lang::Ptr<EAGLContext> again = EAGLContext::create(RENDERING_API_OPENGLES2);
    EXPECT_TRUE(again);
}

// Supplies the conditions one at a time, so that the refusals before the successful call have
// different causes: the context is not current, no renderbuffer is bound, and the drawable is
// null.
TEST(EAGLContextTest, RenderbufferStorageNeedsACurrentContextABoundRenderbufferAndADrawable) {
    for (RenderingAPI api : {RENDERING_API_OPENGLES1, RENDERING_API_OPENGLES2}) {
        lang::Ptr<EAGLContext> context = EAGLContext::create(api);
        ASSERT_TRUE(context);
        HeadlessDrawable drawable(16, 8);
        EXPECT_FALSE(context->renderbufferStorage(GL_RENDERBUFFER, &drawable)) << "not current";

        ASSERT_TRUE(EAGLContext::setCurrentContext(context.ptr()));
        EXPECT_FALSE(context->renderbufferStorage(GL_RENDERBUFFER, &drawable)) << "none bound";

        // Taken from the context because OpenGL ES 1.1 has renderbuffers only as an extension,
        // under other function names than version 2.
        const FramebufferFunctions& gl = context->framebufferFunctions();
        GLuint renderbuffer = 0;
        gl.genRenderbuffers(1, &renderbuffer);
        gl.bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        EXPECT_FALSE(context->renderbufferStorage(GL_RENDERBUFFER, nullptr));
        EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER)) << "no storage yet";

        ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &drawable));
        GLint width = 0, height = 0;
        gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        // The storage takes its size from the drawable, 16 by 8, as no size is passed in the call.
        EXPECT_EQ(width, 16);
        EXPECT_EQ(height, 8);

        EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        // A second present without new storage must work too, and the drawable counts both.
        EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
        EXPECT_EQ(drawable.presentCount(), 2);
        gl.deleteRenderbuffers(1, &renderbuffer);
    }
}

} // namespace
} // namespace eagl
