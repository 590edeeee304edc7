#pragma once

#include "gr/Rect.h"
#include "gr/gl/GL_Backend.h"
#include "math/float4x4.h"

#include <map>

namespace gr::GR_GL_NAMESPACE {

/// A complete GL render state. A material pass keeps one as the state it wants, and
/// the static instance sm_current mirrors what the GL context holds: every state change
/// of the back end goes through its setters, which call GL only when the wanted value
/// differs from the cached one (or when forced), then check the GL error.
class GL_State {
public:
    static const math::float4x4 IDENTITY;
    static constexpr int TEXTURE_UNITS = 8;

    /// The cache of the GL context's state; starts from the assumed GL defaults.
    static GL_State sm_current;

    /// The defaults below; no GL call.
    GL_State();

    /// Makes GL hold this record's pass state: culling, depth and blending, and in
    /// OpenGL ES 2.0 the program and the blend equation. With force the scalar values
    /// reach GL even when the cache matches; the capability switches always go
    /// through the cache.
    void begin(bool force) const;

    /// Capability switches. GL_TEXTURE_2D is tracked per active texture unit; a
    /// capability outside the tracked set is a programming error.
    static void enable(GLenum cap);
    static void disable(GLenum cap);

    /// The unit must lie below GL_TEXTURE0 + 8.
    static void activeTexture(GLenum texture, bool force = false);
    /// Binds to GL_TEXTURE_2D on the active unit.
    static void bindTexture(GLenum target, GLuint texture, bool force = false);
    /// GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
    static void bindBuffer(GLenum target, GLuint buffer);
    static void blendFunc(GLenum src, GLenum dst, bool force = false);
    static void depthFunc(GLenum func, bool force = false);
    static void depthMask(bool flag, bool force = false);
    static void cullFace(GLenum mode, bool force = false);
    static void frontFace(GLenum mode, bool force = false);
    static void lineWidth(float width, bool force = false);
    static void clearColor(float r, float g, float b, float a, bool force = false);
    /// A rectangle in GL window coordinates.
    static void viewport(int x, int y, int width, int height);
    /// As viewport; a negative size is sent as 0, and sent again on every call.
    static void scissor(int x, int y, int width, int height);

#if GR_GL_API == 1
    static void clientActiveTexture(GLenum texture, bool force = false);
    /// Records the mode the next matrix load is for: GL_MODELVIEW, GL_PROJECTION or
    /// GL_TEXTURE (the active unit's matrix). No GL call.
    static void setMatrixMode(GLenum mode);
    /// Loads a row-major matrix into the pending mode's slot; nothing happens when the
    /// slot holds the same bytes.
    static void loadMatrixf(const math::float4x4& m);
    /// GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_POINT_SIZE_ARRAY_OES, or
    /// GL_TEXTURE_COORD_ARRAY of the client-active unit; other values do nothing.
    static void enableClientState(GLenum array);
    static void disableClientState(GLenum array);
#else
    static void blendEquation(GLenum mode, bool force = false);
    static void useProgram(GLuint program, bool force = false);
#endif

    /// Makes sm_current a default record again, without GL calls.
    static void reset();

    bool m_cullEnabled = true;
    GLenum m_cullFace = GL_BACK;
    bool m_depthTest = true;
    bool m_depthMask = true;
    GLenum m_depthFunc = GL_LESS;
    bool m_blendEnabled = false;
    GLenum m_blendEquation = glenum::FUNC_ADD;
    GLenum m_blendSrc = GL_ONE;
    GLenum m_blendDst = GL_ZERO;
    GLuint m_program = 0;
    std::map<GLenum, bool> m_caps;
    /// 0 model-view, 1 projection, 2 to 9 the texture matrices of units 0 to 7.
    math::float4x4 m_matrices[10];
    /// (x, y, x + width, y + height) in GL window coordinates.
    Rect m_viewport{-10000, -10000, 10000, 10000};
    Rect m_scissor{-10000, -10000, 10000, 10000};
    GLenum m_clientActiveTexture = GL_TEXTURE0;
    GLenum m_activeTexture = GL_TEXTURE0;
    GLuint m_bindedTexture[TEXTURE_UNITS] = {};
    GLenum m_frontFace = GL_CCW;
    bool m_vertexArray = false;
    bool m_normalArray = false;
    bool m_colorArray = false;
#if GR_GL_API == 1
    GLenum m_matrixMode = GL_MODELVIEW;
    GLenum m_pendingMatrixMode = GL_MODELVIEW;
    bool m_pointSizeArray = false;
#endif
    bool m_texCoordArray[TEXTURE_UNITS] = {};
    GLuint m_arrayBuffer = 0;
    GLuint m_elementArrayBuffer = 0;
    float m_clearColor[4] = {0.f, 0.f, 0.f, 0.f};
    float m_lineWidth = 1.f;

private:
    static void setCapability(GLenum cap, bool enabled);
};

} // namespace gr::GR_GL_NAMESPACE
