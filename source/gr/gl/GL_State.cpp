/*
 * Mirrors the GL context's state in sm_current, so that a redundant change costs a comparison
 * instead of a GL call. Setters compare the wanted value with the mirror, store it, call GL and
 * check for an error; begin() runs a pass's record through them. Order matters for per-unit state:
 * textures and texture matrices are filed under the active unit, texture coordinate arrays under
 * the client-active one. The mirror holds only while changes go through these setters, and reset()
 * is registered to start it afresh for a new context.
 */
#include "gr/gl/GL_State.h"

#include "gr/gl/GL_Error.h"
#include "gr/gl/GL_Functions.h"
#include "lang/Assert.h"
#include "platform/EAGL/EAGLContext.h"

#include <cstring>

namespace gr::GR_GL_NAMESPACE {

namespace {
// Records value in its cache slot and applies it to GL, unless the slot holds it already.
template <class T, class Apply>
void updateCached(T& slot, const T& value, bool force, const char* call, Apply apply) {
    // force skips only the comparison; the slot is still written, so cache and GL agree
    // afterwards.
    if (!force && slot == value)
        return;
    slot = value;
    apply();
    checkGLError(call);
}
} // namespace

// IDENTITY is defined first: the default record copies it into every matrix slot.
const math::float4x4 GL_State::IDENTITY(1.f);
GL_State GL_State::sm_current;

namespace {

// loadMatrixf() uses memcmp, which needs a matrix to be 16 floats of 4 bytes without padding.
static_assert(sizeof(math::float4x4) == 64, "matrices are compared as 64 raw bytes");

// Base of eight cache keys, GL_TEXTURE_2D + 0 to GL_TEXTURE_2D + 7, one for each texture unit.
constexpr GLenum TEXTURE_2D_UNIT0 = GL_TEXTURE_2D;

#if GR_GL_API == 1
// A capability must be listed here before enable() or disable() can take it, as setCapability()
// asserts that its key exists. GL_TEXTURE_2D is absent because the constructor adds a key for each
// unit.
const GLenum TRACKED_CAPS[] = {GL_VERTEX_ARRAY,
                               GL_NORMAL_ARRAY,
                               GL_COLOR_ARRAY,
                               GL_TEXTURE_COORD_ARRAY,
                               GL_NORMALIZE,
                               GL_RESCALE_NORMAL,
                               GL_CLIP_PLANE0,
                               GL_CLIP_PLANE1,
                               GL_CLIP_PLANE2,
                               GL_CLIP_PLANE3,
                               GL_CLIP_PLANE4,
                               GL_CLIP_PLANE5,
                               GL_FOG,
                               GL_LIGHTING,
                               GL_COLOR_MATERIAL,
                               GL_LIGHT0,
                               GL_POINT_SMOOTH,
                               GL_LINE_SMOOTH,
                               GL_MULTISAMPLE,
                               GL_SAMPLE_ALPHA_TO_ONE,
                               GL_ALPHA_TEST,
                               GL_COLOR_LOGIC_OP,
                               GL_CULL_FACE,
                               GL_POLYGON_OFFSET_FILL,
                               GL_SAMPLE_ALPHA_TO_COVERAGE,
                               GL_SAMPLE_COVERAGE,
                               GL_SAMPLE_COVERAGE_INVERT,
                               GL_SCISSOR_TEST,
                               GL_STENCIL_TEST,
                               GL_DEPTH_TEST,
                               GL_BLEND,
                               GL_DITHER,
                               GL_POINT_SIZE_ARRAY_OES,
                               GL_POINT_SPRITE_OES};
#else
const GLenum TRACKED_CAPS[] = {GL_CULL_FACE,
                               GL_POLYGON_OFFSET_FILL,
                               GL_SAMPLE_ALPHA_TO_COVERAGE,
                               GL_SAMPLE_COVERAGE,
                               GL_SAMPLE_COVERAGE_INVERT,
                               GL_SCISSOR_TEST,
                               GL_STENCIL_TEST,
                               GL_DEPTH_TEST,
                               GL_BLEND,
                               GL_DITHER};
#endif

} // namespace

// m_cullEnabled starts true while m_caps[GL_CULL_FACE] starts false: the first is what a pass
// wants, the second what GL was last told. After a reset(), begin() on a default record therefore
// does enable culling.
GL_State::GL_State() {
    for (GLenum cap : TRACKED_CAPS)
        m_caps[cap] = false;
    for (int unit = 0; unit < TEXTURE_UNITS; ++unit)
        m_caps[TEXTURE_2D_UNIT0 + unit] = false;
#if GR_GL_API == 1
    m_caps[GL_MULTISAMPLE] = true;
#endif
    for (math::float4x4& m : m_matrices)
        m = IDENTITY;
}

// Reads this record but writes sm_current through the setters, so one record can serve many
// passes. Viewport, scissor, front face and line width are not applied here and keep their last
// values.
void GL_State::begin(bool force) const {
    if (m_cullEnabled)
        enable(GL_CULL_FACE);
    else
        disable(GL_CULL_FACE);
    cullFace(m_cullFace, force);
    if (m_depthTest)
        enable(GL_DEPTH_TEST);
    else
        disable(GL_DEPTH_TEST);
    depthMask(m_depthMask, force);
    depthFunc(m_depthFunc, force);
    if (m_blendEnabled)
        enable(GL_BLEND);
    else
        disable(GL_BLEND);
    blendFunc(m_blendSrc, m_blendDst, force);
#if GR_GL_API == 2
    useProgram(m_program, force);
    blendEquation(m_blendEquation, force);
#endif
}

void GL_State::setCapability(GLenum cap, bool enabled) {
    // With unit 3 active, GL_TEXTURE_2D is looked up as GL_TEXTURE_2D + 3, so the unit must be
    // selected beforehand. GL itself receives the plain cap and applies it to its active unit.
    const GLenum capModified =
        cap == GL_TEXTURE_2D ? TEXTURE_2D_UNIT0 + (sm_current.m_activeTexture - GL_TEXTURE0) : cap;
    LANG_ASSERT(sm_current.m_caps.count(capModified));
    bool& cached = sm_current.m_caps[capModified];
    if (cached == enabled)
        return;
    cached = enabled;
    if (enabled) {
        gl.Enable(cap);
        checkGLError("enable");
    } else {
        gl.Disable(cap);
        checkGLError("disable");
    }
}

void GL_State::enable(GLenum cap) {
    setCapability(cap, true);
}

void GL_State::disable(GLenum cap) {
    setCapability(cap, false);
}

void GL_State::activeTexture(GLenum texture, bool force) {
    // The subtraction is unsigned, so a value below GL_TEXTURE0 wraps to a huge number and fails
    // too. bindTexture() and loadMatrixf() index arrays by the stored unit without checking it
    // again.
    LANG_ASSERT(texture - GL_TEXTURE0 <
                sizeof(sm_current.m_bindedTexture) / sizeof(sm_current.m_bindedTexture[0]));
    updateCached(sm_current.m_activeTexture, texture, force, "activeTexture",
                 [&] { gl.ActiveTexture(texture); });
}

// Call activeTexture() first: with unit 2 active, only m_bindedTexture[2] is compared and written.
// The slot does not record the target.
void GL_State::bindTexture(GLenum target, GLuint texture, bool force) {
    updateCached(sm_current.m_bindedTexture[sm_current.m_activeTexture - GL_TEXTURE0], texture,
                 force, "bindTexture", [&] { gl.BindTexture(target, texture); });
}

// A target other than GL_ARRAY_BUFFER lands in the element array slot.
void GL_State::bindBuffer(GLenum target, GLuint buffer) {
    GLuint& bound =
        target == GL_ARRAY_BUFFER ? sm_current.m_arrayBuffer : sm_current.m_elementArrayBuffer;
    updateCached(bound, buffer, false, "bindBuffer", [&] { gl.BindBuffer(target, buffer); });
}

// One GL call carries both factors, so a change in either sends the pair.
void GL_State::blendFunc(GLenum src, GLenum dst, bool force) {
    if (!force && sm_current.m_blendSrc == src && sm_current.m_blendDst == dst)
        return;
    sm_current.m_blendSrc = src;
    sm_current.m_blendDst = dst;
    gl.BlendFunc(src, dst);
    checkGLError("blendFunc");
}

void GL_State::depthFunc(GLenum func, bool force) {
    updateCached(sm_current.m_depthFunc, func, force, "depthFunc", [&] { gl.DepthFunc(func); });
}

// The mask also governs depth clears in GL, so it must be true when the depth buffer is to be
// cleared.
void GL_State::depthMask(bool flag, bool force) {
    updateCached(sm_current.m_depthMask, flag, force, "depthMask",
                 [&] { gl.DepthMask(flag ? GL_TRUE : GL_FALSE); });
}

void GL_State::cullFace(GLenum mode, bool force) {
    updateCached(sm_current.m_cullFace, mode, force, "cullFace", [&] { gl.CullFace(mode); });
}

void GL_State::frontFace(GLenum mode, bool force) {
    updateCached(sm_current.m_frontFace, mode, force, "frontFace", [&] { gl.FrontFace(mode); });
}

void GL_State::lineWidth(float width, bool force) {
    updateCached(sm_current.m_lineWidth, width, force, "lineWidth", [&] { gl.LineWidth(width); });
}

void GL_State::clearColor(float r, float g, float b, float a, bool force) {
    float* cached = sm_current.m_clearColor;
    if (!force && cached[0] == r && cached[1] == g && cached[2] == b && cached[3] == a)
        return;
    cached[0] = r;
    cached[1] = g;
    cached[2] = b;
    cached[3] = a;
    gl.ClearColor(r, g, b, a);
    checkGLError("clearColor");
}

// Cached by edges: viewport(10, 20, 100, 50) becomes (10, 20, 110, 70). The default rectangle,
// -10000 to 10000, differs from an ordinary viewport, so the first one is sent.
void GL_State::viewport(int x, int y, int width, int height) {
    updateCached(sm_current.m_viewport, Rect(x, y, x + width, y + height), false, "viewport",
                 [&] { gl.Viewport(x, y, width, height); });
}

void GL_State::scissor(int x, int y, int width, int height) {
    // Compares the size as given, before clamping: (5, 5, -3, 4) is looked up as (5, 5, 2, 9) but
    // stored below as (5, 5, 5, 9). GL rejects negative sizes, hence the clamp.
    if (sm_current.m_scissor == Rect(x, y, x + width, y + height))
        return;
    width = width < 0 ? 0 : width;
    height = height < 0 ? 0 : height;
    sm_current.m_scissor = Rect(x, y, x + width, y + height);
    gl.Scissor(x, y, width, height);
    checkGLError("scissor");
}

#if GR_GL_API == 1

void GL_State::clientActiveTexture(GLenum texture, bool force) {
    updateCached(sm_current.m_clientActiveTexture, texture, force, "clientActiveTexture",
                 [&] { gl.ClientActiveTexture(texture); });
}

// GL learns of the mode in loadMatrixf(), and only when the matrix differs as well.
void GL_State::setMatrixMode(GLenum mode) {
    sm_current.m_pendingMatrixMode = mode;
}

void GL_State::loadMatrixf(const math::float4x4& m) {
    const GLenum mode = sm_current.m_pendingMatrixMode;
    // GL_MODELVIEW and GL_PROJECTION are consecutive values and give slots 0 and 1; GL_TEXTURE
    // with unit 3 active gives 2 + 3 = 5.
    const int slot = mode == GL_TEXTURE ? 2 + int(sm_current.m_activeTexture - GL_TEXTURE0)
                                        : int(mode - GL_MODELVIEW);
    if (std::memcmp(&sm_current.m_matrices[slot], &m, sizeof(m)) == 0)
        return;
    sm_current.m_matrices[slot] = m;
    // m_matrixMode is the mode GL holds, which can lag behind the pending one while unchanged
    // matrices are skipped.
    if (sm_current.m_matrixMode != mode) {
        sm_current.m_matrixMode = mode;
        gl.MatrixMode(mode);
        checkGLError("loadMatrixf");
    }
    const math::float4x4 columnMajor = m.transpose();
    gl.LoadMatrixf(columnMajor.data());
    checkGLError("loadMatrixf");
}

namespace {

// Points into sm_current, so the callers test and write the same flag; null makes them return
// without a GL call. Texture coordinates follow clientActiveTexture(), not activeTexture().
bool* clientStateFlag(GLenum array) {
    GL_State& s = GL_State::sm_current;
    switch (array) {
    case GL_VERTEX_ARRAY:
        return &s.m_vertexArray;
    case GL_NORMAL_ARRAY:
        return &s.m_normalArray;
    case GL_COLOR_ARRAY:
        return &s.m_colorArray;
    case GL_POINT_SIZE_ARRAY_OES:
        return &s.m_pointSizeArray;
    case GL_TEXTURE_COORD_ARRAY:
        return &s.m_texCoordArray[s.m_clientActiveTexture - GL_TEXTURE0];
    default:
        return nullptr;
    }
}

} // namespace

void GL_State::enableClientState(GLenum array) {
    bool* flag = clientStateFlag(array);
    if (!flag || *flag)
        return;
    *flag = true;
    gl.EnableClientState(array);
    checkGLError("enableClientState");
}

void GL_State::disableClientState(GLenum array) {
    bool* flag = clientStateFlag(array);
    if (!flag || !*flag)
        return;
    *flag = false;
    gl.DisableClientState(array);
    checkGLError("disableClientState");
}

#else

void GL_State::blendEquation(GLenum mode, bool force) {
    updateCached(sm_current.m_blendEquation, mode, force, "blendEquation",
                 [&] { gl.BlendEquation(mode); });
}

// GL may reuse a deleted program's number. A stale number in the cache would then suppress a
// needed call, so a program in use is replaced by 0 through here before its deletion.
void GL_State::useProgram(GLuint program, bool force) {
    updateCached(sm_current.m_program, program, force, "useProgram",
                 [&] { gl.UseProgram(program); });
}

#endif

// Valid only when the context really is at its defaults. Otherwise needed calls are skipped: with
// program 7 still in use, useProgram(0) would match the fresh cache and do nothing.
void GL_State::reset() {
    sm_current = GL_State();
}

namespace {

// The cache is the process's, and a new context starts from the GL defaults.
const bool s_resetsForNewContexts =
    (eagl::EAGLContext::addFirstCurrentListener(&GL_State::reset), true);

} // namespace

} // namespace gr::GR_GL_NAMESPACE
