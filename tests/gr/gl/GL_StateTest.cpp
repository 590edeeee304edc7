/*
 * Checks the static GL state cache: a setter should reach GL when its value differs from the one
 * in sm_current, or when it is forced. Each test makes a headless GL, so the cache starts at the
 * GL defaults, and then counts entry points by name with a GLCallCounter. The counter sees the
 * calls made while it lives, so it is created after any setup whose calls should not count. Some
 * tests also query GL or read pixels, to show that cache and driver agree. The last group is
 * compiled for GR_GL_API 1 alone and covers matrices, client arrays and per-unit texturing.
 */
#include "gr/gl/GL_State.h"

#include "GLTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gr::GR_GL_NAMESPACE {
namespace {

using test::GLCallCounter;

class StateCacheTest : public testing::Test {
protected:
    test::HeadlessGL m_gl{16, 16};
};
using GL_SUITE(StateCacheTest) = StateCacheTest;
#define STATE_TEST GL_SUITE(StateCacheTest)

TEST_F(STATE_TEST, ACapabilityReachesGLOnlyWhenItChanges) {
    GLCallCounter calls;
    // Disabling what is already off must cost nothing, which also proves that the cache starts
    // with blending off.
    GL_State::disable(GL_BLEND);
    EXPECT_EQ(calls.total(), 0) << "a fresh cache has blending off";
    GL_State::enable(GL_BLEND);
    GL_State::enable(GL_BLEND);
    EXPECT_EQ(calls.count("Enable"), 1);
    EXPECT_TRUE(GL_State::sm_current.m_caps[GL_BLEND]);
    GL_State::disable(GL_BLEND);
    EXPECT_EQ(calls.count("Disable"), 1);
    EXPECT_EQ(calls.total(), 2);
}

// Runs one script over a table of setters. Variant 0 must be the GL default and variant 1 must
// differ from it, so the sequence 0, 1, 1, 0 gives no call, one call, no call and one more: two in
// total.
TEST_F(STATE_TEST, ScalarSettersCallGLOnlyOnAChange) {
    struct Case {
        const char* entry;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*set)(int variant);
    };
    const Case cases[] = {
        {"BlendFunc", [](int v) { GL_State::blendFunc(GL_ONE, v ? GL_ONE : GL_ZERO); }},
        {"DepthFunc", [](int v) { GL_State::depthFunc(v ? GL_LEQUAL : GL_LESS); }},
        {"DepthMask", [](int v) { GL_State::depthMask(v == 0); }},
        {"CullFace", [](int v) { GL_State::cullFace(v ? GL_FRONT : GL_BACK); }},
        {"FrontFace", [](int v) { GL_State::frontFace(v ? GL_CW : GL_CCW); }},
        {"LineWidth", [](int v) { GL_State::lineWidth(v ? 3.f : 1.f); }},
        {"ClearColor", [](int v) { GL_State::clearColor(0.f, 0.f, 0.f, v ? 0.5f : 0.f); }},
        {"ActiveTexture", [](int v) { GL_State::activeTexture(GL_TEXTURE0 + GLenum(v)); }},
        {"BindTexture", [](int v) { GL_State::bindTexture(GL_TEXTURE_2D, GLuint(v)); }},
        {"BindBuffer", [](int v) { GL_State::bindBuffer(GL_ARRAY_BUFFER, GLuint(v)); }},
#if GR_GL_API == 1
        {"ClientActiveTexture",
         [](int v) { GL_State::clientActiveTexture(GL_TEXTURE0 + GLenum(v)); }},
#else
        {"BlendEquation",
         [](int v) { GL_State::blendEquation(v ? GL_FUNC_SUBTRACT : GL_FUNC_ADD); }},
        {"UseProgram", [](int v) { GL_State::useProgram(GLuint(v)); }},
#endif
    };
    testing::internal::CaptureStdout(); // program 1 does not exist: GL reports it
    for (const Case& c : cases) {
        // Every case starts from the defaults again, otherwise values left by an earlier row could
        // hide or add a call. It comes before the counter so that nothing it does is counted.
        GL_State::reset();
        GLCallCounter calls;
        c.set(0);
        EXPECT_EQ(calls.total(), 0) << c.entry << ": the default is cached";
        c.set(1);
        c.set(1);
        EXPECT_EQ(calls.count(c.entry), 1) << c.entry;
        c.set(0);
        EXPECT_EQ(calls.count(c.entry), 2) << c.entry;
        // The total equals the count of the named entry, so the setter made no other GL call on
        // the side.
        EXPECT_EQ(calls.total(), 2) << c.entry;
    }
    // The captured text is dropped. The call is still needed, because googletest allows one stdout
    // capture at a time and a later test starts its own.
    testing::internal::GetCapturedStdout();
}

