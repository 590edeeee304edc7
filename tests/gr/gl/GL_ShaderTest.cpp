/*
 * Exercises the OpenGL ES 2 materials from effect file to pixel, and compiles to nothing unless
 * GR_GL_API is 2. One group of tests writes a tiny effect into a bundle folder and checks
 * techniques, parameters, clones, texture units and sort data; the other loads the game's own 2D
 * effects and compares drawn pixels with values worked out by hand. A material comes from the
 * context, takes its parameters by name, and hands them to GL when a pass begins between begin and
 * end. Results are then read back from the program object, the tracked GL state, the context or
 * the centre pixel. Materials made from one effect share programs, so several tests turn on what
 * belongs to the material and what to the program.
 */
#include "gr/gl/GL_Shader.h"

#if GR_GL_API == 2

#include "MaterialTestSupport.h"
#include "gr/GraphicsException.h"
#include "gr/gl/GL_Pass.h"
#include "gr/gl/GL_RenderBatcher.h"
#include "gr/gl/GL_Shader_Platform.h"
#include "gr/gl/GL_State.h"
#include "gr/gl/GL_Technique.h"
#include "gr/gl/GL_Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace gr::gles2 {
namespace {

using test::Rgba;

// The order and the pass counts matter: Default is technique 0 with one pass, Second is technique
// 1 with two, and begin() is expected to return those counts. Default's P0 and Second's P1 name
// the same shader pair, while Second's P0 uses a fragment shader without uniforms.
const char* const EFFECT = R"(technique Default
{
    pass P0
    {
        VertexShader = m.vsh;
        PixelShader = m.fsh;
        EnableCulling = FALSE;
        EnableDepthTest = FALSE;
    }
}
technique Second
{
    pass P0
    {
        VertexShader = m.vsh;
        PixelShader = plain.fsh;
    }
    pass P1
    {
        VertexShader = m.vsh;
        PixelShader = m.fsh;
    }
}
)";

const char* const VERTEX = R"(attribute vec4 DT_POSITION;
attribute vec2 DT_TEX0;
uniform mat4 PROJTM;
varying vec2 v_uv;
void main() { gl_Position = PROJTM * DT_POSITION; v_uv = DT_TEX0; }
)";

// Every uniform feeds the output colour. A GLSL compiler may drop one that has no effect, and its
// location would then be -1 and its value unreadable to the tests.
const char* const FRAGMENT = R"(precision mediump float;
uniform sampler2D BASEMAP;
uniform sampler2D BASEMAP1;
uniform float ALPHA_FACTOR;
uniform vec4 TINT;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(BASEMAP, v_uv) * texture2D(BASEMAP1, v_uv) * TINT * ALPHA_FACTOR;
}
)";

// Declares no uniforms, so a pass using it has nowhere to put TINT or ALPHA_FACTOR.
const char* const PLAIN = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";

// Returns the first component of a uniform as GL itself holds it, which shows what was really sent
// and not what the material remembers. The program need not be in use for this query. The buffer
// has four floats because GL writes the whole uniform, so a vec4 such as TINT fits but a matrix
// would overrun it. For a name the program lacks, the location is -1, GL writes nothing and the
// result is 0.
float uniformFloat(const GL_Shader_Platform* program, const char* name) {
    GLfloat v[4] = {};
    const GLuint object = program->getProgramObject();
    test::glEntry<void(GL_APIENTRY*)(GLuint, GLint, GLfloat*)>("glGetUniformfv")(
        object, gl.GetUniformLocation(object, name), v);
    return v[0];
}

class ShaderTest : public test::MaterialTest {
protected:
    test::BundleFolder m_bundle;

    void SetUp() override {
        m_bundle.write({{"fx/m.fx", EFFECT},
                        {"fx/m.vsh", VERTEX},
                        {"fx/m.fsh", FRAGMENT},
                        {"fx/plain.fsh", PLAIN}});
    }

