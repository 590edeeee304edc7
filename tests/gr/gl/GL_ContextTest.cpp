/*
 * Checks the GL context against three witnesses: GL itself through queries and pixel reads, the
 * cached copy in GL_State::sm_current, and counts of the GL calls made. Most tests share a fixture
 * whose context is 480 x 320, made from a portrait size by landscape orientation. Engine
 * rectangles give left, top, right and bottom from the top-left corner, while GL counts rows from
 * the bottom, so many expected values are flipped against a height. readPixel takes GL coordinates
 * and screenPixel engine coordinates. The capture tests also read and write files in the temporary
 * folder.
 */
#include "gr/gl/GL_Context.h"

#include "GLTestSupport.h"
#include "gr/GraphicsException.h"
#include "gr/Texture.h"
#include "gr/gl/GL_Texture.h"
#include "gr/gl/GL_createContext.h"
#include "io/ByteArrayOutputStream.h"
#include "io/IOException.h"
#include "lang/Ptr.h"
#include "platform/EAGL/EAGLBackbuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace gr::GR_GL_NAMESPACE {
namespace {

using test::GLCallCounter;
using test::readPixel;

// Pixels are read back as red, green, blue, alpha from the top byte, whereas clear() takes alpha
// first. The number 0xFF0000FF is therefore opaque red here but opaque blue when passed to
// clear().
constexpr uint32_t RED = 0xFF0000FF;
constexpr uint32_t BLUE = 0x0000FFFF;
#if GR_GL_API == 1
constexpr uint32_t NEW_TARGET = 0xFF00FFFF; // opaque magenta
#else
constexpr uint32_t NEW_TARGET = 0xFF00FF00; // magenta with alpha 0
#endif

// The present callback is a plain function without arguments, so its count has to live outside the
// fixture and be zeroed by the test that reads it.
int s_presents = 0;
void countPresent() {
    ++s_presents;
}

std::string messageOf(const lang::Throwable& e) {
    return e.getMessage().format();
}

// Asks GL and not the cached state. A name that GL rejects leaves the value at 0.
GLint glInteger(GLenum name) {
    GLint value = 0;
    gl.GetIntegerv(name, &value);
    return value;
}

/// A landscape context of 480 x 320 pixels on a view of that size.
class ContextTest : public testing::Test {
protected:
    // Declared before the context so that GL exists when the context is built and is still there
    // when it is destroyed; members are destroyed in reverse order.
    test::HeadlessGL m_gl{480, 320};
    lang::Ptr<Context> m_context =
        GL_createContext(320, 480, Context::ORIENTATION_LANDSCAPE, countPresent);

    // The cast is unchecked and relies on GL_createContext having made a GL_Context.
    GL_Context& context() { return static_cast<GL_Context&>(*m_context); }

    /// The pixel at engine coordinates (x, y) of the screen: origin top-left, y down.
    uint32_t screenPixel(int x, int y) { return readPixel(x, m_context->height() - 1 - y); }
};
using GL_SUITE(ContextTest) = ContextTest;
#define CONTEXT_TEST GL_SUITE(ContextTest)

TEST(GL_SUITE(ContextCreation), SizesFollowTheOrientation) {
    struct Case {
        Context::OrientationType orientation;
        int width, height;
    };
    // The size passed in is 320 x 480 for each case; the two landscape orientations swap it, and
    // the flipped ones have the same size as their unflipped partners.
    const Case cases[] = {{Context::ORIENTATION_PORTRAIT, 320, 480},
                          {Context::ORIENTATION_LANDSCAPE, 480, 320},
                          {Context::ORIENTATION_PORTRAIT_FLIPPED, 320, 480},
                          {Context::ORIENTATION_LANDSCAPE_FLIPPED, 480, 320}};
    for (const Case& c : cases) {
        // Living inside the loop, the surface matches the size of this case and outlasts the
        // context declared after it.
        test::HeadlessGL headless(c.width, c.height);
        lang::Ptr<Context> context = GL_createContext(320, 480, c.orientation, nullptr);
        EXPECT_EQ(context->width(), c.width) << c.orientation;
        EXPECT_EQ(context->height(), c.height) << c.orientation;
        EXPECT_EQ(context->orientation(), c.orientation);
        EXPECT_EQ(context->viewport(), Rect(0, 0, c.width, c.height));
        GLint viewport[4] = {};
        gl.GetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);

        // The engine's bottom-right corner is GL's bottom-right corner of the swapped size.
        context->clear(0xFF0000FF, true, false, false);
        // In landscape this is x 470 to 479 and y 316 to 319, which are GL rows 0 to 3. Flipping
        // against the unswapped height of 480 would put the box elsewhere.
        context->getRenderState2D().clip = Rect(c.width - 10, c.height - 4, c.width, c.height);
        context->clear(0xFFFF0000, true, false, false);
        EXPECT_EQ(readPixel(c.width - 10, 0), RED) << c.orientation;
        EXPECT_EQ(readPixel(c.width - 1, 3), RED) << c.orientation;
        EXPECT_EQ(readPixel(c.width - 11, 0), BLUE) << c.orientation;
        EXPECT_EQ(readPixel(c.width - 1, 4), BLUE) << c.orientation;
    }
}