// Each unit has its own slot in m_bindedTexture. Texture 7 goes to unit 3, and binding 0 on unit 0
// then matches that unit's slot and is skipped. A single shared slot would hold 7 and send a
// second BindTexture.
TEST_F(STATE_TEST, TextureBindingsAreCachedPerUnit) {
    GLCallCounter calls;
    GL_State::activeTexture(GL_TEXTURE3);
    GL_State::bindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(calls.count("BindTexture"), 0);
    GL_State::bindTexture(GL_TEXTURE_2D, 7);
    GL_State::activeTexture(GL_TEXTURE0);
    GL_State::bindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(calls.count("BindTexture"), 1);
    EXPECT_EQ(GL_State::sm_current.m_bindedTexture[3], 7u);
    EXPECT_EQ(GL_State::sm_current.m_bindedTexture[0], 0u);
}

// The values passed are the cached defaults, so without the final true none of these calls would
// reach GL.
TEST_F(STATE_TEST, ForcedSettersCallGLEvenWhenTheCacheMatches) {
    GLCallCounter calls;
    GL_State::depthFunc(GL_LESS, true);
    GL_State::activeTexture(GL_TEXTURE0, true);
    GL_State::bindTexture(GL_TEXTURE_2D, 0, true);
    EXPECT_EQ(calls.count("DepthFunc"), 1);
    EXPECT_EQ(calls.count("ActiveTexture"), 1);
    EXPECT_EQ(calls.count("BindTexture"), 1);
}

// With force, begin sends the scalar values each time, so two calls give two of each. Capabilities
// are still compared with the cache: the first begin enables two, the second finds them on.
TEST_F(STATE_TEST, ForcedBeginSendsEveryScalarButSwitchesCapabilitiesOnlyOnChange) {
    GL_State pass;
    GLCallCounter calls;
    pass.begin(true);
    pass.begin(true);
    for (const char* entry : {"CullFace", "DepthMask", "DepthFunc", "BlendFunc"})
        EXPECT_EQ(calls.count(entry), 2) << entry;
#if GR_GL_API == 2
    EXPECT_EQ(calls.count("UseProgram"), 2);
    EXPECT_EQ(calls.count("BlendEquation"), 2);
#endif
    // Culling and depth testing are wanted and were off; blending stays off.
    EXPECT_EQ(calls.count("Enable"), 2);
    EXPECT_EQ(calls.count("Disable"), 0);

    calls.clear();
    // The cache now matches the pass completely, so an unforced begin has nothing to send.
    pass.begin(false);
    EXPECT_EQ(calls.total(), 0);
}

TEST_F(STATE_TEST, ViewportAndScissorReachGLOnceForTheSameRectangle) {
    GLCallCounter calls;
    GL_State::viewport(0, 260, 100, 50);
    GL_State::viewport(0, 260, 100, 50);
    GL_State::scissor(1, 2, 3, 4);
    GL_State::scissor(1, 2, 3, 4);
    EXPECT_EQ(calls.count("Viewport"), 1);
    EXPECT_EQ(calls.count("Scissor"), 1);
    // The cache keeps edges rather than sizes: y 260 plus height 50 gives the bottom edge 310.
    EXPECT_EQ(GL_State::sm_current.m_viewport, Rect(0, 260, 100, 310));

    // GL answers with x, y, width and height, so index 3 is the height 50 and not the cached edge
    // 310.
    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[1], 260);
    EXPECT_EQ(viewport[3], 50);
}

// GL rejects a negative scissor width, so -5 is sent as 0. The cached rectangle is built from the
// clamped size: right edge 10 + 0 = 10, bottom edge 10 + 4 = 14. The repeated call is sent again,
// unlike a repeat with a valid size.
TEST_F(STATE_TEST, ANegativeScissorSizeIsSentAsZeroOnEveryCall) {
    GLCallCounter calls;
    GL_State::scissor(10, 10, -5, 4);
    GL_State::scissor(10, 10, -5, 4);
    EXPECT_EQ(calls.count("Scissor"), 2);
    GLint box[4] = {};
    gl.GetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 0);
    EXPECT_EQ(box[3], 4);
    EXPECT_EQ(GL_State::sm_current.m_scissor, Rect(10, 10, 10, 14));
}

TEST_F(STATE_TEST, ResetForgetsWhatGLHolds) {
    GL_State::enable(GL_DEPTH_TEST);
    // GL still has depth testing on, but the cache is back at off, so the next enable counts as a
    // change and is sent.
    GL_State::reset();
    GLCallCounter calls;
    GL_State::enable(GL_DEPTH_TEST);
    EXPECT_EQ(calls.count("Enable"), 1);
}