    // Each call gives a separate material. Within one test, the first call reads the effect and
    // later ones yield clones that share its programs.
    lang::Ptr<GL_Shader> material() {
        return static_cast<GL_Shader*>(m_context->createShader("fx/m", 0));
    }

    // Tests compare the returned pointers to tell whether two materials share one program.
    GL_Shader_Platform* program(GL_Shader& shader, int technique, int pass) {
        return shader.technique(technique)->pass(pass)->program();
    }

    // Runs a pass without drawing. Beginning the pass is enough to send parameters and bind
    // textures, so the tests can look at GL state afterwards.
    void onePass(Shader& shader, int pass = 0) {
        shader.beginPass(pass);
        shader.endPass();
    }
};
using GLES2_ShaderTest = ShaderTest;

TEST_F(GLES2_ShaderTest, TheFirstRequestIsTheTemplateAndLaterOnesAreClones) {
    lang::Ptr<Shader> first = m_context->createShader("fx/m", 7);
    // No file exists under this folder, so the request can only succeed by matching the name "m"
    // of the effect already loaded. Folder, extension and the flags passed here play no part in
    // the match.
    lang::Ptr<Shader> second = m_context->createShader("other/m.fx", 0);
    ASSERT_NE(first.ptr(), second.ptr());
    EXPECT_EQ(first->name(), "m");
    EXPECT_EQ(second->name(), "m");
    EXPECT_EQ(static_cast<GL_Shader&>(*second).flags(), 7) << "clones copy the template's flags";
    EXPECT_EQ(static_cast<GL_Shader&>(*first).filePath(), "fx/m.fx");
    EXPECT_EQ(program(static_cast<GL_Shader&>(*first), 0, 0),
              program(static_cast<GL_Shader&>(*second), 0, 0))
        << "clones compile nothing";
}

TEST_F(GLES2_ShaderTest, AFailedReadingStoresNothing) {
    // The technique is never closed, so reading the file throws.
    m_bundle.write("fx/late.fx", "technique T {");
    EXPECT_THROW(m_context->createShader("fx/late", 0), GraphicsException);
    // The same path now holds valid text. Had the failed attempt left a template behind, this
    // request would not see priority 3.
    m_bundle.write("fx/late.fx", "priority = 3;");
    lang::Ptr<Shader> read = m_context->createShader("fx/late", 0);
    EXPECT_EQ(read->priority(), 3) << "the next request reads the file again";
}

TEST_F(GLES2_ShaderTest, TechniquesAreSelectedByName) {
    lang::Ptr<GL_Shader> shader = material();
    EXPECT_TRUE(shader->enabled());
    // begin() returns the number of passes in the current technique: 1 for Default, 2 for Second,
    // and 0 when the material is disabled.
    EXPECT_EQ(shader->begin(), 1) << "the first technique starts current";
    shader->end();
    shader->setTechnique("Second");
    EXPECT_TRUE(shader->enabled());
    EXPECT_EQ(shader->begin(), 2);
    shader->end();
    shader->setTechnique("");
    EXPECT_EQ(shader->currentTechnique(), 0) << "an empty name selects Default";
    // Moves away from Default first, so that the null name has a visible change to make, from
    // index 1 back to 0.
    shader->setTechnique("Second");
    shader->setTechnique(nullptr);
    EXPECT_EQ(shader->currentTechnique(), 0);
    EXPECT_TRUE(shader->enabled());
    // An unknown name disables the material and sets the index to -1 instead of keeping the
    // previous technique. A later valid name enables it again.
    shader->setTechnique("second");
    EXPECT_FALSE(shader->enabled()) << "names compare exactly";
    EXPECT_EQ(shader->currentTechnique(), -1);
    EXPECT_EQ(shader->begin(), 0);
    shader->setTechnique("Default");
    EXPECT_TRUE(shader->enabled());

    EXPECT_TRUE(shader->hasTechnique("Second"));
    EXPECT_FALSE(shader->hasTechnique("Third"));
    // Only setTechnique treats an empty or null name as Default; hasTechnique looks for the
    // literal name.
    EXPECT_FALSE(shader->hasTechnique("")) << "even with a technique named Default";
    EXPECT_FALSE(shader->hasTechnique(nullptr));

    m_bundle.write("fx/nodefault.fx", "technique Other {\n}\n");
    lang::Ptr<Shader> other = m_context->createShader("fx/nodefault", 0);
    other->setTechnique("");
    EXPECT_FALSE(other->enabled()) << "no technique is named Default";
}

