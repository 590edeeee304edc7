#pragma once

#include "gr/gl/GL_Backend.h"
#include "gr/gl/GL_Shader.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

#if GR_GL_API == 1

namespace gr::gles1 {

class GL_Context;

/// A fixed-function material: one of the templates built with the context and the
/// clones made of them. Its parameters map onto the OpenGL ES 1.1 pipeline: a colour,
/// a base map and a second map that masks the base map's alpha, one light, line width,
/// blending, depth and culling.
class GL_Shader_Default : public GL_Shader {
public:
    /// Template flags, applied at beginPass.
    enum Flags {
        /// The current colour comes from "DIFFUSEC", with colour material on.
        SHADER_DIFFUSE = 0x1000,
        /// Fixed-function lighting with one light.
        SHADER_LIGHTING = 0x2000,
        /// "BASEMAP" on unit 0 and "BASEMAP1" on unit 1, when set.
        SHADER_TEXTURE = 0x4000,
        /// Neither depth test nor depth writes.
        SHADER_NO_DEPTH = 0x8000,
        /// No face culling.
        SHADER_NO_CULLING = 0x10000
    };

    /// What a template shares with all its clones.
    class Shared : public lang::Object {
    public:
        Shared(GL_Context* context, int flags) : m_context(context), m_flags(flags) {}

        GL_Context* m_context;
        int m_flags;
        int m_priority = 0;
        SortType m_sort = SORT_NONE;
        bool m_inBegin = false;
    };

    /// A template: new shared part, blending off, colour parameters at their defaults.
    GL_Shader_Default(GL_Context* context, const std::string& name, int flags);
    ~GL_Shader_Default() override;

    GL_Shader_Default& operator=(const GL_Shader_Default&) = delete;

    /// Same shared part, own copies of every parameter and of the blend factors.
    Shader* clone() const override;

    /// "BASEMAP" and "BASEMAP1"; not counted, the caller keeps them alive while set.
    void setTexture(const char* name, BaseTexture* texture) override;
    /// WORLDTM, VIEWTM and PROJTM go to the context; only between begin and end.
    void setMatrix(ParamType type, const math::float4x4& m) override;
    /// LIGHTP0-7 set the light position, LIGHTC0-7 its colour; CAMERAP becomes the
    /// context's sort camera position when the material sorts.
    void setVector(ParamType type, const math::float4& v) override;
    /// "AMBIENTC", "DIFFUSEC", "SPECULARC" and "SCALEBIAS".
    void setVector(const char* name, const math::float4& v) override;
    /// "LINE_WIDTH" and "ALPHA_FACTOR".
    void setFloat(const char* name, float v) override;

    /// Draws the context's pending 2D batch first; always one pass.
    int begin() override;
    /// Applies the whole fixed-function state of the material.
    void beginPass(int pass) override;
    void endPass() override {}
    void end() override;

    void setName(const std::string& name) override { m_name = name; }
    void setSort(SortType sort) override { m_shared->m_sort = sort; }
    int priority() const override { return m_shared->m_priority; }
    SortType sort() const override { return m_shared->m_sort; }
    const std::string& name() const override { return m_name; }

    /// The blend factors of this material; ONE, ZERO turns blending off.
    void setBlend(GLenum source, GLenum destination);

    GLenum blendSource() const { return m_blendSrc; }
    GLenum blendDestination() const { return m_blendDst; }
    int flags() const { return m_shared->m_flags; }
    const Shared* shared() const { return m_shared.ptr(); }

    using GL_Shader::setFloat;
    using GL_Shader::setMatrix;
    using GL_Shader::setTexture;

private:
    lang::Ptr<Shared> m_shared;
    BaseTexture* m_baseMap = nullptr;
    BaseTexture* m_secondMap = nullptr;
    math::float4 m_lightPosition{0.f, 0.f, 1.f, 0.f};
    math::float4 m_lightColor{1.f, 1.f, 1.f, 1.f};
    math::float4 m_ambient{0.f, 0.f, 0.f, 1.f};
    math::float4 m_diffuse{1.f, 1.f, 1.f, 1.f};
    math::float4 m_specular{0.f, 0.f, 0.f, 1.f};
    math::float4 m_scaleBias{1.f, 0.f, 0.f, 0.f};
    float m_lineWidth = 1.f;
    float m_alphaFactor = 1.f;
    std::string m_name;
    GLenum m_blendSrc = GL_ONE;
    GLenum m_blendDst = GL_ZERO;

    GL_Shader_Default(const GL_Shader_Default& other);

    void applyColor() const;
    void applyTextures() const;
    void applyLighting() const;
};

/// Builds the thirteen fixed-function templates and hands each to the context's
/// addShaderTemplate.
void createShadersTemplates(GL_Context* context);

} // namespace gr::gles1

#endif
