/*
 * Checks the wrapper around a linked OpenGL ES 2 program, and is built only when GR_GL_API is 2.
 * The fixture compiles and links one small vertex and fragment shader pair before each test, and
 * the tests then set uniforms by name and compare the outcome with GL's own answers, the GL_State
 * cache or the number of GL calls made. Uniform setters act on the program in use, so tests that
 * set values call use() first. Failures in compiling, linking or setting a shader twice arrive as
 * GraphicsException.
 */
#include "gr/gl/GL_Shader_Platform.h"

#if GR_GL_API == 2

#include "MaterialTestSupport.h"
#include "gr/GraphicsException.h"
#include "gr/gl/GL_State.h"
#include "gr/gl/GL_Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace gr::gles2 {
namespace {

// Copies the source with its terminating zero, which strlen leaves out: "ab" becomes three
// elements.
std::vector<char> text(const char* source) {
    std::vector<char> buffer(source, source + std::strlen(source));
    buffer.push_back(0);
    return buffer;
}

// BONES has four elements but only BONES[1] takes part in the position. That use keeps the array
// active, since a linker may drop uniforms that do not affect the output.
const char* const VERTEX_SHADER = R"(
attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
uniform mat4 PROJTM;
uniform mat4 BONES[4];
varying vec2 v_uv;
void main() {
    gl_Position = PROJTM * BONES[1] * DT_POSITION;
    v_uv = DT_TEX0;
}
)";

// Each uniform contributes to the colour, so that it stays active after linking. The long name has
// 36 characters, which puts it above the limit of 31 tested below.
const char* const FRAGMENT_SHADER = R"(
precision mediump float;
uniform sampler2D BASEMAP;
uniform float ALPHA_FACTOR;
uniform vec4 TINT;
uniform float A_VERY_LONG_UNIFORM_NAME_OF_40_CHARS;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(BASEMAP, v_uv) * TINT * ALPHA_FACTOR
                 + vec4(A_VERY_LONG_UNIFORM_NAME_OF_40_CHARS);
}
)";

// Returns the message of a GraphicsException, or a fixed text when nothing is thrown, so a missing
// exception shows up as a plain string mismatch. Other exception types pass through.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const GraphicsException& e) {
        return e.getMessage().format();
    }
    return "no failure";
}

GLint uniformLocation(GLuint program, const char* name) {
    return gl.GetUniformLocation(program, name);
}

class ShaderPlatformTest : public test::MaterialTest {
protected:
    lang::Ptr<GL_Shader_Platform> m_program = new GL_Shader_Platform;

    void SetUp() override { link(*m_program, VERTEX_SHADER, FRAGMENT_SHADER); }

    // Each shader is compiled and handed to the program before the link, which reads both back
    // from it. A compile error throws at once, and the remaining steps are skipped. From then on
    // the program owns the shader objects and deletes them with itself.
    static void link(GL_Shader_Platform& program, const char* vs, const char* fs) {
        program.setVertexShader(GL_Shader_Platform::compileVertexShader(text(vs), "t.vsh"));
        program.setPixelShader(GL_Shader_Platform::compilePixelShader(text(fs), "t.fsh"));
        program.createShaderProgram(program.vertexShader(), program.pixelShader());
    }

    // Selects the program through GL_State so that the cached program id matches what GL is using.
    void use() { GL_State::useProgram(m_program->getProgramObject()); }

    float uniformFloat(const char* name) {
        GLfloat v[16] = {};
        test::glEntry<void(GL_APIENTRY*)(GLuint, GLint, GLfloat*)>("glGetUniformfv")(
            m_program->getProgramObject(), uniformLocation(m_program->getProgramObject(), name), v);
        return v[0];
    }
};
using GLES2_ShaderPlatformTest = ShaderPlatformTest;