// Queues one quad with another material and watches the draw call counter. The quad stays pending
// through a begin() that returns 0, and is drawn by the first begin() of an enabled material,
// before that material draws anything.
TEST_F(GLES2_ShaderTest, BeginDrawsThePending2DBatchUnlessDisabled) {
    lang::Ptr<GL_Shader> queued = material();
    lang::Ptr<GL_Shader> shader = material();
    const math::float3 corners[] = {
        {-1.f, 1.f, 0.f}, {1.f, 1.f, 0.f}, {-1.f, -1.f, 0.f}, {1.f, -1.f, 0.f}};
    const int before = m_context->statistics().primitiveDrawCalls;
    context().getBatcher().render(GL_RenderBatcher::TYPE_FILL, queued.ptr(), corners, nullptr,
                                  nullptr, nullptr, 1);
    // The effect has no technique of this name, so the material is disabled and its begin() must
    // leave the queue alone.
    shader->setTechnique("None");
    EXPECT_EQ(shader->begin(), 0);
    EXPECT_EQ(m_context->statistics().primitiveDrawCalls, before) << "a disabled material";
    shader->setTechnique("Default");
    EXPECT_EQ(shader->begin(), 1);
    EXPECT_EQ(m_context->statistics().primitiveDrawCalls, before + 1);
    shader->end();
}

TEST_F(GLES2_ShaderTest, ParametersAreKeptByNameUntilAPassBegins) {
    lang::Ptr<GL_Shader> shader = material();
    // Parameters that were never set read as zero or null, not as an error.
    EXPECT_EQ(shader->getFloat("ALPHA_FACTOR"), 0.f);
    EXPECT_EQ(shader->getTexture("BASEMAP"), nullptr);
    EXPECT_EQ(shader->getVector("TINT").w, 0.f);
    EXPECT_EQ(shader->getMatrix("PROJTM")[0][0], 0.f);
    shader->setFloat("ALPHA_FACTOR", 0.5f);
    shader->setFloat("ALPHA_FACTOR", 0.25f);
    shader->setVector("TINT", math::float4(1.f, 2.f, 3.f, 4.f));
    // Standard parameters can be set by id and read by name: PARAM_PROJTM and "PROJTM" reach the
    // same value.
    shader->setMatrix(Shader::PARAM_PROJTM, math::float4x4(2.f));
    // No shader of this effect has a TIME uniform, yet the value is kept and can be read back.
    shader->setFloat(Shader::PARAM_TIME, 9.f);
    EXPECT_EQ(shader->getFloat("ALPHA_FACTOR"), 0.25f);
    EXPECT_EQ(shader->getVector("TINT").z, 3.f);
    EXPECT_EQ(shader->getMatrix("PROJTM")[1][1], 2.f);
    EXPECT_EQ(shader->getFloat("TIME"), 9.f);

    GL_Shader_Platform* p = program(*shader, 0, 0);
    // GL sets uniforms to 0 when a program is linked, so 0 here means that none of the calls above
    // has reached the program.
    EXPECT_EQ(uniformFloat(p, "ALPHA_FACTOR"), 0.f) << "nothing is sent before a pass";
    shader->begin();
    onePass(*shader);
    shader->end();
    EXPECT_EQ(uniformFloat(p, "ALPHA_FACTOR"), 0.25f);
}