TEST_F(CONTEXT_TEST, StartsWithTheDefaultPassStateInGL) {
    EXPECT_EQ(m_context->platform(),
              GR_GL_API == 1 ? Context::PLATFORM_GLES1 : Context::PLATFORM_GLES2);
    EXPECT_EQ(m_context->surfaceFormat(), SurfaceFormat(SurfaceFormat::SURFACE_B8G8R8));
    EXPECT_TRUE(m_context->ready());
    // GL itself starts with counter-clockwise front faces and with depth test and culling off, so
    // these values show that creating the context has set them.
    EXPECT_EQ(glInteger(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(glInteger(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(glInteger(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_TRUE(test::isEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(test::isEnabled(GL_CULL_FACE));
    EXPECT_FALSE(test::isEnabled(GL_BLEND));
    // The cache must agree with GL from the start, since later tests read the one in place of the
    // other.
    EXPECT_TRUE(GL_State::sm_current.m_caps[GL_DEPTH_TEST]);
}

TEST_F(CONTEXT_TEST, ResetChangesTheSizeOnlyWhenItDiffers) {
    GLCallCounter calls;
    // reset() takes the size before the landscape swap, so 320 x 480 is the size already in use
    // and must cost no GL call.
    m_context->reset(320, 480);
    EXPECT_EQ(calls.total(), 0);
    EXPECT_EQ(m_context->width(), 480);

    // After the swap this is 320 wide and 480 high. The viewport follows to the full new size.
    m_context->reset(480, 320);
    EXPECT_EQ(m_context->width(), 320);
    EXPECT_EQ(m_context->height(), 480);
    EXPECT_EQ(calls.count("Viewport"), 1);
    EXPECT_EQ(m_context->viewport(), Rect(0, 0, 320, 480));
}

TEST_F(CONTEXT_TEST, SetOrientationOnlyStores) {
    GLCallCounter calls;
    m_context->setOrientation(Context::ORIENTATION_PORTRAIT);
    EXPECT_EQ(m_context->orientation(), Context::ORIENTATION_PORTRAIT);
    // The width stays 480 although portrait is now stored: this call does not redo the swap.
    EXPECT_EQ(m_context->width(), 480);
    EXPECT_EQ(calls.total(), 0);
}

TEST_F(CONTEXT_TEST, TheViewportIsFlippedAgainstTheScreenHeight) {
    GLCallCounter calls;
    m_context->setViewport(Rect(0, 10, 100, 60));
    // An equal rectangle must not reach GL a second time, hence the count of 1.
    m_context->setViewport(Rect(0, 10, 100, 60));
    EXPECT_EQ(calls.count("Viewport"), 1);
    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    // GL wants the bottom edge counted from below: 320 - 60 = 260. The height is 60 - 10 = 50.
    EXPECT_EQ(viewport[1], 260);
    EXPECT_EQ(viewport[2], 100);
    EXPECT_EQ(viewport[3], 50);
}

TEST_F(CONTEXT_TEST, DrawingLandsInsideTheViewport) {
    // Blue goes over the surface before the viewport is narrowed, so pixels outside the quad have
    // a known colour.
    m_context->clear(0xFF0000FF, true, true, false);
    m_context->setViewport(Rect(0, 10, 100, 60));

    // A red quad over the whole device square covers exactly the viewport.
    VertexFormat vf;
    vf.addPosition(VertexFormat::DF_FLOAT3);
    vf.addDiffuse(VertexFormat::DF_BYTE4);
    lang::Ptr<Primitive> quad =
        m_context->createPrimitive(Primitive::PRIM_TRISTRIP, vf, 4, 0, Context::USAGE_STATIC);
    const math::float4 corners[] = {
        {-1.f, -1.f, 0.f, 1.f}, {1.f, -1.f, 0.f, 1.f}, {-1.f, 1.f, 0.f, 1.f}, {1.f, 1.f, 0.f, 1.f}};
    // Colours are given as floats from 0 to 255 even though the format stores them as four bytes.
    const math::float4 red[] = {{255.f, 0.f, 0.f, 255.f},
                                {255.f, 0.f, 0.f, 255.f},
                                {255.f, 0.f, 0.f, 255.f},
                                {255.f, 0.f, 0.f, 255.f}};
    {
        // The inner block limits the write lock to the two uploads, so it has ended before the
        // primitive is drawn.
        ContextObject::Lock lock(quad.ptr(), ContextObject::LOCK_WRITE);
        quad->setVertexPositions(0, corners, 4);
        quad->setVertexDiffuseColors(0, red, 4);
    }
    quad->setShader(new test::TestShader);
    test::draw(*quad);

    struct Case {
        int x, y;
        uint32_t pixel;
    };
    // Probes sit on both sides of the edges. Right and bottom are exclusive: (99, 59) is red,
    // while column 100 and row 60 are blue.
    const Case cases[] = {{0, 10, RED},  {99, 59, RED},   {50, 35, RED}, {0, 9, BLUE},
                          {0, 60, BLUE}, {100, 10, BLUE}, {99, 60, BLUE}};
    for (const Case& c : cases)
        EXPECT_EQ(screenPixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
}

TEST_F(CONTEXT_TEST, ClearFillsTheTwoDimensionalClipFlippedInY) {
    m_context->clear(0xFF0000FF, true, false, false);
    // Covers x 10 to 29 and y 20 to 59, which are GL rows 260 to 299. The clear before it ran
    // without this clip and painted the surface blue.
    m_context->getRenderState2D().clip = Rect(10, 20, 30, 60);
    m_context->clear(0xFFFF0000, true, false, false);

    struct Case {
        int x, y;
        uint32_t pixel;
    };
    const Case cases[] = {{10, 20, RED},  {29, 59, RED},  {15, 40, RED},
                          {15, 19, BLUE}, {15, 60, BLUE}, {9, 40, BLUE},
                          {30, 40, BLUE}, {0, 0, BLUE},   {479, 319, BLUE}};
    for (const Case& c : cases)
        EXPECT_EQ(screenPixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
    EXPECT_TRUE(GL_State::sm_current.m_caps[GL_SCISSOR_TEST]) << "the scissor test stays on";
}

TEST_F(CONTEXT_TEST, ClearSetsTheColourAndTurnsDepthWritesOff) {
    // Turned on first, so the false seen below must come from clear(). GL obeys the mask when it
    // clears depth, so writes have to be on during the clear and go off only afterwards.
    GL_State::depthMask(true);
    m_context->clear(0x80FF0000, true, true, false);
    const float* c = GL_State::sm_current.m_clearColor;
    EXPECT_FLOAT_EQ(c[0], 1.f);
    EXPECT_FLOAT_EQ(c[1], 0.f);
    EXPECT_FLOAT_EQ(c[2], 0.f);
    EXPECT_NEAR(c[3], 128.f / 255.f, 1e-6);
    // The same colour as passed in, with alpha 0x80 moved from the first byte to the last.
    EXPECT_EQ(screenPixel(0, 0), 0xFF000080u);
    EXPECT_FALSE(GL_State::sm_current.m_depthMask);
    EXPECT_EQ(glInteger(GL_DEPTH_WRITEMASK), GL_FALSE);
}

// With no buffer chosen not even the clear colour is set, so GL_State and GL keep their earlier
// one.
TEST_F(CONTEXT_TEST, ClearingNothingMakesNoClearCall) {
    GLCallCounter calls;
    m_context->clear(0xFFFFFFFF, false, false, false);
    EXPECT_EQ(calls.count("Clear"), 0);
    EXPECT_EQ(calls.count("ClearColor"), 0);
    EXPECT_EQ(calls.count("Flush"), 0);
}

TEST_F(CONTEXT_TEST, EachClearIsHandedToTheDriverAtOnce) {
    struct Case {
        bool color, depth, stencil;
    };
    const Case cases[] = {
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        // A new counter for each case starts from zero; the expected single flush is the same for
        // one buffer and for three.
        GLCallCounter calls;
        m_context->clear(0xFF00FF00, c.color, c.depth, c.stencil);
        EXPECT_EQ(calls.count("Clear"), 1) << c.color << c.depth << c.stencil;
        EXPECT_EQ(calls.count("Flush"), 1) << c.color << c.depth << c.stencil;
    }
    EXPECT_EQ(screenPixel(0, 0), 0x00FF00FFu) << "the flush keeps the cleared pixels";
}

TEST_F(CONTEXT_TEST, AClipRectangleOfNegativeSizeScissorsEverything) {
    // The right edge lies left of the left one, a width of -5. GL rejects a negative scissor size
    // and would keep the old box, so the size is held at 0 and the test left on, which lets
    // nothing through.
    m_context->setClipRect(Rect(10, 10, 5, 5));
    GLint box[4] = {};
    gl.GetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 0);
    EXPECT_EQ(box[3], 0);
    EXPECT_TRUE(GL_State::sm_current.m_caps[GL_SCISSOR_TEST]);
}

TEST_F(CONTEXT_TEST, DynamicPrimitivesAreReusedByFirstFitInStepsOf32) {
    VertexFormat vf;
    vf.addPosition(VertexFormat::DF_FLOAT3);
    // Requests are rounded up to a multiple of 32 vertices: 10 gives 32 and 40 gives 64. A later
    // request for 20 fits the first primitive, but 33 has to take the larger one.
    Primitive* first = m_context->getDynamicPrimitive(Primitive::PRIM_TRILIST, vf, 10, 0);
    EXPECT_EQ(first->vertices(), 32);
    EXPECT_EQ(first->indices(), 0);
    EXPECT_EQ(m_context->getDynamicPrimitive(Primitive::PRIM_TRILIST, vf, 20, 0), first);
    Primitive* larger = m_context->getDynamicPrimitive(Primitive::PRIM_TRILIST, vf, 40, 0);
    EXPECT_NE(larger, first);
    EXPECT_EQ(larger->vertices(), 64);
    EXPECT_EQ(m_context->getDynamicPrimitive(Primitive::PRIM_TRILIST, vf, 33, 0), larger);

    Primitive* lines = m_context->getDynamicPrimitive(Primitive::PRIM_LINELIST, vf, 2, 0);
    EXPECT_NE(lines, first) << "another type";
    // The first primitive has room for 3 vertices but holds no indices, so it cannot serve. A list
    // needs three indices per triangle, so 32 triangles make 96, while a strip gets 32.
    Primitive* indexed = m_context->getDynamicPrimitive(Primitive::PRIM_TRILIST, vf, 3, 3);
    EXPECT_NE(indexed, first);
    EXPECT_EQ(indexed->indices(), 96) << "whole triangles in steps of 32";
    EXPECT_EQ(m_context->getDynamicPrimitive(Primitive::PRIM_TRISTRIP, vf, 3, 3)->indices(), 32);
    // Type, vertex format and room must all match before a primitive is reused; adding a colour to
    // the format rules out the earlier ones.
    vf.addDiffuse(VertexFormat::DF_BYTE4);
    EXPECT_NE(m_context->getDynamicPrimitive(Primitive::PRIM_TRILIST, vf, 3, 0), first)
        << "another format";
}

// Each call turns the current order round, so calls have to come in pairs to leave the winding as
// it was.
TEST_F(CONTEXT_TEST, FlippingTheWindingTwiceRestoresClockwise) {
    m_context->flipWindingOrder();
    EXPECT_EQ(glInteger(GL_FRONT_FACE), GL_CCW);
    m_context->flipWindingOrder();
    EXPECT_EQ(glInteger(GL_FRONT_FACE), GL_CW);
}

TEST_F(CONTEXT_TEST, CachedStatesAreSnapshotsWithoutGLCalls) {
    GL_State::enable(GL_BLEND);
    m_context->saveCachedState("menu");
    GL_State::disable(GL_BLEND);
    // Counting begins after the enable and disable calls. From here on only the cached copy
    // changes, so a restored snapshot describes GL correctly only if GL already has those states.
    GLCallCounter calls;
    m_context->restoreCachedState("unknown");
    EXPECT_FALSE(GL_State::sm_current.m_caps[GL_BLEND]) << "unknown names change nothing";
    m_context->restoreCachedState("menu");
    EXPECT_TRUE(GL_State::sm_current.m_caps[GL_BLEND]);
    // Resetting empties the cached flags, even that of the depth test, which the context had
    // turned on.
    m_context->resetCachedState();
    EXPECT_FALSE(GL_State::sm_current.m_caps[GL_DEPTH_TEST]);
    EXPECT_EQ(calls.total(), 0);
}

TEST_F(CONTEXT_TEST, PresentCallsTheShellsCallback) {
    s_presents = 0;
    m_context->present();
    m_context->present();
    EXPECT_EQ(s_presents, 2);
}

TEST_F(CONTEXT_TEST, ProjectionsAreStored) {
    math::float4x4 m(1.f);
    // Indices are row, then column. The orthographic projection must replace the whole matrix, so
    // this entry falls back to 0.
    m[2][3] = 4.f;
    m_context->setProjection(m);
    EXPECT_EQ(m_context->projectionTransform()[2][3], 4.f);
    m_context->setOrthographicProjection();
    EXPECT_EQ(m_context->projectionTransform()[2][3], 0.f);
    // Arguments are the horizontal angle, near, far and aspect. A right angle gives 1 / tan(45
    // degrees) = 1 across, times 2 down. Depth is 1.5 z - 1.5 divided by w = z, so z = 1 maps to 0
    // and z = 3 to (4.5 - 1.5) / 3 = 1.
    m_context->setPerspectiveProjection(1.5707964f, 1.f, 3.f, 2.f);
    const math::float4x4& p = m_context->projectionTransform();
    EXPECT_NEAR(p[0][0], 1.f, 1e-6);
    EXPECT_NEAR(p[1][1], 2.f, 1e-6);
    EXPECT_FLOAT_EQ(p[2][2], 1.5f);
    EXPECT_FLOAT_EQ(p[2][3], -1.5f);
    EXPECT_EQ(p[3][2], 1.f);
}

TEST_F(CONTEXT_TEST, UnsupportedFactoriesThrowTheirMessages) {
    try {
        m_context->createCubeTexture("sky.pvr");
        FAIL();
    } catch (const GraphicsException& e) {
        EXPECT_EQ(messageOf(e), "Cube textures not supported");
    }
#if GR_GL_API == 1
    // No template has been added in this test, so the lookup fails, and the message carries the
    // name exactly as it was passed in.
    try {
        m_context->createShader("shaders/2d-sprite.fx", 0);
        FAIL();
    } catch (const GraphicsException& e) {
        EXPECT_EQ(messageOf(e), "Shader template shaders/2d-sprite.fx not found");
    }
#endif
}

#if GR_GL_API == 1
TEST_F(CONTEXT_TEST, ShadersAreClonedFromTheTemplateOfTheirBaseName) {
    context().addShaderTemplate(new test::TestShader);
    // Folder and file ending are dropped before the lookup, so the three names lead to the one
    // template called "test".
    for (const char* name : {"shaders/test.fx", "other/test", "test"}) {
        lang::Ptr<Shader> shader = m_context->createShader(name, 0);
        ASSERT_TRUE(shader) << name;
        EXPECT_EQ(shader->name(), "test");
    }
}

TEST_F(CONTEXT_TEST, TheProjectionIsLoadedIntoGL) {
    math::float4x4 m(1.f);
    m[0][3] = 7.f;
    m_context->setProjection(m);
    GLfloat column[16] = {};
    auto getFloatv = test::glEntry<void(GL_APIENTRY*)(GLenum, GLfloat*)>("glGetFloatv");
    getFloatv(GL_PROJECTION_MATRIX, column);
    // GL stores matrices by column, so row 0 of column 3 is element 3 * 4 + 0 = 12.
    EXPECT_EQ(column[12], 7.f);
}

TEST_F(CONTEXT_TEST, TheModelViewIsViewTimesWorldWithTheScaleBias) {
    math::float4x4 view(1.f);
    view[0][3] = 1.f;
    math::float4x4 world(2.f);
    // The constructor puts 2 on the whole diagonal. The last element goes back to 1 so that w is
    // not scaled as well.
    world[3][3] = 1.f;
    context().setViewMatrix(view);
    context().setWorldMatrix(world);
    // The bias acts on the vertex first: x becomes 0.5 x + 3, the world matrix doubles that to x +
    // 6, and the view adds 1 to give x + 7.
    context().applyModelViewMatrix(math::float4(0.5f, 3.f, 0.f, 0.f));
    const math::float4x4& mv = GL_State::sm_current.m_matrices[0];
    EXPECT_FLOAT_EQ(mv[0][0], 1.f); // 0.5 x 2
    EXPECT_FLOAT_EQ(mv[0][3], 7.f); // 1 + 2 x 3
    EXPECT_FLOAT_EQ(mv[3][3], 1.f);
    // Loads the view alone, so the offset falls from 7 to 1 once the world matrix and the bias are
    // gone.
    context().applyViewMatrix();
    EXPECT_FLOAT_EQ(GL_State::sm_current.m_matrices[0][0][3], 1.f);
}
#endif

TEST_F(CONTEXT_TEST, ExtensionsAreTheDriversTokens) {
    test::ExtensionOverride extensions("GL_OES_texture_npot");
    EXPECT_TRUE(context().isExtensionSupported("GL_OES_texture_npot"));
    // This name is the beginning of the listed one. A plain substring search would find it, so
    // whole tokens must be compared.
    EXPECT_FALSE(context().isExtensionSupported("GL_OES_texture"));
}

TEST_F(CONTEXT_TEST, ANewRenderTargetReadsMagentaOverItsWholeSize) {
    m_context->getRenderState2D().clip = Rect(0, 0, 2, 2);
    m_context->clear(0xFF0000FF, true, true, false); // leaves a small scissor box on
    lang::Ptr<Texture> target = m_context->createTexture(64, 32, 0, SurfaceFormat::SURFACE_A8R8G8B8,
                                                         Context::USAGE_RENDERTARGET);
    // Filling the new texture needs its own framebuffer bound for a while; the screen's has to be
    // bound again afterwards.
    EXPECT_EQ(glInteger(glenum::FRAMEBUFFER_BINDING), GLint(EAGLBackbufferFrameBuffer))
        << "drawing goes back to the screen";
    EXPECT_TRUE(GL_State::sm_current.m_caps[GL_SCISSOR_TEST]) << "the clip stays";

    m_context->setRenderTarget(target.ptr());
    EXPECT_EQ(glInteger(glenum::FRAMEBUFFER_BINDING),
              GLint(static_cast<GL_Texture*>(target.ptr())->framebufferId()));
    // The four corners and a middle pixel. GL clears only inside the scissor box, so with the 2 x
    // 2 clip still applied most of these would miss the fill.
    for (auto [x, y] : {std::pair{0, 0}, {63, 31}, {0, 31}, {63, 0}, {32, 16}})
        EXPECT_EQ(readPixel(x, y), NEW_TARGET) << x << "," << y;
    EXPECT_EQ(m_context->viewport(), Rect(0, 0, 64, 32));

    // Null selects the screen again and brings back its full viewport.
    m_context->setRenderTarget(nullptr);
    EXPECT_EQ(glInteger(glenum::FRAMEBUFFER_BINDING), GLint(EAGLBackbufferFrameBuffer));
    EXPECT_EQ(m_context->viewport(), Rect(0, 0, 480, 320));
}

TEST_F(CONTEXT_TEST, ARenderTargetMadeMidFrameLeavesTheScreensDrawingIntact) {
    // The screen's framebuffer is not number 0 here, so code that went back to 0 instead of this
    // one would be caught below.
    ASSERT_NE(EAGLBackbufferFrameBuffer, 0u);
    m_context->clear(0xFF0000FF, true, false, false);
    lang::Ptr<Texture> target = m_context->createTexture(16, 16, 0, SurfaceFormat::SURFACE_A8B8G8R8,
                                                         Context::USAGE_RENDERTARGET);
    m_context->getRenderState2D().clip = Rect(0, 0, 10, 10);
    m_context->clear(0xFFFF0000, true, false, false);
    EXPECT_EQ(screenPixel(5, 5), RED) << "the clear reached the screen";
    EXPECT_EQ(screenPixel(20, 20), BLUE);
}

TEST_F(CONTEXT_TEST, TheClipOfARenderTargetIsFlippedAgainstItsHeight) {
    lang::Ptr<Texture> target = m_context->createTexture(64, 32, 0, SurfaceFormat::SURFACE_A8B8G8R8,
                                                         Context::USAGE_RENDERTARGET);
    m_context->setRenderTarget(target.ptr());
    // Against a height of 32, rows 0 to 3 are GL rows 28 to 31. Flipped against the screen's 320
    // they would fall outside the target.
    m_context->getRenderState2D().clip = Rect(0, 0, 8, 4);
    m_context->clear(0xFF0000FF, true, false, false);
    EXPECT_EQ(readPixel(0, 31), BLUE) << "top-left of the target";
    EXPECT_EQ(readPixel(7, 28), BLUE);
    EXPECT_EQ(readPixel(0, 27), NEW_TARGET);
    EXPECT_EQ(readPixel(0, 0), NEW_TARGET);
}

TEST_F(CONTEXT_TEST, CaptureWritesTheTargetTopRowFirst) {
    m_context->clear(0xFF0000FF, true, false, false);
    // Only the top row turns red. GL hands out the bottom row first, so the red row comes first in
    // the output only if capture reverses the rows.
    m_context->getRenderState2D().clip = Rect(0, 0, 480, 1);
    m_context->clear(0xFFFF0000, true, false, false);
    io::ByteArrayOutputStream out(0);
    m_context->capture(out, io::FileFormat::RAW);
    const std::vector<unsigned char>& bytes = out.data();
    ASSERT_EQ(bytes.size(), 480u * 320u * 4u);
    EXPECT_EQ(bytes[0], 255); // top row red, as R, G, B, A
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(bytes[480 * 4 + 2], 255) << "second row blue";
    // Four bytes make a pixel, so the second from the end is the blue byte of the last one.
    EXPECT_EQ(bytes[bytes.size() - 2], 255) << "bottom row blue";
}

// Gives each test its own path, built from the API number and the test's name, so tests do not
// touch each other's files.
class CaptureFileTest : public ContextTest {
protected:
    std::string m_path = testing::TempDir() + "gles" + std::to_string(GR_GL_API) + "-" +
                         testing::UnitTest::GetInstance()->current_test_info()->name();

    void SetUp() override {
        // The existing file has known text, so a test can tell whether it was touched. Any raw
        // file left by an earlier run is removed, so one found later was written by this test.
        std::ofstream(m_path + ".bmp", std::ios::binary) << "keep me";
        std::remove((m_path + ".raw").c_str());
    }
    void TearDown() override {
        std::remove((m_path + ".bmp").c_str());
        std::remove((m_path + ".raw").c_str());
    }
    // A file that cannot be opened gives an empty string, the same as an empty file, so callers
    // compare with contents that are not empty.
    static std::string contents(const std::string& file) {
        std::string bytes;
        if (FILE* f = std::fopen(file.c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                bytes.append(buffer, n);
            std::fclose(f);
        }
        return bytes;
    }
};
using GL_SUITE(CaptureFileTest) = CaptureFileTest;

// Opening a file for writing would empty it, so the format has to be refused before that happens.
TEST_F(GL_SUITE(CaptureFileTest), ARefusedFormatLeavesTheFileAsItWas) {
    try {
        m_context->capture(m_path + ".bmp");
        FAIL();
    } catch (const io::IOException& e) {
        EXPECT_EQ(messageOf(e), "Unsupported ImageWriter file format BMP");
    }
    EXPECT_EQ(contents(m_path + ".bmp"), "keep me");
}

// A target without pixels cannot be captured, whatever the way out; a file stays.
TEST_F(GL_SUITE(CaptureFileTest), AnEmptyTargetIsRefused) {
    // Covers negative sizes and a zero on either side. The landscape swap turns (0, 320) into a
    // width of 320 and a height of 0.
    for (const auto& [w, h] : {std::pair{-1, -1}, std::pair{0, 320}, std::pair{480, 0}}) {
        m_context->reset(w, h);
        io::ByteArrayOutputStream out(0);
        EXPECT_THROW(m_context->capture(out, io::FileFormat::PNG), GraphicsException) << w;
        // A BMP path would otherwise raise an IOException. The GraphicsException shows that the
        // size is checked before the format.
        EXPECT_THROW(m_context->capture(m_path + ".bmp"), GraphicsException) << w;
        // The cast picks the overload that takes an image. Its null pointer does not matter,
        // because the size is refused all the same.
        EXPECT_THROW(m_context->capture(static_cast<Image*>(nullptr)), GraphicsException) << w;
        EXPECT_TRUE(out.data().empty());
    }
    EXPECT_EQ(contents(m_path + ".bmp"), "keep me");
}

TEST_F(GL_SUITE(CaptureFileTest), AnAcceptedFormatWritesTheFile) {
    m_context->clear(0xFF00FF00, true, false, false);
    m_context->capture(m_path + ".raw");
    const std::string raw = contents(m_path + ".raw");
    ASSERT_EQ(raw.size(), 480u * 320u * 4u);
    // One opaque green pixel. The length is passed because the text starts with a zero byte, which
    // would otherwise end the string at once.
    EXPECT_EQ(raw.substr(0, 4), std::string("\x00\xFF\x00\xFF", 4));
}

TEST_F(CONTEXT_TEST, TexturesCountInTheStatistics) {
    lang::Ptr<Texture> texture =
        m_context->createTexture(16, 8, 0, SurfaceFormat::SURFACE_R5G6B5, Context::USAGE_STATIC);
    EXPECT_EQ(m_context->statistics().textureCount, 1);
    // This format takes two bytes per pixel, so 16 x 8 pixels are 256 bytes.
    EXPECT_EQ(m_context->statistics().textureBytes, 16 * 8 * 2);
    EXPECT_THROW(
        m_context->createTexture(16, 8, 0, SurfaceFormat::SURFACE_DXT1, Context::USAGE_STATIC),
        GraphicsException);
    EXPECT_EQ(m_context->statistics().textureCount, 1) << "a failed texture is not counted";
    lang::Ptr<Texture> converted =
        m_context->createTexture(4, 4, 0, SurfaceFormat::SURFACE_R8G8B8, Context::USAGE_STATIC);
    // The texture reports the format it is stored in, which here is not the one requested.
    EXPECT_EQ(converted->format(), SurfaceFormat(SurfaceFormat::SURFACE_B8G8R8));
}

TEST_F(CONTEXT_TEST, ContextLossHandlingIsIdleWithoutTextureShadowing) {
    GLCallCounter calls;
    m_context->hibernateContext();
    m_context->resumeContext();
    EXPECT_EQ(calls.total(), 0);
}

} // namespace
} // namespace gr::GR_GL_NAMESPACE
