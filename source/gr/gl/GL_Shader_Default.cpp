/*
 * Draws with OpenGL ES 1.1 fixed-function state instead of programs, and builds the stock
 * materials that clones are made from. Setters keep most parameters in the material, while
 * matrices go straight to the context. The order is begin, matrices, beginPass, drawing, end;
 * beginPass translates the stored parameters and the template's flags into GL state. A template
 * and its clones share one object holding flags, sort mode and the begin marker, so changing the
 * sort mode or calling begin on one affects them all.
 */
#include "gr/gl/GL_Shader_Default.h"

#if GR_GL_API == 1

#include "gr/gl/GL_Context.h"
#include "gr/gl/GL_Error.h"
#include "gr/gl/GL_Functions.h"
#include "gr/gl/GL_State.h"
#include "gr/gl/GL_TextureObject.h"
#include "lang/Assert.h"

#include <cstring>

namespace gr::gles1 {

namespace {

// Relies on eight consecutive enum values from first on: first + 7 is accepted, first + 8 is not.
bool isLight(Shader::ParamType type, Shader::ParamType first) {
    return type >= first && type < first + 8;
}

// Relies on x, y, z and w lying next to each other in memory, as the GL vector calls read four
// floats. The pointer is valid only as long as v lives.
const float* floats(const math::float4& v) {
    return &v.x;
}

} // namespace

GL_Shader_Default::GL_Shader_Default(GL_Context* context, const std::string& name, int flags)
    : m_shared(new Shared(context, flags)), m_name(name) {
    // The copy constructor leaves this out, because a clone starts from a material that was
    // already constructed this way.
    loadGLFunctions();
}

GL_Shader_Default::GL_Shader_Default(const GL_Shader_Default& other)
    : GL_Shader(), m_shared(other.m_shared), m_baseMap(other.m_baseMap),
      m_secondMap(other.m_secondMap), m_lightPosition(other.m_lightPosition),
      m_lightColor(other.m_lightColor), m_ambient(other.m_ambient), m_diffuse(other.m_diffuse),
      m_specular(other.m_specular), m_scaleBias(other.m_scaleBias), m_lineWidth(other.m_lineWidth),
      m_alphaFactor(other.m_alphaFactor), m_name(other.m_name), m_blendSrc(other.m_blendSrc),
      m_blendDst(other.m_blendDst) {}

GL_Shader_Default::~GL_Shader_Default() = default;

Shader* GL_Shader_Default::clone() const {
    return new GL_Shader_Default(*this);
}

void GL_Shader_Default::setBlend(GLenum source, GLenum destination) {
    m_blendSrc = source;
    m_blendDst = destination;
}

void GL_Shader_Default::setTexture(const char* name, BaseTexture* texture) {
    // Names are compared exactly and must not be null. An unknown name is ignored, so shared
    // drawing code may set parameters this pipeline lacks.
    if (std::strcmp(name, "BASEMAP") == 0)
        m_baseMap = texture;
    else if (std::strcmp(name, "BASEMAP1") == 0)
        m_secondMap = texture;
}

void GL_Shader_Default::setMatrix(ParamType type, const math::float4x4& m) {
    // The marker belongs to the shared part, so begin on any clone of the template satisfies this
    // check. The matrices are not kept in the material and a clone does not carry them.
    LANG_ASSERT(m_shared->m_inBegin);
    GL_Context* context = m_shared->m_context;
    switch (type) {
    case PARAM_WORLDTM:
        context->setWorldMatrix(m);
        break;
    case PARAM_VIEWTM:
        context->setViewMatrix(m);
        break;
    case PARAM_PROJTM:
        context->setProjection(m);
        break;
    default:
        break;
    }
}

void GL_Shader_Default::setVector(ParamType type, const math::float4& v) {
    // All eight light indices write the same fields, so the last call wins: LIGHTP0 followed by
    // LIGHTP3 leaves only the second position.
    if (isLight(type, PARAM_LIGHTP0))
        m_lightPosition = v;
    else if (isLight(type, PARAM_LIGHTC0))
        m_lightColor = v;
    else if (type == PARAM_CAMERAP && m_shared->m_sort != SORT_NONE)
        m_shared->m_context->sortCameraPosition() = v;
}

void GL_Shader_Default::setVector(const char* name, const math::float4& v) {
    if (std::strcmp(name, "AMBIENTC") == 0)
        m_ambient = v;
    else if (std::strcmp(name, "DIFFUSEC") == 0)
        m_diffuse = v;
    else if (std::strcmp(name, "SPECULARC") == 0)
        m_specular = v;
    else if (std::strcmp(name, "SCALEBIAS") == 0)
        m_scaleBias = v;
}

void GL_Shader_Default::setFloat(const char* name, float v) {
    if (std::strcmp(name, "LINE_WIDTH") == 0)
        m_lineWidth = v;
    else if (std::strcmp(name, "ALPHA_FACTOR") == 0)
        m_alphaFactor = v;
}

int GL_Shader_Default::begin() {
    // The flush precedes setting the marker because the batch's material may share this part, and
    // an end run while drawing it would clear the marker again.
    m_shared->m_context->getBatcher().flush();
    m_shared->m_inBegin = true;
    return 1;
}

void GL_Shader_Default::end() {
    m_shared->m_inBegin = false;
}

void GL_Shader_Default::applyColor() const {
    // Premultiplied blending scales the colour by the alpha factor as well.
    const float k = m_alphaFactor;
    // With an alpha factor of 0.5, ONE and ONE_MINUS_SRC_ALPHA turn white into (0.5, 0.5, 0.5,
    // 0.5), while SRC_ALPHA as source gives (1, 1, 1, 0.5), as blending itself multiplies by alpha
    // there. ONE and ZERO leave the colour unscaled.
    const bool premultiplied = m_blendSrc == GL_ONE && m_blendDst != GL_ZERO;
    const float m = premultiplied ? k : 1.f;
    if (m_shared->m_flags & SHADER_DIFFUSE) {
        GL_State::enable(GL_COLOR_MATERIAL);
        gl.Color4f(m_diffuse.x * m, m_diffuse.y * m, m_diffuse.z * m, m_diffuse.w * k);
    } else {
        // The colour is set before tracking stops: if colour material is still on from an earlier
        // pass, the lit material takes this white instead of keeping the earlier diffuse colour.
        gl.Color4f(m, m, m, k);
        GL_State::disable(GL_COLOR_MATERIAL);
    }
    checkGLError("color4f");
}

void GL_Shader_Default::applyTextures() const {
    const bool textured = (m_shared->m_flags & SHADER_TEXTURE) != 0;
    // Enabling and binding a 2D texture act on the active unit, so each unit is selected before
    // its block.
    GL_State::activeTexture(GL_TEXTURE0);
    if (textured && m_baseMap) {
        GL_State::enable(GL_TEXTURE_2D);
        GL_State::bindTexture(GL_TEXTURE_2D, glTextureObject(m_baseMap));
    } else {
        GL_State::bindTexture(GL_TEXTURE_2D, 0);
        GL_State::disable(GL_TEXTURE_2D);
    }

    // Unit 1 keeps unit 0's colour and multiplies the alpha by its own: an alpha mask.
    GL_State::activeTexture(GL_TEXTURE1);
    if (textured && m_secondMap) {
        GL_State::enable(GL_TEXTURE_2D);
        GL_State::bindTexture(GL_TEXTURE_2D, glTextureObject(m_secondMap));
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // Only the RGB combiner is set. The alpha part relies on GL's initial GL_MODULATE of
        // texture and previous alpha: 0.8 from unit 0 and 0.5 from the mask give 0.4.
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        checkGLError("texEnvi");
    } else {
        // Without this branch a mask bound by an earlier material would go on masking this one.
        GL_State::bindTexture(GL_TEXTURE_2D, 0);
        GL_State::disable(GL_TEXTURE_2D);
    }
}

void GL_Shader_Default::applyLighting() const {
    if (!(m_shared->m_flags & SHADER_LIGHTING)) {
        GL_State::disable(GL_LIGHTING);
        return;
    }
    LANG_ASSERT(m_lightPosition.finite() && m_lightColor.finite());
    GL_State::enable(GL_LIGHTING);
    GL_State::enable(GL_LIGHT0);
    // The light position is taken in view space.
    m_shared->m_context->applyViewMatrix();
    const math::float4 black(0.f, 0.f, 0.f, 0.f);
    // GL transforms the position by the model-view matrix current at this call. A w of 0, as in
    // the default (0, 0, 1, 0), makes the light directional.
    gl.Lightfv(GL_LIGHT0, GL_POSITION, floats(m_lightPosition));
    gl.Lightfv(GL_LIGHT0, GL_AMBIENT, floats(m_ambient));
    gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, floats(m_lightColor));
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, floats(black));
    checkGLError("lightfv");
    gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, floats(m_specular));
    checkGLError("materialfv");
}