TEST_F(GLES2_ShaderTest, TexturesTakeTheUnitsOfTheirFirstSetting) {
    lang::Ptr<Texture> a = makeTexture(0xFF0000FF);
    lang::Ptr<Texture> b = makeTexture(0x00FF00FF);
    lang::Ptr<Texture> c = makeTexture(0x0000FFFF);
    auto id = [](const lang::Ptr<Texture>& t) {
        return static_cast<GL_Texture*>(t.ptr())->textureId();
    };
    lang::Ptr<GL_Shader> shader = material();
    // Units are handed out in the order in which names are first set: BASEMAP gets unit 0,
    // BASEMAP1 unit 1.
    shader->setTexture("BASEMAP", a.ptr());
    shader->setTexture("BASEMAP1", b.ptr());
    shader->begin();
    onePass(*shader);
    EXPECT_EQ(GL_State::sm_current.m_bindedTexture[0], id(a));
    EXPECT_EQ(GL_State::sm_current.m_bindedTexture[1], id(b));
    // Changed between two passes of the same begin/end pair; the next beginPass has to pick it up.
    // The name is already known, so the new texture replaces the old one on unit 0 instead of
    // taking unit 2.
    shader->setTexture("BASEMAP", c.ptr());
    onePass(*shader);
    shader->end();
    EXPECT_EQ(GL_State::sm_current.m_bindedTexture[0], id(c)) << "BASEMAP keeps unit 0";
    EXPECT_EQ(shader->getTexture("BASEMAP"), c.ptr());
}

TEST_F(GLES2_ShaderTest, AClonesParametersStayItsOwn) {
    lang::Ptr<GL_Shader> original = material();
    original->setFloat("ALPHA_FACTOR", 1.f);
    original->setVector("TINT", math::float4(1.f, 1.f, 1.f, 1.f));
    lang::Ptr<GL_Shader> clone = static_cast<GL_Shader*>(original->clone());
    EXPECT_EQ(clone->getFloat("ALPHA_FACTOR"), 1.f) << "a clone starts with a copy";

    clone->setFloat("ALPHA_FACTOR", 0.5f);
    clone->setVector("TINT", math::float4(0.f, 1.f, 0.f, 1.f));
    clone->setTechnique("Second");
    clone->setSort(Shader::SORT_FRONTTOBACK);
    // Changes the render state of the clone's pass. The original stays unblended because each
    // material has its own pass objects, even though the passes point to the same programs.
    clone->technique(0)->pass(0)->getState().m_blendEnabled = true;
    EXPECT_EQ(original->getFloat("ALPHA_FACTOR"), 1.f);
    EXPECT_EQ(original->getVector("TINT").x, 1.f);
    EXPECT_EQ(original->currentTechnique(), 0);
    EXPECT_EQ(original->sort(), Shader::SORT_NONE);
    EXPECT_FALSE(original->technique(0)->pass(0)->getState().m_blendEnabled);
    EXPECT_NE(original->technique(0)->pass(0), clone->technique(0)->pass(0));
    EXPECT_EQ(program(*original, 1, 1), program(*clone, 1, 1)) << "programs are shared";
}

// The values go out as 0.25, 0.75, 0.25, 0.25. The third must be sent although material a has sent
// it before, because b overwrote it in the shared program; only the fourth matches what the
// program holds. Remembering sent values per material alone would skip the third and leave 0.75 in
// place.
TEST_F(GLES2_ShaderTest, ClonesSendTheirOwnValuesThroughTheSharedProgram) {
    lang::Ptr<GL_Shader> a = material();
    lang::Ptr<GL_Shader> b = material();
    a->setFloat("ALPHA_FACTOR", 0.25f);
    b->setFloat("ALPHA_FACTOR", 0.75f);
    GL_Shader_Platform* shared = program(*a, 0, 0);
    // Created after both materials, so the count covers just the uniform calls of the loop.
    test::GLCallCounter calls;
    for (GL_Shader* shader : {a.ptr(), b.ptr(), a.ptr(), a.ptr()}) {
        shader->begin();
        onePass(*shader);
        shader->end();
        EXPECT_EQ(uniformFloat(shared, "ALPHA_FACTOR"), shader->getFloat("ALPHA_FACTOR"));
    }
    EXPECT_EQ(calls.count("Uniform1f"), 3) << "the repeated value is not sent again";
}

