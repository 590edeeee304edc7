#pragma once

#include "gr/VertexFormat.h"
#include "gr/gl/GL_Backend.h"
#include "lang/Object.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#if GR_GL_API == 2

namespace gr {
class BaseTexture;
}

namespace gr::gles2 {

/// One linked GLSL program: its two shader objects, where it takes each kind of vertex
/// data (attributes named after the data types) and its active uniforms. Uniform values
/// are sent only when they differ from the last value sent to the same location; a
/// fresh program's uniforms are zero, so a first value of zero is not sent either.
class GL_Shader_Platform : public lang::Object {
public:
    /// The program of the active pass, or null; the primitives bind their vertex data
    /// to its attribute locations.
    static GL_Shader_Platform* sm_currentPlatformShader;

    GL_Shader_Platform() = default;
    /// Deletes the shader objects and the program object that exist.
    ~GL_Shader_Platform() override;

    GL_Shader_Platform(const GL_Shader_Platform&) = delete;
    GL_Shader_Platform& operator=(const GL_Shader_Platform&) = delete;

    /// Compiles the buffer (its terminating zero byte left out) and returns the shader
    /// object; a failure throws gr::GraphicsException with the info log, path naming
    /// the source.
    static GLuint compileVertexShader(const std::vector<char>& source, const std::string& path);
    static GLuint compilePixelShader(const std::vector<char>& source, const std::string& path);

    /// Takes the compiled shader object. Each can be set once: a second one throws
    /// gr::GraphicsException and is deleted.
    void setVertexShader(GLuint shader);
    void setPixelShader(GLuint shader);
    /// Links the program of the two shaders and records its attributes and uniforms;
    /// a failure throws gr::GraphicsException with the info log.
    void createShaderProgram(GLuint vertexShader, GLuint pixelShader);

    GLuint getProgramObject() const { return m_programObject; }
    GLuint vertexShader() const { return m_vertexShader; }
    GLuint pixelShader() const { return m_pixelShader; }
    /// Where the program takes the data type's attribute, -1 when it has none.
    GLint attributeLocation(VertexFormat::DataType dt) const { return m_attributes[dt]; }
    /// The active uniforms as (location, name), array uniforms under their base name.
    const std::vector<std::pair<GLint, std::string>>& uniforms() const { return m_uniforms; }

    /// This program becomes sm_currentPlatformShader.
    void begin();
    /// No program is current afterwards.
    void end();

    /// Location -1 does nothing.
    void setFloat(GLint location, float v);
    void setVector(GLint location, const math::float4& v);
    /// Sent in GL's column-major order.
    void setMatrix(GLint location, const math::float4x4& m);
    /// Binds the texture (null binds none) to the unit, below 8, and points the
    /// sampler at the unit.
    void setTexture(GLint location, BaseTexture* texture, int unit);

    /// By the uniform's name; a name the program does not have does nothing.
    void setFloat(const std::string& name, float v);
    void setVector(const std::string& name, const math::float4& v);
    void setMatrix(const std::string& name, const math::float4x4& m);
    void setTexture(const std::string& name, BaseTexture* texture, int unit);
    /// count matrices laid out one after another, sent as they are and not cached.
    void setMatrixArray(const std::string& name, const math::float4x4* matrices, int count);

private:
    GLint m_attributes[VertexFormat::DT_SIZE] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    GLuint m_vertexShader = 0;
    GLuint m_pixelShader = 0;
    GLuint m_programObject = 0;
    std::vector<std::pair<GLint, std::string>> m_uniforms;
    std::map<GLint, float> m_floatCache;
    std::map<GLint, math::float4> m_vectorCache;
    std::map<GLint, math::float4x4> m_matrixCache;
    std::map<GLint, int> m_textureCache;

    GLint uniformLocation(const std::string& name) const;
};

} // namespace gr::gles2

#endif