void GL_Shader_Default::beginPass(int) {
    const int flags = m_shared->m_flags;
    if (flags & SHADER_LIGHTING)
        LANG_ASSERT(m_ambient.finite() && m_specular.finite());
    applyColor();
    applyTextures();
    // GL state outlives the pass and endPass restores nothing, so switches that vary between
    // materials are set both ways here. Normalizing keeps lighting correct when the model-view
    // matrix scales the normals.
    GL_State::enable(GL_NORMALIZE);
    GL_State::disable(GL_DITHER);
    GL_State::lineWidth(m_lineWidth);
    if (flags & SHADER_NO_CULLING)
        GL_State::disable(GL_CULL_FACE);
    else
        GL_State::enable(GL_CULL_FACE);
    // ONE and ZERO would write the source unchanged, so blending can be off.
    if (m_blendSrc == GL_ONE && m_blendDst == GL_ZERO) {
        GL_State::disable(GL_BLEND);
    } else {
        GL_State::enable(GL_BLEND);
        GL_State::blendFunc(m_blendSrc, m_blendDst);
    }
    if (flags & SHADER_NO_DEPTH) {
        GL_State::disable(GL_DEPTH_TEST);
        GL_State::depthMask(false);
    } else {
        GL_State::enable(GL_DEPTH_TEST);
        GL_State::depthFunc(GL_LESS);
        GL_State::depthMask(true);
    }
    applyLighting();
    // Has to follow applyLighting, which may have loaded the view matrix alone; vertices drawn
    // then would miss the world transform.
    m_shared->m_context->applyModelViewMatrix(m_scaleBias);
}