// Pass 0 runs a program without TINT and pass 1 one that has it. Going through pass 0 must not
// mark the value as sent, or pass 1 would draw with the initial 0.
TEST_F(GLES2_ShaderTest, AParameterWaitsForAProgramThatHasIt) {
    lang::Ptr<GL_Shader> shader = material();
    shader->setTechnique("Second");
    shader->setVector("TINT", math::float4(0.5f, 0.f, 0.f, 0.f));
    EXPECT_EQ(shader->begin(), 2);
    onePass(*shader, 0);
    onePass(*shader, 1);
    shader->end();
    EXPECT_EQ(uniformFloat(program(*shader, 1, 1), "TINT"), 0.5f);
}

// Camera position, world transform and bones are copied to the context only when the material's
// sort mode calls for them; the material keeps its own copy regardless.
TEST_F(GLES2_ShaderTest, SortedMaterialsFeedTheContextsSortData) {
    lang::Ptr<GL_Shader> shader = material();
    const math::float4 camera(1.f, 2.f, 3.f, 1.f);
    math::float4x4 world(1.f);
    world[0][3] = 5.f;
    math::float4x4 bone(3.f);
    math::float4x4* bones[] = {&bone, &bone};
    // Puts the context's sort data into a known state, so that the zeros and the empty list
    // checked below prove that nothing was forwarded.
    context().sortCameraPosition() = math::float4();
    context().sortWorldTransform() = math::float4x4(1.f);
    context().sortBoneMatrices().clear();

    shader->setVector(Shader::PARAM_CAMERAP, camera);
    shader->setMatrix(Shader::PARAM_WORLDTM, world);
    shader->setMatrixArray(Shader::PARAM_BONEWORLDTM, bones, 2);
    EXPECT_EQ(context().sortCameraPosition().x, 0.f) << "a material that does not sort";
    EXPECT_EQ(context().sortWorldTransform()[0][3], 0.f);
    EXPECT_TRUE(context().sortBoneMatrices().empty());
    EXPECT_EQ(shader->getVector("CAMERAP").y, 2.f) << "the parameter is kept anyway";

    shader->setSort(Shader::SORT_INSIDEOUT);
    shader->setMatrixArray(Shader::PARAM_BONEWORLDTM, bones, 2);
    EXPECT_TRUE(context().sortBoneMatrices().empty()) << "inside-out needs no bones";

    // The values are set again after the mode changes, because it is the setters that are being
    // tested for passing them on.
    shader->setSort(Shader::SORT_BACKTOFRONT);
    shader->setVector(Shader::PARAM_CAMERAP, camera);
    shader->setMatrix(Shader::PARAM_WORLDTM, world);
    shader->setMatrixArray(Shader::PARAM_BONEWORLDTM, bones, 2);
    EXPECT_EQ(context().sortCameraPosition().z, 3.f);
    EXPECT_EQ(context().sortWorldTransform()[0][3], 5.f);
    ASSERT_EQ(context().sortBoneMatrices().size(), 2u);
    EXPECT_EQ(context().sortBoneMatrices()[1][2][2], 3.f);
}

// EXPECT_DEATH runs its statement in a child process, so the material here survives each failure
// and goes on to the next check. The second argument is a regular expression matched against the
// failed condition, hence the escaped parentheses.
TEST_F(GLES2_ShaderTest, ProgrammingErrorsStop) {
    lang::Ptr<GL_Shader> shader = material();
    // Default has a single pass, so index 1 is one past the end.
    EXPECT_DEATH(shader->beginPass(1), "pass < technique->passCount");
    shader->setTechnique("Missing");
    EXPECT_DEATH(shader->beginPass(0), "m_enabled");
    EXPECT_DEATH(shader->endPass(), "m_enabled");
    // MAP0 to MAP7 fill all eight texture slots. A null texture still takes a slot for its name,
    // so the ninth name fails.
    for (int i = 0; i < 8; ++i)
        shader->setTexture(("MAP" + std::to_string(i)).c_str(), nullptr);
    EXPECT_DEATH(shader->setTexture("MAP8", nullptr), "m_textures.size\\(\\) < 8");
}