// A context made current for the first time holds the GL defaults, and the cache
// starts over with it: a clear colour the last context had still reaches GL.
TEST_F(STATE_TEST, ANewContextStartsTheCacheOver) {
    GL_State::clearColor(1, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(test::readPixel(0, 0), 0xFF0000FFu);

    lang::Ptr<eagl::EAGLContext> second(eagl::EAGLContext::create(
        GR_GL_API == 1 ? eagl::RENDERING_API_OPENGLES1 : eagl::RENDERING_API_OPENGLES2));
    ASSERT_TRUE(second);
    eagl::HeadlessDrawable drawable(16, 16);
    ASSERT_TRUE(eagl::EAGLContext::setCurrentContext(second.ptr()));
    {
        eagl::ViewFramebuffer view(second.ptr(), &drawable, true);
        ASSERT_TRUE(view.create());
        // This is the colour the first context was given. Had the cache carried over, the call
        // would be skipped and the clear would use the second context's default colour instead of
        // red.
        GL_State::clearColor(1, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(test::readPixel(0, 0), 0xFF0000FFu);
        // Leaves green in the cache as a marker. The first context was last given red, so the
        // green channel read at the end tells whether the cache was kept (1) or restarted (0).
        GL_State::clearColor(0, 1, 0, 1);
    }
    // Making the first context current again is no first time: the cache stays.
    ASSERT_TRUE(eagl::EAGLContext::setCurrentContext(m_gl.context()));
    EXPECT_EQ(GL_State::sm_current.m_clearColor[1], 1.f);
}

TEST_F(STATE_TEST, SnapshotsAreIndependentCopies) {
    GL_State::enable(GL_SCISSOR_TEST);
    GL_State::viewport(1, 2, 3, 4);
    GL_State snapshot = GL_State::sm_current;
    GL_State::disable(GL_SCISSOR_TEST);
    EXPECT_TRUE(snapshot.m_caps[GL_SCISSOR_TEST]);
    // Given as x, y, width and height, held as edges: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(snapshot.m_viewport, Rect(1, 2, 4, 6));
    // Assigning the snapshot puts the whole cached state back, including the capability switched
    // off since.
    GL_State::sm_current = snapshot;
    EXPECT_TRUE(GL_State::sm_current.m_caps[GL_SCISSOR_TEST]);
}

TEST_F(STATE_TEST, AGLErrorIsLoggedWithTheOperationAndTheCodeAndTheValueStays) {
    testing::internal::CaptureStdout();
    // GL_TEXTURE_2D is not a comparison function, so GL refuses it. The cache stores the requested
    // value whatever GL answers.
    GL_State::depthFunc(GL_TEXTURE_2D);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GL error 0x0500 in depthFunc\n");
    EXPECT_EQ(GL_State::sm_current.m_depthFunc, GLenum(GL_TEXTURE_2D));
}

// EXPECT_DEATH runs the statement in a child process, so the cache of this process is untouched.
// The second argument is a regular expression matched against the error output, hence the escaped
// parentheses.
TEST_F(STATE_TEST, ProgrammingErrorsStop) {
    EXPECT_DEATH(GL_State::activeTexture(GL_TEXTURE0 + 8),
                 "texture - GL_TEXTURE0 < sizeof\\(sm_current.m_bindedTexture\\)");
    // This names a parameter and not a capability, so the fixed key set has no entry for it.
    EXPECT_DEATH(GL_State::enable(GL_POLYGON_OFFSET_UNITS),
                 "sm_current.m_caps.count\\(capModified\\)");
}

TEST_F(STATE_TEST, TheCapabilitySetHasItsFixedKeys) {
    const GL_State fresh;
#if GR_GL_API == 1
    EXPECT_EQ(fresh.m_caps.size(), 42u);
    EXPECT_TRUE(fresh.m_caps.at(GL_MULTISAMPLE));
#else
    EXPECT_EQ(fresh.m_caps.size(), 18u);
#endif
    // Everything starts off except key 0x809D, which is GL_MULTISAMPLE, checked by name above
    // where GR_GL_API is 1.
    for (const auto& [cap, on] : fresh.m_caps)
        EXPECT_TRUE(!on || cap == 0x809D) << std::hex << cap;
    // Eight consecutive keys starting at GL_TEXTURE_2D, one per texture unit. Looking them up with
    // count cannot insert a missing key.
    for (GLenum key = 0x0DE1; key <= 0x0DE8; ++key)
        EXPECT_EQ(fresh.m_caps.count(key), 1u) << std::hex << key;
}

#if GR_GL_API == 1

// GL_TEXTURE_2D is remembered under a key that depends on the active unit: unit 3 uses 0x0DE1 + 3
// = 0x0DE4, unit 0 uses 0x0DE1 itself. Enabling it on both units therefore takes two calls.
TEST_F(STATE_TEST, TexturingIsSwitchedPerUnit) {
    GLCallCounter calls;
    GL_State::activeTexture(GL_TEXTURE3);
    GL_State::enable(GL_TEXTURE_2D);
    GL_State::activeTexture(GL_TEXTURE0);
    GL_State::enable(GL_TEXTURE_2D);
    EXPECT_EQ(calls.count("Enable"), 2);
    EXPECT_TRUE(GL_State::sm_current.m_caps[0x0DE1 + 3]);
}

// setMatrixMode only notes the wanted mode, and loadMatrixf sends it together with a matrix that
// has changed. The projection slot already holds the identity, so m_matrixMode, the mode GL is in,
// stays at modelview.
TEST_F(STATE_TEST, AMatrixLoadIsSkippedWhenTheSlotHoldsTheSameBytes) {
    GLCallCounter calls;
    GL_State::setMatrixMode(GL_PROJECTION);
    GL_State::loadMatrixf(GL_State::IDENTITY);
    EXPECT_EQ(calls.total(), 0) << "not even the matrix mode changes";
    EXPECT_EQ(GL_State::sm_current.m_matrixMode, GLenum(GL_MODELVIEW));
}

// The matrix is indexed [row][column], while GL stores columns one after another. So m[0][3]
// arrives at 3 * 4 + 0 = 12 and m[1][0] at 0 * 4 + 1 = 1.
TEST_F(STATE_TEST, AMatrixReachesGLColumnMajorInItsMode) {
    math::float4x4 m(1.f);
    m[0][3] = 5.f; // translation x
    m[1][0] = 2.f;
    GLCallCounter calls;
    GL_State::setMatrixMode(GL_PROJECTION);
    GL_State::loadMatrixf(m);
    GL_State::loadMatrixf(m);
    EXPECT_EQ(calls.count("MatrixMode"), 1);
    EXPECT_EQ(calls.count("LoadMatrixf"), 1);

    auto getFloatv = test::glEntry<void(GL_APIENTRY*)(GLenum, GLfloat*)>("glGetFloatv");
    GLfloat column[16] = {};
    getFloatv(GL_PROJECTION_MATRIX, column);
    EXPECT_EQ(column[12], 5.f);
    EXPECT_EQ(column[1], 2.f);
    // The cached copy keeps the row order of the caller's matrix, so a later load can be compared
    // byte for byte without transposing.
    EXPECT_EQ(std::memcmp(&GL_State::sm_current.m_matrices[1], &m, sizeof(m)), 0);
}

// Texture matrices start at slot 2 and are indexed by active unit: unit 2 uses slot 2 + 2 = 4,
// while slot 2 belongs to unit 0 and keeps the identity.
TEST_F(STATE_TEST, TextureMatricesHaveASlotPerUnit) {
    math::float4x4 m(2.f);
    GL_State::activeTexture(GL_TEXTURE2);
    GL_State::setMatrixMode(GL_TEXTURE);
    GL_State::loadMatrixf(m);
    EXPECT_EQ(GL_State::sm_current.m_matrices[4][0][0], 2.f);
    EXPECT_EQ(GL_State::sm_current.m_matrices[2][0][0], 1.f);
}

TEST_F(STATE_TEST, ClientArraysAreSwitchedOncePerFlagAndPerClientUnit) {
    GLCallCounter calls;
    GL_State::clientActiveTexture(GL_TEXTURE1);
    GL_State::enableClientState(GL_TEXTURE_COORD_ARRAY);
    GL_State::enableClientState(GL_TEXTURE_COORD_ARRAY);
    EXPECT_TRUE(GL_State::sm_current.m_texCoordArray[1]);
    EXPECT_FALSE(GL_State::sm_current.m_texCoordArray[0]);
    GL_State::enableClientState(GL_VERTEX_ARRAY);
    // The normal array is already off, so this sends nothing.
    GL_State::disableClientState(GL_NORMAL_ARRAY);
    // GL_BLEND is no client array, and the call is ignored. The two counted calls are the texture
    // coordinates of unit 1 and the vertex array.
    GL_State::enableClientState(GL_BLEND);
    EXPECT_EQ(calls.count("EnableClientState"), 2);
    EXPECT_EQ(calls.count("DisableClientState"), 0);
}

#endif

} // namespace
} // namespace gr::GR_GL_NAMESPACE