void createShadersTemplates(GL_Context* context) {
    using S = GL_Shader_Default;
    struct Template {
        const char* name;
        int flags;
        GLenum source;
        GLenum destination;
    };
    // The blend pair also steers applyColor: "sprite-alpha" has ONE as source and gets its colour
    // scaled by the alpha factor, "sprite-straightalpha" has SRC_ALPHA and does not.
    const Template templates[] = {
        {"unlit-plain", S::SHADER_DIFFUSE, GL_ONE, GL_ZERO},
        {"unlit-tex", S::SHADER_TEXTURE, GL_ONE, GL_ZERO},
        {"unlit-tex-alpha", S::SHADER_NO_DEPTH | S::SHADER_TEXTURE, GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA},
        {"diff-plain", S::SHADER_LIGHTING | S::SHADER_DIFFUSE, GL_ONE, GL_ZERO},
        {"diff-tex", S::SHADER_TEXTURE | S::SHADER_LIGHTING, GL_ONE, GL_ZERO},
        {"diff-tex-alpha", S::SHADER_NO_DEPTH | S::SHADER_LIGHTING | S::SHADER_DIFFUSE,
         GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite", S::SHADER_NO_CULLING | S::SHADER_NO_DEPTH | S::SHADER_TEXTURE, GL_ONE, GL_ZERO},
        {"sprite-alpha", S::SHADER_NO_CULLING | S::SHADER_NO_DEPTH | S::SHADER_TEXTURE, GL_ONE,
         GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-straightalpha", S::SHADER_NO_CULLING | S::SHADER_NO_DEPTH | S::SHADER_TEXTURE,
         GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-plain", S::SHADER_NO_CULLING | S::SHADER_NO_DEPTH | S::SHADER_DIFFUSE, GL_ONE,
         GL_ZERO},
        {"sprite-alphaplain", S::SHADER_NO_CULLING | S::SHADER_NO_DEPTH | S::SHADER_DIFFUSE,
         GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-alpha-reversed", S::SHADER_NO_CULLING | S::SHADER_NO_DEPTH | S::SHADER_TEXTURE,
         GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
        {"lines-debug", S::SHADER_NO_DEPTH | S::SHADER_DIFFUSE, GL_ONE, GL_ZERO},
    };
    for (const Template& t : templates) {
        lang::Ptr<S> shader = new S(context, t.name, t.flags);
        // ONE and ZERO are already the members' defaults, so opaque templates need no call.
        if (t.source != GL_ONE || t.destination != GL_ZERO)
            shader->setBlend(t.source, t.destination);
        context->addShaderTemplate(shader.ptr());
    }
}

} // namespace gr::gles1

#endif