/// The game's own 2D materials drawing a quad over a known background.
class GameMaterialTest : public test::MaterialTest {
protected:
    test::RepositoryBundle m_repository;

    lang::Ptr<GL_Shader> create(const std::string& name) {
        return static_cast<GL_Shader*>(
            m_context->createShader(std::string(test::RepositoryBundle::SHADERS) + "/" + name, 0));
    }
};
using GLES2_GameMaterialTest = GameMaterialTest;

TEST_F(GLES2_GameMaterialTest, TheFiveEffectsTakeTheVertexDataTheirCallersSend) {
    struct Case {
        const char* name;
        std::vector<VertexFormat::DataType> attributes;
        std::vector<const char*> uniforms;
    };
    using VF = VertexFormat;
    const Case cases[] = {
        {"2d-sprite",
         {VF::DT_POSITION, VF::DT_TEX0},
         {"PROJTM", "BASEMAP", "ALPHA_FACTOR", "COLOR_SATURATION"}},
        {"2d-sprite-alpha",
         {VF::DT_POSITION, VF::DT_TEX0},
         {"PROJTM", "BASEMAP", "ALPHA_FACTOR", "COLOR_SATURATION"}},
        {"2d-vertexcolor",
         {VF::DT_POSITION, VF::DT_DIFFUSE},
         {"PROJTM", "ALPHA_FACTOR", "COLOR_SATURATION"}},
        {"2d-vertexcolor-alpha",
         {VF::DT_POSITION, VF::DT_DIFFUSE},
         {"PROJTM", "ALPHA_FACTOR", "COLOR_SATURATION"}},
        {"2d-sprite-alpha-masked",
         {VF::DT_POSITION, VF::DT_TEX0, VF::DT_TEX1},
         {"PROJTM", "BASEMAP", "BASEMAP1", "ALPHA_FACTOR"}},
    };
    for (const Case& c : cases) {
        lang::Ptr<GL_Shader> shader = create(c.name);
        ASSERT_EQ(shader->techniqueCount(), 1) << c.name;
        EXPECT_TRUE(shader->hasTechnique("Default")) << c.name;
        const GL_Shader_Platform* p = shader->technique(0)->pass(0)->program();
        // Walks all vertex data types, so an attribute that an effect reads without being listed
        // fails just like a missing one. A negative location means that the program does not have
        // the attribute.
        for (int dt = 0; dt < VertexFormat::DT_SIZE; ++dt) {
            const bool wanted = std::count(c.attributes.begin(), c.attributes.end(), dt) > 0;
            EXPECT_EQ(p->attributeLocation(VF::DataType(dt)) >= 0, wanted)
                << c.name << " " << VertexFormat::toString(VF::DataType(dt));
        }
        // Only presence is checked here: a uniform beyond those listed does not fail the test.
        for (const char* uniform : c.uniforms) {
            const auto& list = p->uniforms();
            EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                                    [&](const auto& u) { return u.second == uniform; }))
                << c.name << " " << uniform;
        }
        const GL_State& state = shader->technique(0)->pass(0)->getState();
        EXPECT_FALSE(state.m_cullEnabled) << c.name;
        EXPECT_FALSE(state.m_depthTest) << c.name;
        EXPECT_FALSE(state.m_depthMask) << c.name;
    }
}

