/*
 * Compiles GLSL sources, links them into a program and feeds its uniforms, sending cached kinds
 * only when they change. Handles from the static compile functions go to setVertexShader() and
 * setPixelShader() for ownership and to createShaderProgram() for linking, which also fills the
 * attribute and uniform tables used by later lookups. GL applies uniforms to the program in use,
 * so GL_State::useProgram() must have selected this one before a setter runs; begin() only records
 * the object in sm_currentPlatformShader.
 */
#include "gr/gl/GL_Shader_Platform.h"

#if GR_GL_API == 2

#include "gr/GraphicsException.h"
#include "gr/gl/GL_Error.h"
#include "gr/gl/GL_Functions.h"
#include "gr/gl/GL_State.h"
#include "gr/gl/GL_TextureObject.h"
#include "lang/Assert.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cstring>

namespace gr::gles2 {

GL_Shader_Platform* GL_Shader_Platform::sm_currentPlatformShader = nullptr;

namespace {

/// Uniform names are fetched into a buffer of this size: up to 31 characters.
constexpr int UNIFORM_NAME_BUFFER = 32;

// GL counts the terminating zero in the length, so a log of 10 characters reports 11 and the
// buffer needs no extra byte. A length of 0 means there is no log.
std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        gl.GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        gl.GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    checkGLError(program ? "getProgramiv" : "getShaderiv");
    if (length <= 0)
        return std::string();
    std::vector<char> log(size_t(length), 0);
    if (program)
        gl.GetProgramInfoLog(object, length, nullptr, log.data());
    else
        gl.GetShaderInfoLog(object, length, nullptr, log.data());
    checkGLError(program ? "getProgramInfoLog" : "getShaderInfoLog");
    log.back() = 0;
    return std::string(log.data());
}

// failure is a format taking the path as {0} and the info log as {1}. The caller owns the returned
// handle until it passes it to setVertexShader() or setPixelShader().
GLuint compile(GLenum type, const std::vector<char>& source, const std::string& path,
               const char* failure) {
    loadGLFunctions();
    const GLuint shader = gl.CreateShader(type);
    checkGLError("createShader");
    const GLchar* text = source.data();
    // A buffer of 101 bytes gives length 100; an empty one gives 0 instead of wrapping around in
    // the unsigned subtraction.
    const GLint length = source.empty() ? 0 : GLint(source.size() - 1);
    gl.ShaderSource(shader, 1, &text, &length);
    checkGLError("shaderSource");
    gl.CompileShader(shader);
    checkGLError("compileShader");
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    checkGLError("getShaderiv");
    if (compiled != GL_TRUE) {
        // The log belongs to the shader object, so it has to be read before the deletion.
        const std::string log = infoLog(shader, false);
        gl.DeleteShader(shader);
        checkGLError("deleteShader");
        lang::throwError(GraphicsException(lang::Format(failure, path, log)));
    }
    return shader;
}

} // namespace

// GL only flags a shader for deletion while it is attached and frees it with the program, so the
// shaders can go first.
GL_Shader_Platform::~GL_Shader_Platform() {
    // Destroying an idle shader must not clear the pointer to the one the active pass uses.
    if (sm_currentPlatformShader == this)
        sm_currentPlatformShader = nullptr;
    if (m_vertexShader) {
        gl.DeleteShader(m_vertexShader);
        checkGLError("deleteShader");
    }
    if (m_pixelShader) {
        gl.DeleteShader(m_pixelShader);
        checkGLError("deleteShader");
    }
    if (m_programObject) {
        // The cache must not go on believing a deleted program is in use.
        if (GL_State::sm_current.m_program == m_programObject)
            GL_State::useProgram(0);
        gl.DeleteProgram(m_programObject);
        checkGLError("deleteProgram");
    }
}

GLuint GL_Shader_Platform::compileVertexShader(const std::vector<char>& source,
                                               const std::string& path) {
    return compile(GL_VERTEX_SHADER, source, path, "Failed to compile vertex shader: {0}\n\n{1}");
}

GLuint GL_Shader_Platform::compilePixelShader(const std::vector<char>& source,
                                              const std::string& path) {
    return compile(GL_FRAGMENT_SHADER, source, path,
                   "Failed to compile fragment shader: {0}\n\n{1}");
}

// The destructor deletes the handle stored here. On a second call the first shader stays in place
// and the new one is deleted before the throw, as nothing else would own it.
void GL_Shader_Platform::setVertexShader(GLuint shader) {
    if (m_vertexShader) {
        gl.DeleteShader(shader);
        checkGLError("deleteShader");
        lang::throwError(
            GraphicsException(lang::Format("Resetting vertex shader not implemented!")));
    }
    m_vertexShader = shader;
}

void GL_Shader_Platform::setPixelShader(GLuint shader) {
    if (m_pixelShader) {
        gl.DeleteShader(shader);
        checkGLError("deleteShader");
        lang::throwError(
            GraphicsException(lang::Format("Resetting pixel shader not implemented!")));
    }
    m_pixelShader = shader;
}

