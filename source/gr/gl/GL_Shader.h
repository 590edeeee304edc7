#pragma once

#include "gr/Shader.h"
#include "gr/gl/GL_Backend.h"
#include "lang/Ptr.h"

#include <string>
#include <utility>
#include <vector>

// The material base of each back end. OpenGL ES 1.1 has fixed-function materials only:
// GL_Shader there is the base of GL_Shader_Default and answers the parts of the
// interface that have no meaning without techniques. OpenGL ES 2.0 materials are read
// from effect files: GL_Shader there is the material itself, techniques of passes with
// named parameters that reach the GLSL uniforms of the same names at every pass.

namespace gr::GR_GL_NAMESPACE {

class GL_Context;

#if GR_GL_API == 1

/// One pass, no techniques and no lock: every technique name is accepted and ignored.
class GL_Shader : public Shader {
public:
    void lock(LockType) override {}
    void unlock() override {}

    void setTechnique(const char*) override {}
    bool hasTechnique(const char*) override { return true; }
    bool enabled() const override { return true; }

    /// By type: the by-name operation with the type's name.
    void setTexture(ParamType type, BaseTexture* texture) override;
    void setVector(ParamType type, const math::float4& v) override;
    void setFloat(ParamType type, float v) override;

    void setMatrix(const char*, const math::float4x4&) override {}
    void setMatrixArray(ParamType, math::float4x4**, int) override {}
    void setVector(const char*, const math::float4&) override {}
    void setFloat(const char*, float) override {}

    BaseTexture* getTexture(const char*) override { return nullptr; }
    math::float4x4 getMatrix(const char*) override { return math::float4x4(); }
    math::float4 getVector(const char*) override { return math::float4(); }
    float getFloat(const char*) override { return 0.f; }

    using Shader::setMatrix;
    using Shader::setTexture;
};

#else

class GL_Pass;
class GL_Technique;

/// A material read from an effect file. Clones have their own parameters, technique
/// selection, sort mode and render states, and share the template's linked programs.
/// Parameters are only stored by the setters; every beginPass hands all of them to the
/// pass's program, whose caches send the ones that changed.
class GL_Shader : public Shader {
public:
    /// Reads the effect file at path (GL_EffectParser::readEffect); its errors leave
    /// the constructor.
    GL_Shader(GL_Context* context, const std::string& name, const std::string& path, int flags);
    ~GL_Shader() override;

    GL_Shader& operator=(const GL_Shader&) = delete;

    Shader* clone() const override;

    /// A null or empty name selects "Default". A name that no technique has disables
    /// the material until a later selection succeeds.
    void setTechnique(const char* name) override;
    /// False for a null or empty name.
    bool hasTechnique(const char* name) override;

    void setTexture(ParamType type, BaseTexture* texture) override;
    /// The material does not count the texture: the caller keeps it alive while set.
    void setTexture(const char* name, BaseTexture* texture) override;
    /// WORLDTM also becomes the context's sort world transform when the material sorts.
    void setMatrix(ParamType type, const math::float4x4& m) override;
    void setMatrix(const char* name, const math::float4x4& m) override;
    /// matrices holds count pointers, one per matrix. BONEWORLDTM also fills the
    /// context's sort bone matrices when the material sorts from a camera.
    void setMatrixArray(ParamType type, math::float4x4** matrices, int count) override;
    /// CAMERAP also becomes the context's sort camera position when the material sorts.
    void setVector(ParamType type, const math::float4& v) override;
    void setVector(const char* name, const math::float4& v) override;
    void setFloat(ParamType type, float v) override;
    void setFloat(const char* name, float v) override;
    /// A name never set gives null, the zero matrix, the zero vector or 0.
    BaseTexture* getTexture(const char* name) override;
    math::float4x4 getMatrix(const char* name) override;
    math::float4 getVector(const char* name) override;
    float getFloat(const char* name) override;

    /// Draws the context's pending 2D batch first; returns the current technique's pass
    /// count, 0 when disabled or without a technique.
    int begin() override;
    void beginPass(int pass) override;
    /// A failure of the pass becomes "Rendering material ... failed!".
    void endPass() override;
    void end() override {}

    void setName(const std::string& name) override { m_name = name; }
    void setSort(SortType sort) override { m_sort = sort; }
    int priority() const override { return m_priority; }
    SortType sort() const override { return m_sort; }
    bool enabled() const override { return m_enabled; }
    const std::string& name() const override { return m_name; }

    /// Drops every technique and disables the material; used when reading fails.
    void reset();
    /// Appends; the same technique object may be added once only.
    void addTechnique(GL_Technique* technique);
    /// The file-level properties "priority" and "sort", compared in lower case.
    void addProperty(const std::string& key, const std::string& value);
    void setFilePath(const std::string& path) { m_filePath = path; }

    const std::string& filePath() const { return m_filePath; }
    int flags() const { return m_flags; }
    int techniqueCount() const { return static_cast<int>(m_techniques.size()); }
    GL_Technique* technique(int index) const { return m_techniques[size_t(index)].ptr(); }
    /// -1 when no technique is selected.
    int currentTechnique() const { return m_currentTechnique; }
    /// Whether a vector parameter of that name is stored.
    bool hasVector(const char* name) const;

private:
    GL_Context* m_context;
    std::vector<lang::Ptr<GL_Technique>> m_techniques;
    std::string m_name;
    std::string m_filePath;
    int m_flags;
    SortType m_sort = SORT_NONE;
    signed char m_priority = 0;
    int m_currentTechnique = 0;
    GL_Pass* m_currentPass = nullptr;
    bool m_enabled = false;
    std::vector<std::pair<std::string, float>> m_floats;
    std::vector<std::pair<std::string, math::float4>> m_vectors;
    std::vector<std::pair<std::string, math::float4x4>> m_matrices;
    std::vector<std::pair<std::string, std::vector<math::float4x4>>> m_matrixArrays;
    std::vector<std::pair<std::string, BaseTexture*>> m_textures;

    /// The clone: own parameters and techniques whose passes share the programs.
    GL_Shader(const GL_Shader& other);
};

#endif

} // namespace gr::GR_GL_NAMESPACE