TEST_F(GLES2_ShaderPlatformTest, AttributesAreFoundByTheirDataTypeNames) {
    EXPECT_GE(m_program->attributeLocation(VertexFormat::DT_POSITION), 0);
    EXPECT_GE(m_program->attributeLocation(VertexFormat::DT_TEX0), 0);
    for (VertexFormat::DataType dt : {VertexFormat::DT_NORMAL, VertexFormat::DT_DIFFUSE,
                                      VertexFormat::DT_TEX1, VertexFormat::DT_TANGENT})
        EXPECT_EQ(m_program->attributeLocation(dt), -1) << VertexFormat::toString(dt);
}

TEST_F(GLES2_ShaderPlatformTest, UniformsAreListedUnderTheirBaseNames) {
    std::vector<std::string> names;
    for (const auto& [location, name] : m_program->uniforms()) {
        names.push_back(name);
        // GL itself reports an array uniform as "BONES[0]". The listing drops the index, and the
        // location stays that of the first element.
        if (name == "BONES") {
            EXPECT_EQ(location, uniformLocation(m_program->getProgramObject(), "BONES"));
            EXPECT_NE(location, -1);
        }
    }
    for (const char* expected : {"PROJTM", "BONES", "BASEMAP", "ALPHA_FACTOR", "TINT"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
}

TEST_F(GLES2_ShaderPlatformTest, OnlyChangedValuesAreSent) {
    use();
    test::GLCallCounter calls;
    m_program->setFloat("ALPHA_FACTOR", 0.f);
    EXPECT_EQ(calls.count("Uniform1f"), 0) << "a fresh uniform is already 0";
    // The comparison is with the value last sent. The first 1 is sent and its repeat is not; 0.5
    // and the return to 1 are two more calls, which brings the running count to 3.
    m_program->setFloat("ALPHA_FACTOR", 1.f);
    m_program->setFloat("ALPHA_FACTOR", 1.f);
    EXPECT_EQ(calls.count("Uniform1f"), 1);
    m_program->setFloat("ALPHA_FACTOR", 0.5f);
    m_program->setFloat("ALPHA_FACTOR", 1.f);
    EXPECT_EQ(calls.count("Uniform1f"), 3) << "back and forth sends every change";
    EXPECT_FLOAT_EQ(uniformFloat("ALPHA_FACTOR"), 1.f);

    const math::float4 tint(1.f, 0.5f, 0.25f, 1.f);
    m_program->setVector("TINT", tint);
    m_program->setVector("TINT", tint);
    m_program->setVector("TINT", math::float4());
    EXPECT_EQ(calls.count("Uniform4f"), 2);

    math::float4x4 m(1.f);
    m_program->setMatrix("PROJTM", math::float4x4());
    EXPECT_EQ(calls.count("UniformMatrix4fv"), 0);
    m_program->setMatrix("PROJTM", m);
    m_program->setMatrix("PROJTM", m);
    EXPECT_EQ(calls.count("UniformMatrix4fv"), 1);
}

TEST_F(GLES2_ShaderPlatformTest, UnknownNamesDoNothing) {
    use();
    test::GLCallCounter calls;
    m_program->setFloat("NOT_THERE", 1.f);
    // ALPHA is only the beginning of ALPHA_FACTOR, and projtm differs from PROJTM in case alone,
    // so names have to match in full and exactly. A location of -1 is ignored as well.
    m_program->setVector("ALPHA", math::float4(1.f, 1.f, 1.f, 1.f));
    m_program->setMatrix("projtm", math::float4x4(1.f));
    m_program->setFloat(-1, 1.f);
    const GLenum unit = GL_State::sm_current.m_activeTexture;
    m_program->setTexture("NOT_A_SAMPLER", nullptr, 5);
    EXPECT_EQ(GL_State::sm_current.m_activeTexture, unit) << "no binding either";
    EXPECT_EQ(calls.count("Uniform1f") + calls.count("Uniform4f") +
                  calls.count("UniformMatrix4fv") + calls.count("Uniform1i"),
              0);
}

TEST_F(GLES2_ShaderPlatformTest, ANameOf32OrMoreCharactersCannotBeSet) {
    use();
    test::GLCallCounter calls;
    // The uniform is active in the linked program, so the missing call is due to the length of its
    // name and not to an unknown uniform.
    m_program->setFloat("A_VERY_LONG_UNIFORM_NAME_OF_40_CHARS", 1.f);
    EXPECT_EQ(calls.count("Uniform1f"), 0);
}

TEST_F(GLES2_ShaderPlatformTest, MatricesReachGLInColumnOrder) {
    use();
    math::float4x4 m(1.f);
    m[0][3] = 7.f;
    m_program->setMatrix("PROJTM", m);
    GLfloat v[16] = {};
    test::glEntry<void(GL_APIENTRY*)(GLuint, GLint, GLfloat*)>("glGetUniformfv")(
        m_program->getProgramObject(), uniformLocation(m_program->getProgramObject(), "PROJTM"), v);
    // The 7 set at row 0, column 3 would be element 3 in row order. GL reads columns first, so
    // after the transpose it is element 3 * 4 + 0 = 12.
    EXPECT_EQ(v[12], 7.f) << "the translation is the fourth column";

    math::float4x4 bones[4] = {math::float4x4(1.f), math::float4x4(2.f), math::float4x4(3.f),
                               math::float4x4(4.f)};
    // Unlike setMatrix, setMatrixArray does not transpose: row 0, column 3 of the second bone
    // stays element 3. Callers therefore have to supply bones already in the order the shader
    // expects.
    bones[1][0][3] = 5.f;
    m_program->setMatrixArray("BONES", bones, 4);
    test::glEntry<void(GL_APIENTRY*)(GLuint, GLint, GLfloat*)>("glGetUniformfv")(
        m_program->getProgramObject(), uniformLocation(m_program->getProgramObject(), "BONES[1]"),
        v);
    EXPECT_EQ(v[0], 2.f);
    EXPECT_EQ(v[3], 5.f) << "matrix arrays are sent as they lie, untransposed";
}

TEST_F(GLES2_ShaderPlatformTest, TexturesAreBoundToTheirUnitAndTheSamplerPointsThere) {
    use();
    lang::Ptr<Texture> texture = makeTexture(0xFFFFFFFF);
    const GLuint id = static_cast<GL_Texture*>(texture.ptr())->textureId();
    test::GLCallCounter calls;
    // The texture is bound, but the sampler's value of 0 is already right and is not sent. Moving
    // to unit 3 changes both the binding and the sampler.
    m_program->setTexture("BASEMAP", texture.ptr(), 0);
    EXPECT_EQ(calls.count("Uniform1i"), 0) << "samplers start at unit 0";
    m_program->setTexture("BASEMAP", texture.ptr(), 3);
    EXPECT_EQ(GL_State::sm_current.m_activeTexture, GLenum(GL_TEXTURE3));
    EXPECT_EQ(GL_State::sm_current.m_bindedTexture[3], id);
    EXPECT_EQ(calls.count("Uniform1i"), 1);
    GLint unit = -1;
    test::glEntry<void(GL_APIENTRY*)(GLuint, GLint, GLint*)>("glGetUniformiv")(
        m_program->getProgramObject(), uniformLocation(m_program->getProgramObject(), "BASEMAP"),
        &unit);
    EXPECT_EQ(unit, 3);
    EXPECT_DEATH(m_program->setTexture("BASEMAP", texture.ptr(), 8), "unit < ");
}

TEST_F(GLES2_ShaderPlatformTest, ThePrimitiveSendsOnlyTheProgramsAttributes) {
    VertexFormat vf;
    vf.addPosition(VertexFormat::DF_FLOAT3);
    vf.setDataFormat(VertexFormat::DT_NORMAL, VertexFormat::DF_FLOAT3);
    vf.addDiffuse(VertexFormat::DF_BYTE4);
    vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    lang::Ptr<Primitive> prim =
        m_context->createPrimitive(Primitive::PRIM_TRISTRIP, vf, 4, 0, Context::USAGE_DYNAMIC);
    prim->setShader(new test::TestShader);
    use();
    m_program->begin();
    test::GLCallCounter calls;
    prim->render();
    // The vertex format carries four elements, but the shaders read only position and the first
    // texture coordinate, so normal and diffuse must not be enabled.
    EXPECT_EQ(calls.count("EnableVertexAttribArray"), 2) << "position and layer 0 only";
    EXPECT_EQ(calls.count("GetAttribLocation"), 0) << "the program's table is read";
    m_program->end();
    EXPECT_EQ(GL_Shader_Platform::sm_currentPlatformShader, nullptr);
}

TEST_F(GLES2_ShaderPlatformTest, CompileAndLinkFailuresCarryTheLog) {
    GLuint failed = 0;
    const std::string vertex = failureOf([&] {
        failed = GL_Shader_Platform::compileVertexShader(text("void main() { oops; }"), "bad.vsh");
    });
    EXPECT_EQ(vertex.rfind("Failed to compile vertex shader: bad.vsh\n\n", 0), 0u) << vertex;
    EXPECT_GT(vertex.size(), std::string("Failed to compile vertex shader: bad.vsh\n\n").size())
        << "the driver's log follows";
    const std::string fragment =
        failureOf([&] { GL_Shader_Platform::compilePixelShader(text("int x = ;"), "bad.fsh"); });
    EXPECT_EQ(fragment.rfind("Failed to compile fragment shader: bad.fsh\n\n", 0), 0u) << fragment;

    // The fragment shader reads a varying that the vertex shader does not write.
    lang::Ptr<GL_Shader_Platform> program = new GL_Shader_Platform;
    // Both shaders compile on their own; the mismatch comes to light only in the link. The program
    // id stays 0 afterwards, so a failed link leaves no half-built program behind.
    const std::string link = failureOf([&] {
        ShaderPlatformTest::link(*program, "void main() { gl_Position = vec4(0.0); }",
                                 "precision mediump float; varying vec4 v_missing;\n"
                                 "void main() { gl_FragColor = v_missing; }");
    });
    EXPECT_EQ(link.rfind("Failed to link shader!\n\n", 0), 0u) << link;
    EXPECT_EQ(program->getProgramObject(), 0u);
}

TEST_F(GLES2_ShaderPlatformTest, EachShaderCanBeSetOnce) {
    const GLuint vs = GL_Shader_Platform::compileVertexShader(text(VERTEX_SHADER), "again.vsh");
    // The fixture has already given this program both shaders. The refusal also deletes the object
    // passed in, so the caller must not use or delete it afterwards.
    EXPECT_EQ(failureOf([&] { m_program->setVertexShader(vs); }),
              "Resetting vertex shader not implemented!");
    const GLuint fs = GL_Shader_Platform::compilePixelShader(text(FRAGMENT_SHADER), "again.fsh");
    EXPECT_EQ(failureOf([&] { m_program->setPixelShader(fs); }),
              "Resetting pixel shader not implemented!");
    auto isShader = test::glEntry<GLboolean(GL_APIENTRY*)(GLuint)>("glIsShader");
    EXPECT_FALSE(isShader(vs)) << "a refused shader object is deleted";
}

TEST_F(GLES2_ShaderPlatformTest, DestructionDeletesTheGLObjects) {
    const GLuint program = m_program->getProgramObject();
    const GLuint vs = m_program->vertexShader();
    use();
    m_program->begin();
    // Destroyed while in use and between begin and end. GL only marks a program for deletion while
    // it is current, so it has to be deselected first for glIsProgram to turn false. The static
    // pointer must be cleared too, or it would dangle.
    m_program.reset();
    EXPECT_EQ(GL_State::sm_current.m_program, 0u) << "the cache lets go of the program";
    EXPECT_EQ(GL_Shader_Platform::sm_currentPlatformShader, nullptr);
    auto isProgram = test::glEntry<GLboolean(GL_APIENTRY*)(GLuint)>("glIsProgram");
    auto isShader = test::glEntry<GLboolean(GL_APIENTRY*)(GLuint)>("glIsShader");
    EXPECT_FALSE(isProgram(program));
    EXPECT_FALSE(isShader(vs));
}

} // namespace
} // namespace gr::gles2

#endif