// Draws one quad per case over a known background and compares the centre pixel with a blend
// computed by hand from the effect's factors.
TEST_F(GLES2_GameMaterialTest, EachBlendsAsItsFixedFunctionTwin) {
    const Rgba dst = BACKGROUND_RGBA;
    const Rgba none{0, 0, 0, 0};
    // An alpha byte of 0x80 as a fraction, about 0.502 and not exactly 0.5; the expected blends
    // need the exact value.
    const double half = 128.0 / 255.0;
    struct Case {
        const char* name;
        // Colours are packed as RGBA with red in the top byte: 0xC8643280 is 200, 100, 50 with
        // alpha 128. Because 0 means no texture, a fully transparent black texel cannot be tested
        // through this table.
        uint32_t texel; // 0 for none
        uint32_t mask;  // 0 for none; its alpha masks the texel
        bool colours;
        Rgba vertex;
        float alphaFactor;
        float saturation;
        Rgba expected;
    };
    // Alpha examples: the first sprite gives 128 * 0.5 = 64. The blended vertex colour gives 200 *
    // 0.5 = 100, hence the factors 100/255 and 155/255. The masked sprite has an opaque texel, so
    // the mask's 128 decides alone, and a factor of 0.5 halves it to 64.
    const Case cases[] = {
        // Blending off: the texel's colour and its alpha times k.
        {"2d-sprite", 0xC8643280, 0, false, none, 0.5f, 1.f, {200, 100, 50, 64}},
        // Saturation 0 leaves the texel's grey: 0.299 r + 0.587 g + 0.114 b.
        {"2d-sprite", 0xC86432FF, 0, false, none, 1.f, 0.f, {124.2, 124.2, 124.2, 255}},
        // Premultiplied texels times k, then ONE, ONE_MINUS_SRC_ALPHA.
        {"2d-sprite-alpha", 0x64321980, 0, false, none, 0.5f, 1.f,
         test::blend({50, 25, 12.5, 64}, dst, 1.0, 1.0 - half * 0.5)},
        {"2d-vertexcolor", 0, 0, true, {255, 0, 128, 100}, 0.5f, 1.f, {255, 0, 128, 50}},
        // SRC_ALPHA, ONE_MINUS_SRC_ALPHA with the vertex alpha times k.
        {"2d-vertexcolor-alpha",
         0,
         0,
         true,
         {255, 0, 128, 200},
         0.5f,
         1.f,
         test::blend({255, 0, 128, 100}, dst, 100.0 / 255.0, 155.0 / 255.0)},
        // The base map's colour with both maps' alpha, blended straight.
        {"2d-sprite-alpha-masked", 0xC86432FF, 0x00000080, false, none, 1.f, 1.f,
         test::blend({200, 100, 50, 128}, dst, half, 1.0 - half)},
        {"2d-sprite-alpha-masked", 0xC86432FF, 0x00000080, false, none, 0.5f, 1.f,
         test::blend({200, 100, 50, 64}, dst, half * 0.5, 1.0 - half * 0.5)},
    };
    for (const Case& c : cases) {
        // Each blended result depends on what is already on the screen, so the background has to
        // be restored before every case.
        clearScreen();
        lang::Ptr<Texture> texture = c.texel ? makeTexture(c.texel) : nullptr;
        lang::Ptr<Texture> mask = c.mask ? makeTexture(c.mask) : nullptr;
        lang::Ptr<GL_Shader> shader = create(c.name);
        // Effects that appear twice in the table come back as clones of the first, so both factors
        // are set for every case and none relies on inherited values.
        shader->setFloat("ALPHA_FACTOR", c.alphaFactor);
        shader->setFloat("COLOR_SATURATION", c.saturation);
        if (texture)
            shader->setTexture("BASEMAP", texture.ptr());
        if (mask)
            shader->setTexture("BASEMAP1", mask.ptr());
        // The first argument follows the textures in use: two coordinate sets with a mask, one
        // with a plain texture, none for vertex colours, in line with the attributes the effects
        // read.
        drawWith(shader.ptr(), quad(mask ? 2 : (texture ? 1 : 0), c.colours ? &c.vertex : nullptr));
        // Compared with a tolerance, since expected values such as 124.2 have no exact 8-bit form.
        EXPECT_TRUE(test::closeTo(centre(), c.expected)) << c.name;
    }
}