// The two handles are not stored here, so the destructor deletes only those given to the setters.
// A failed link throws before the attribute table, the uniform list or the program handle changes.
void GL_Shader_Platform::createShaderProgram(GLuint vertexShader, GLuint pixelShader) {
    loadGLFunctions();
    const GLuint program = gl.CreateProgram();
    checkGLError("createProgram");
    gl.AttachShader(program, vertexShader);
    checkGLError("attachShader");
    gl.AttachShader(program, pixelShader);
    checkGLError("attachShader");
    gl.LinkProgram(program);
    checkGLError("linkProgram");
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    checkGLError("getProgramiv");
    if (linked != GL_TRUE) {
        const std::string log = infoLog(program, true);
        gl.DeleteProgram(program);
        checkGLError("deleteProgram");
        lang::throwError(GraphicsException(lang::Format("Failed to link shader!\n\n{0}", log)));
    }
    gl.ValidateProgram(program);
    checkGLError("validateProgram");

    // GLSL attributes must be spelled as VertexFormat::toString() spells the data types. GL
    // answers -1 for a name that is not an active attribute.
    for (int i = 0; i < VertexFormat::DT_SIZE; ++i) {
        m_attributes[i] =
            gl.GetAttribLocation(program, VertexFormat::toString(VertexFormat::DataType(i)));
        checkGLError("getAttribLocation");
    }

    GLint count = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    checkGLError("getProgramiv");
    m_uniforms.clear();
    for (GLint i = 0; i < count; ++i) {
        char name[UNIFORM_NAME_BUFFER] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(program, GLuint(i), UNIFORM_NAME_BUFFER, &length, &size, &type, name);
        checkGLError("getActiveUniform");
        name[UNIFORM_NAME_BUFFER - 1] = 0;
        // GL reports an array by its first element: bones[0] is stored as bones, which is the name
        // setMatrixArray() has to be given. The short name still yields the location of element 0.
        if (char* bracket = std::strchr(name, '['))
            *bracket = 0;
        const GLint location = gl.GetUniformLocation(program, name);
        checkGLError("getUniformLocation");
        m_uniforms.emplace_back(location, name);
    }
    m_programObject = program;
}

void GL_Shader_Platform::begin() {
    sm_currentPlatformShader = this;
}

void GL_Shader_Platform::end() {
    sm_currentPlatformShader = nullptr;
}

void GL_Shader_Platform::setFloat(GLint location, float v) {
    if (location == -1)
        return;
    // A new entry starts at 0, GL's initial uniform value: a first 0 is dropped, a following 0.5
    // is sent, and a second 0.5 is dropped.
    float& cached = m_floatCache.try_emplace(location, 0.f).first->second;
    if (cached == v)
        return;
    cached = v;
    gl.Uniform1f(location, v);
    checkGLError("setFloat");
}

void GL_Shader_Platform::setVector(GLint location, const math::float4& v) {
    if (location == -1)
        return;
    math::float4& cached = m_vectorCache.try_emplace(location).first->second;
    if (cached.x == v.x && cached.y == v.y && cached.z == v.z && cached.w == v.w)
        return;
    cached = v;
    gl.Uniform4f(location, v.x, v.y, v.z, v.w);
    checkGLError("setVector");
}

void GL_Shader_Platform::setMatrix(GLint location, const math::float4x4& m) {
    if (location == -1)
        return;
    math::float4x4& cached = m_matrixCache.try_emplace(location).first->second;
    bool same = true;
    for (int i = 0; i < 16 && same; ++i)
        same = cached.data()[i] == m.data()[i];
    if (same)
        return;
    cached = m;
    // The cache keeps the caller's row-major form, so only a changed matrix is transposed. OpenGL
    // ES 2.0 accepts nothing but GL_FALSE as the transpose argument, hence the copy.
    const math::float4x4 columnMajor = m.transpose();
    gl.UniformMatrix4fv(location, 1, GL_FALSE, columnMajor.data());
    checkGLError("setMatrix");
}

void GL_Shader_Platform::setTexture(GLint location, BaseTexture* texture, int unit) {
    if (location == -1)
        return;
    LANG_ASSERT(unit >= 0 && unit < GL_State::TEXTURE_UNITS);
    // The unit comes first because bindTexture() acts on the active one. Both calls precede the
    // cache test below, which covers only the sampler's unit number: another texture on the same
    // unit must still be bound.
    GL_State::activeTexture(GL_TEXTURE0 + GLenum(unit));
    GL_State::bindTexture(GL_TEXTURE_2D, glTextureObject(texture));
    int& cached = m_textureCache.try_emplace(location, 0).first->second;
    if (cached == unit)
        return;
    cached = unit;
    gl.Uniform1i(location, unit);
    checkGLError("setTexture");
}

// The -1 for an unknown name is what makes the setters return without a GL call.
GLint GL_Shader_Platform::uniformLocation(const std::string& name) const {
    for (const auto& [location, uniform] : m_uniforms) {
        if (uniform == name)
            return location;
    }
    return -1;
}

void GL_Shader_Platform::setFloat(const std::string& name, float v) {
    setFloat(uniformLocation(name), v);
}

void GL_Shader_Platform::setVector(const std::string& name, const math::float4& v) {
    setVector(uniformLocation(name), v);
}

void GL_Shader_Platform::setMatrix(const std::string& name, const math::float4x4& m) {
    setMatrix(uniformLocation(name), m);
}

void GL_Shader_Platform::setTexture(const std::string& name, BaseTexture* texture, int unit) {
    setTexture(uniformLocation(name), texture, unit);
}

void GL_Shader_Platform::setMatrixArray(const std::string& name, const math::float4x4* matrices,
                                        int count) {
    const GLint location = uniformLocation(name);
    if (location == -1 || count <= 0)
        return;
    // Unlike in setMatrix() nothing is transposed, so GL reads every four consecutive floats as a
    // column.
    gl.UniformMatrix4fv(location, count, GL_FALSE, matrices[0].data());
    checkGLError("setMatrixArray");
}

} // namespace gr::gles2

#endif