// A pass may carry a second program for saturation 1 that leaves out the desaturation step. It
// must be a different GL program without the COLOR_SATURATION uniform; the masked effect has none,
// and its pointer is null.
TEST_F(GLES2_GameMaterialTest, SaturationOneDrawsWithAProgramWithoutTheStage) {
    struct Case {
        const char* name;
        bool stage;
    };
    const Case cases[] = {{"2d-sprite", true},
                          {"2d-sprite-alpha", true},
                          {"2d-vertexcolor", true},
                          {"2d-vertexcolor-alpha", true},
                          {"2d-sprite-alpha-masked", false}};
    for (const Case& c : cases) {
        lang::Ptr<GL_Shader> shader = create(c.name);
        const GL_Pass* pass = shader->technique(0)->pass(0);
        const GL_Shader_Platform* full = pass->fullSaturationProgram();
        ASSERT_EQ(full != nullptr, c.stage) << c.name;
        // Null is the expected answer for the masked effect, and there is nothing further to
        // inspect.
        if (!full)
            continue;
        EXPECT_NE(full->getProgramObject(), pass->program()->getProgramObject()) << c.name;
        const auto& list = full->uniforms();
        EXPECT_FALSE(std::any_of(list.begin(), list.end(), [](const auto& u) {
            return u.second == "COLOR_SATURATION";
        })) << c.name;
        EXPECT_EQ(full->attributeLocation(VertexFormat::DT_POSITION) >= 0, true) << c.name;
    }
}

TEST_F(GLES2_GameMaterialTest, SaturationBelowOneDesaturatesAndOneKeepsTheColourExactly) {
    // All four have alpha 255, so with an alpha factor of 1 the alpha stays 255. White is its own
    // grey, since the weights add up to 1, and must not change at any saturation.
    const uint32_t colours[] = {0xC86432FF, 0x1F7FE0FF, 0x01FE80FF, 0xFFFFFFFF};
    const float saturations[] = {1.f, 0.5f, 0.25f, 0.f};
    for (const char* name : {"2d-sprite", "2d-vertexcolor"}) {
        const bool textured = std::string(name) == "2d-sprite";
        for (uint32_t colour : colours) {
            const Rgba c = test::unpack(colour);
            const double grey = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
            for (float saturation : saturations) {
                clearScreen();
                // The same colour arrives either as a texel or as the vertex colour, so both
                // effects must meet the same expectations.
                lang::Ptr<Texture> texture = textured ? makeTexture(colour) : nullptr;
                lang::Ptr<GL_Shader> shader = create(name);
                shader->setFloat("ALPHA_FACTOR", 1.f);
                shader->setFloat("COLOR_SATURATION", saturation);
                if (texture)
                    shader->setTexture("BASEMAP", texture.ptr());
                drawWith(shader.ptr(), quad(textured ? 1 : 0, textured ? nullptr : &c));
                const uint32_t pixel = centre();
                const std::string what = std::string(name) + " " + std::to_string(colour) + " " +
                                         std::to_string(saturation);
                // At saturation 1 the pixel must match bit for bit; even a rounding error of one
                // step fails. Lower values go through arithmetic and are compared with a tolerance
                // below.
                if (saturation == 1.f) {
                    EXPECT_EQ(pixel, colour) << what;
                    continue;
                }
                // Moves a channel from grey towards its own value. For 0xC86432FF the grey is
                // 124.2, so at saturation 0.5 red becomes 124.2 + (200 - 124.2) * 0.5 = 162.1, and
                // at 0 all three channels are 124.2.
                const auto towards = [&](double v) {
                    return grey + (v - grey) * double(saturation);
                };
                EXPECT_TRUE(test::closeTo(pixel, {towards(c.r), towards(c.g), towards(c.b), c.a}))
                    << what;
            }
        }
    }
}

} // namespace
} // namespace gr::gles2

#endif
