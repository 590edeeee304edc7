/*
 * Checks the fixed-function material class against OpenGL ES 1, and is built only when GR_GL_API
 * is 1. A typical test gets a material from the context by template name, sets parameters, runs a
 * pass through begin, beginPass, endPass and end, and reads the outcome from GL, from the GL_State
 * cache or from rendered pixels. Materials made from one template share a common part but keep
 * their own parameters, blending and name. GL state outlives the pass, so many results are read
 * after end.
 */
#include "gr/gl/GL_Shader_Default.h"

#if GR_GL_API == 1

#include "MaterialTestSupport.h"
#include "gr/GraphicsException.h"
#include "gr/gl/GL_State.h"
#include "gr/gl/GL_Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace gr::gles1 {
namespace {

using test::Rgba;

using S = GL_Shader_Default;

void getFloats(GLenum name, GLfloat* out) {
    test::glEntry<void(GL_APIENTRY*)(GLenum, GLfloat*)>("glGetFloatv")(name, out);
}

GLint getInteger(GLenum name) {
    GLint value = 0;
    gl.GetIntegerv(name, &value);
    return value;
}

// Texture environment state belongs to the selected texture unit, so the caller has to make the
// wanted unit active first. A query that GL rejects leaves the result at 0.
GLint texEnv(GLenum name) {
    GLint value = 0;
    test::glEntry<void(GL_APIENTRY*)(GLenum, GLenum, GLint*)>("glGetTexEnviv")(GL_TEXTURE_ENV, name,
                                                                               &value);
    return value;
}

class ShaderDefaultTest : public test::MaterialTest {
protected:
    // The cast is unchecked and relies on createShader returning this class. The prefix belongs to
    // the request only: create("sprite") asks for "shaders/sprite", while the material's name() is
    // plain "sprite".
    lang::Ptr<S> create(const char* name) {
        return static_cast<S*>(m_context->createShader(std::string("shaders/") + name, 0));
    }

    /// Runs begin and the pass and reads the current colour GL holds.
    math::float4 currentColour(Shader* material) {
        material->begin();
        material->beginPass(0);
        GLfloat c[4] = {};
        // Read while the pass is still open, so this is the colour that vertices without a colour
        // of their own would get.
        getFloats(GL_CURRENT_COLOR, c);
        material->endPass();
        material->end();
        return math::float4(c[0], c[1], c[2], c[3]);
    }

    void pass(Shader* material) {
        material->begin();
        material->beginPass(0);
        material->endPass();
        material->end();
    }
};
using GLES1_ShaderDefaultTest = ShaderDefaultTest;

// Materials start from the blend pair listed here. The flags alone do not tell templates apart:
// sprite and sprite-alpha have equal flags and differ only in the destination factor, and
// sprite-alpha-reversed swaps the factors of sprite-straightalpha.
TEST_F(GLES1_ShaderDefaultTest, TheThirteenTemplatesHaveTheirFlagsAndBlending) {
    struct Case {
        const char* name;
        int flags;
        GLenum source, destination;
    };
    const Case cases[] = {
        {"unlit-plain", 0x1000, GL_ONE, GL_ZERO},
        {"unlit-tex", 0x4000, GL_ONE, GL_ZERO},
        {"unlit-tex-alpha", 0xC000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"diff-plain", 0x3000, GL_ONE, GL_ZERO},
        {"diff-tex", 0x6000, GL_ONE, GL_ZERO},
        {"diff-tex-alpha", 0xB000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite", 0x1C000, GL_ONE, GL_ZERO},
        {"sprite-alpha", 0x1C000, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-straightalpha", 0x1C000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-plain", 0x19000, GL_ONE, GL_ZERO},
        {"sprite-alphaplain", 0x19000, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"sprite-alpha-reversed", 0x1C000, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA},
        {"lines-debug", 0x9000, GL_ONE, GL_ZERO},
    };
    for (const Case& c : cases) {
        lang::Ptr<S> material = create(c.name);
        EXPECT_EQ(material->name(), c.name);
        EXPECT_EQ(material->flags(), c.flags) << c.name;
        EXPECT_EQ(material->blendSource(), c.source) << c.name;
        EXPECT_EQ(material->blendDestination(), c.destination) << c.name;
        EXPECT_EQ(material->priority(), 0);
        EXPECT_EQ(material->sort(), Shader::SORT_NONE);
    }
}

TEST_F(GLES1_ShaderDefaultTest, AnUnknownTemplateNamesTheRequest) {
    try {
        m_context->createShader("shaders/2d-sprite.fx", 0);
        FAIL();
    } catch (const GraphicsException& e) {
        EXPECT_EQ(e.getMessage().format(), "Shader template shaders/2d-sprite.fx not found");
    }
}

TEST_F(GLES1_ShaderDefaultTest, ClonesKeepTheirParametersAndBlendingApart) {
    lang::Ptr<S> first = create("sprite-alpha");
    lang::Ptr<S> second = create("sprite-alpha");
    // Two separate objects over one shared part. The factor of 0.5 set on the first must not reach
    // the second, whose alpha stays 1, so parameters cannot live in the shared part.
    ASSERT_NE(first.ptr(), second.ptr());
    EXPECT_EQ(first->shared(), second->shared()) << "one template, one shared part";

    first->setFloat("ALPHA_FACTOR", 0.5f);
    const math::float4 firstColour = currentColour(first.ptr());
    const math::float4 secondColour = currentColour(second.ptr());
    EXPECT_FLOAT_EQ(firstColour.w, 0.5f);
    EXPECT_FLOAT_EQ(secondColour.w, 1.f);

    // Changing one material's blending leaves both its earlier sibling and a later one at ONE,
    // ONE_MINUS_SRC_ALPHA. The two passes then run in turn to show that each applies its own
    // destination factor.
    second->setBlend(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(first->blendDestination(), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    lang::Ptr<S> third = create("sprite-alpha");
    EXPECT_EQ(third->blendSource(), GLenum(GL_ONE)) << "the template keeps its blending";
    EXPECT_EQ(third->blendDestination(), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    pass(second.ptr());
    EXPECT_EQ(GL_State::sm_current.m_blendDst, GLenum(GL_ONE));
    pass(first.ptr());
    EXPECT_EQ(GL_State::sm_current.m_blendDst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
}

// setSort writes to the shared part, so a change made through one material reaches its siblings,
// whereas setName stays with the material it is called on. A single sprite cannot be given its own
// sort mode this way.
TEST_F(GLES1_ShaderDefaultTest, SortModeAndNameFollowTheParts) {
    lang::Ptr<S> first = create("sprite");
    lang::Ptr<S> second = create("sprite");
    first->setSort(Shader::SORT_BACKTOFRONT);
    EXPECT_EQ(second->sort(), Shader::SORT_BACKTOFRONT) << "the sort mode is shared";
    first->setName("mine");
    EXPECT_EQ(second->name(), "sprite") << "the name is the material's own";
}

// With ONE, ONE_MINUS_SRC_ALPHA the colour counts as premultiplied, so ALPHA_FACTOR scales all
// four channels: white at 0.5 becomes (0.5, 0.5, 0.5, 0.5). With the other blend pairs tried here
// it scales alpha alone, giving (1, 1, 1, 0.5).
TEST_F(GLES1_ShaderDefaultTest, TheCurrentColourFollowsAlphaFactorDiffuseAndBlending) {
    struct Case {
        const char* name;
        bool diffuse;
        // Switches the material to premultiplied blending after creation. The red of 0.5 expected
        // for sprite-plain shows that the scaling follows the material's present factors, not
        // those of its template.
        bool premultipliedClone;
        math::float4 expected;
    };
    const Case cases[] = {
        {"sprite-alpha", false, false, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"sprite-straightalpha", false, false, {1.f, 1.f, 1.f, 0.5f}},
        {"sprite", false, false, {1.f, 1.f, 1.f, 0.5f}},
        {"unlit-plain", true, false, {1.f, 0.f, 0.f, 0.5f}},
        {"sprite-alphaplain", true, false, {1.f, 0.f, 0.f, 0.5f}},
        {"sprite-plain", true, true, {0.5f, 0.f, 0.f, 0.5f}},
    };
    for (const Case& c : cases) {
        lang::Ptr<S> material = create(c.name);
        material->setFloat("ALPHA_FACTOR", 0.5f);
        if (c.diffuse)
            material->setVector("DIFFUSEC", math::float4(1.f, 0.f, 0.f, 1.f));
        if (c.premultipliedClone)
            material->setBlend(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        const math::float4 colour = currentColour(material.ptr());
        EXPECT_FLOAT_EQ(colour.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(colour.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(colour.z, c.expected.z) << c.name;
        EXPECT_FLOAT_EQ(colour.w, c.expected.w) << c.name;
        EXPECT_EQ(GL_State::sm_current.m_caps[GL_COLOR_MATERIAL], c.diffuse) << c.name;
    }
    lang::Ptr<S> sprite = create("sprite");
    pass(sprite.ptr());
    EXPECT_FALSE(test::isEnabled(GL_BLEND)) << "ONE, ZERO draws without blending";
}

TEST_F(GLES1_ShaderDefaultTest, ADiffuseColourStartsWhite) {
    lang::Ptr<S> material = create("unlit-plain");
    const math::float4 colour = currentColour(material.ptr());
    EXPECT_EQ(colour.x, 1.f);
    EXPECT_EQ(colour.y, 1.f);
    EXPECT_EQ(colour.z, 1.f);
    EXPECT_EQ(colour.w, 1.f);
}

TEST_F(GLES1_ShaderDefaultTest, CullingDepthAndBlendingFollowTheFlags) {
    struct Case {
        const char* name;
        bool cull, depth, blend;
    };
    const Case cases[] = {
        {"unlit-plain", true, true, false},   {"unlit-tex-alpha", true, false, true},
        {"diff-tex", true, true, false},      {"sprite", false, false, false},
        {"sprite-alpha", false, false, true}, {"lines-debug", true, false, false},
    };
    // Depth and blending flip from the first case to the second and back in the third, so a pass
    // has to switch states off as well as on. Anything left over from the previous material fails
    // here.
    for (const Case& c : cases) {
        lang::Ptr<S> material = create(c.name);
        pass(material.ptr());
        EXPECT_EQ(test::isEnabled(GL_CULL_FACE), c.cull) << c.name;
        EXPECT_EQ(test::isEnabled(GL_DEPTH_TEST), c.depth) << c.name;
        GLboolean mask = GL_FALSE;
        test::glEntry<void(GL_APIENTRY*)(GLenum, GLboolean*)>("glGetBooleanv")(GL_DEPTH_WRITEMASK,
                                                                               &mask);
        EXPECT_EQ(mask == GL_TRUE, c.depth) << c.name;
        EXPECT_EQ(test::isEnabled(GL_BLEND), c.blend) << c.name;
        if (c.depth) {
            EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_LESS);
        }
        EXPECT_TRUE(test::isEnabled(GL_NORMALIZE));
        EXPECT_FALSE(GL_State::sm_current.m_caps[GL_DITHER]);
    }
}

// The base map gives the opaque colour 200, 100, 50 and the mask only its alpha of 128. Enables,
// bindings and environment modes are kept per unit, so the queries below depend on the unit
// selected at that moment.
TEST_F(GLES1_ShaderDefaultTest, TheSecondMapMasksTheBaseMapOnUnitOne) {
    lang::Ptr<Texture> base = makeTexture(0xC86432FF);
    lang::Ptr<Texture> mask = makeTexture(0x00000080);
    const GLuint baseId = static_cast<GL_Texture*>(base.ptr())->textureId();
    const GLuint maskId = static_cast<GL_Texture*>(mask.ptr())->textureId();

    lang::Ptr<S> material = create("sprite");
    material->setTexture("BASEMAP", base.ptr());
    material->setTexture("BASEMAP1", mask.ptr());
    pass(material.ptr());
    EXPECT_EQ(getInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1) << "unit 1 is left selected";
    EXPECT_TRUE(test::isEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), GLint(maskId));
    // REPLACE with PREVIOUS as its source hands on the colour that unit 0 produced, so the black
    // in the mask's colour channels does not darken the base map.
    EXPECT_EQ(texEnv(GL_TEXTURE_ENV_MODE), GL_COMBINE);
    EXPECT_EQ(texEnv(GL_COMBINE_RGB), GL_REPLACE);
    EXPECT_EQ(texEnv(GL_SRC0_RGB), GL_PREVIOUS);
    EXPECT_EQ(texEnv(GL_OPERAND0_RGB), GL_SRC_COLOR);
    // Switching through GL_State keeps its cached unit in step with GL; a direct GL call would
    // leave the cache wrong for the passes that follow.
    GL_State::activeTexture(GL_TEXTURE0);
    EXPECT_TRUE(test::isEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), GLint(baseId));

    lang::Ptr<S> unmasked = create("sprite");
    unmasked->setTexture("BASEMAP", base.ptr());
    // Unit 0 was selected above, with the base map enabled and bound. Finding texturing off and
    // binding 0 right after this pass means that the pass moved to unit 1 and cleared the mask
    // left there.
    pass(unmasked.ptr());
    EXPECT_FALSE(test::isEnabled(GL_TEXTURE_2D)) << "without BASEMAP1 unit 1 is off";
    EXPECT_EQ(getInteger(GL_TEXTURE_BINDING_2D), 0);

    lang::Ptr<S> bare = create("unlit-tex");
    pass(bare.ptr());
    GL_State::activeTexture(GL_TEXTURE0);
    EXPECT_FALSE(test::isEnabled(GL_TEXTURE_2D)) << "a texture template without a base map";

    lang::Ptr<S> plain = create("sprite-plain");
    plain->setTexture("BASEMAP", base.ptr());
    pass(plain.ptr());
    GL_State::activeTexture(GL_TEXTURE0);
    EXPECT_FALSE(test::isEnabled(GL_TEXTURE_2D)) << "maps count only with SHADER_TEXTURE";
}

// GL multiplies a light position by the model-view matrix current at the time of the call and
// stores the product. A light at the origin therefore reads back as x = 2 once the view shifts by
// 2 along x.
TEST_F(GLES1_ShaderDefaultTest, TheLightIsPlacedInViewSpace) {
    lang::Ptr<S> material = create("diff-plain");
    material->setVector(Shader::PARAM_LIGHTP3, math::float4(0.f, 0.f, 0.f, 1.f));
    material->setVector(Shader::PARAM_LIGHTC5, math::float4(0.25f, 0.5f, 0.75f, 1.f));
    material->setVector("AMBIENTC", math::float4(0.1f, 0.2f, 0.3f, 1.f));
    material->setVector("SPECULARC", math::float4(0.4f, 0.4f, 0.4f, 1.f));
    math::float4x4 view(1.f);
    view[0][3] = 2.f;
    material->begin();
    // Matrices can be set only after begin, and the view has to arrive before beginPass, which
    // places the light with it.
    material->setMatrix(Shader::PARAM_VIEWTM, view);
    material->beginPass(0);
    auto getLight = test::glEntry<void(GL_APIENTRY*)(GLenum, GLenum, GLfloat*)>("glGetLightfv");
    GLfloat v[4] = {};
    getLight(GL_LIGHT0, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[0], 2.f) << "the view's translation moves the light";
    EXPECT_FLOAT_EQ(v[3], 1.f);
    getLight(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
    getLight(GL_LIGHT0, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
    // SPECULARC goes to the material, not the light. The light's own specular term reads 0, which
    // replaces GL's white default for light 0.
    getLight(GL_LIGHT0, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[0], 0.f);
    test::glEntry<void(GL_APIENTRY*)(GLenum, GLenum, GLfloat*)>("glGetMaterialfv")(GL_FRONT,
                                                                                   GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[0], 0.4f);
    EXPECT_TRUE(test::isEnabled(GL_LIGHTING));
    EXPECT_TRUE(test::isEnabled(GL_LIGHT0));
    material->endPass();
    material->end();

    lang::Ptr<S> unlit = create("unlit-plain");
    pass(unlit.ptr());
    EXPECT_FALSE(test::isEnabled(GL_LIGHTING));
}

TEST_F(GLES1_ShaderDefaultTest, MatricesGoToTheContextAndScaleBiasToTheModelView) {
    lang::Ptr<S> material = create("sprite");
    math::float4x4 world(1.f);
    world[1][3] = 3.f;
    math::float4x4 projection(1.f);
    projection[0][0] = 0.5f;
    // The first two components act on x: 2 becomes the scale in mv[0][0] and 1 the offset in
    // mv[0][3]. The world's y translation of 3 is still found in mv[1][3], so the adjustment is
    // combined with the world matrix.
    material->setVector("SCALEBIAS", math::float4(2.f, 1.f, 0.f, 0.f));
    material->begin();
    material->setMatrix(Shader::PARAM_WORLDTM, world);
    material->setMatrix(Shader::PARAM_VIEWTM, math::float4x4(1.f));
    material->setMatrix(Shader::PARAM_PROJTM, projection);
    // The total matrix and the matrix set by name are both zero matrices, so using either in place
    // of the real ones would wipe out the values checked below.
    material->setMatrix(Shader::PARAM_TOTALTM, math::float4x4());
    material->setMatrix("WORLDTM", math::float4x4()); // by name: no effect
    material->beginPass(0);
    const math::float4x4& mv = GL_State::sm_current.m_matrices[0];
    EXPECT_FLOAT_EQ(mv[0][0], 2.f);
    EXPECT_FLOAT_EQ(mv[0][3], 1.f);
    EXPECT_FLOAT_EQ(mv[1][3], 3.f);
    EXPECT_FLOAT_EQ(m_context->projectionTransform()[0][0], 0.5f);
    material->endPass();
    material->end();
}

TEST_F(GLES1_ShaderDefaultTest, TheCameraFeedsTheSortOnlyWhenTheMaterialSorts) {
    lang::Ptr<S> material = create("sprite");
    const math::float4 camera(1.f, 2.f, 3.f, 1.f);
    // Zeroed first, so that an ignored camera shows as x still being 0. With sorting on, the same
    // call stores the position and y reads 2.
    context().sortCameraPosition() = math::float4();
    material->setVector(Shader::PARAM_CAMERAP, camera);
    EXPECT_EQ(context().sortCameraPosition().x, 0.f);
    material->setSort(Shader::SORT_BACKTOFRONT);
    material->setVector(Shader::PARAM_CAMERAP, camera);
    EXPECT_EQ(context().sortCameraPosition().y, 2.f);
}

TEST_F(GLES1_ShaderDefaultTest, TechniquesAndUnusedParametersChangeNothing) {
    lang::Ptr<S> material = create("sprite-alpha");
    material->setTechnique("Anything");
    EXPECT_TRUE(material->hasTechnique("Whatever"));
    EXPECT_TRUE(material->hasTechnique(""));
    EXPECT_TRUE(material->enabled());
    material->setFloat(Shader::PARAM_TIME, 3.f);
    material->setFloat("NOT_A_PARAMETER", 3.f);
    // The getter gives 0 for a factor that was not set, yet the pass below draws with alpha 1, so
    // getFloat does not reveal the default in effect.
    EXPECT_EQ(material->getFloat("ALPHA_FACTOR"), 0.f);
    EXPECT_EQ(material->getTexture("BASEMAP"), nullptr);
    EXPECT_EQ(material->begin(), 1);
    material->beginPass(0);
    GLfloat c[4] = {};
    getFloats(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[3], 1.f);
    material->endPass();
    material->end();
}

TEST_F(GLES1_ShaderDefaultTest, ProgrammingErrorsStop) {
    lang::Ptr<S> material = create("diff-plain");
    // EXPECT_DEATH runs the statement in a child process, so the failed assertion leaves this
    // material usable for the rest of the test.
    EXPECT_DEATH(material->setMatrix(Shader::PARAM_WORLDTM, math::float4x4(1.f)),
                 "m_shared->m_inBegin");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // setVector accepts the NaN; the value is examined only when beginPass uses it, so the stop
    // comes later than the call that caused it.
    material->setVector("AMBIENTC", math::float4(nan, 0.f, 0.f, 1.f));
    material->begin();
    EXPECT_DEATH(material->beginPass(0), "finite");
    material->end();
}

/// The 2D templates drawing a quad over a known background.
TEST_F(GLES1_ShaderDefaultTest, TwoDimensionalTemplatesBlendAsTheirFactorsSay) {
    const Rgba dst = BACKGROUND_RGBA;
    struct Case {
        const char* name;
        uint32_t texel; // 0 for none
        uint32_t mask;  // 0 for none; its alpha masks the texel
        bool colours;   // the quad carries the vertex colour below
        Rgba vertex;
        float alphaFactor;
        Rgba expected;
    };
    const Rgba none{0, 0, 0, 0};
    // The fraction that an alpha byte of 0x80 stands for. Times an alpha factor of 0.5 it is 64 /
    // 255, the source alpha in the first blended cases.
    const double half = 128.0 / 255.0;
    const Case cases[] = {
        // Opaque sprite: the texel times (1, 1, 1, k), written as it is.
        {"sprite", 0xC8643280, 0, false, none, 0.5f, {200, 100, 50, 64}},
        // Premultiplied: the texel times k, then ONE, ONE_MINUS_SRC_ALPHA.
        {"sprite-alpha", 0x64321980, 0, false, none, 0.5f,
         test::blend({50, 25, 12.5, 64}, dst, 1.0, 1.0 - half * 0.5)},
        {"sprite-straightalpha", 0xC8643280, 0, false, none, 0.5f,
         test::blend({200, 100, 50, 64}, dst, half * 0.5, 1.0 - half * 0.5)},
        {"sprite-alpha-reversed", 0xC8643280, 0, false, none, 1.f,
         test::blend({200, 100, 50, 128}, dst, 1.0 - half, half)},
        // The masked texture: colour of the base map, alpha of both maps.
        {"sprite-straightalpha", 0xC86432FF, 0x00000080, false, none, 1.f,
         test::blend({200, 100, 50, 128}, dst, half, 1.0 - half)},
        // Vertex colours replace the current colour.
        {"sprite-plain", 0, 0, true, {255, 0, 128, 100}, 1.f, {255, 0, 128, 100}},
        {"sprite-alphaplain",
         0,
         0,
         true,
         {255, 0, 128, 200},
         1.f,
         test::blend({255, 0, 128, 200}, dst, 200.0 / 255.0, 55.0 / 255.0)},
    };
    for (const Case& c : cases) {
        // Blending reads what is already in the framebuffer, so without a fresh background each
        // case would mix with the quad drawn before it.
        clearScreen();
        lang::Ptr<Texture> texture = c.texel ? makeTexture(c.texel) : nullptr;
        lang::Ptr<Texture> mask = c.mask ? makeTexture(c.mask) : nullptr;
        lang::Ptr<S> material = create(c.name);
        material->setFloat("ALPHA_FACTOR", c.alphaFactor);
        material->setTexture("BASEMAP", texture.ptr());
        material->setTexture("BASEMAP1", mask.ptr());
        // The first argument counts the maps in use: two with a mask, one with only a base map,
        // none for plain colour.
        drawWith(material.ptr(),
                 quad(mask ? 2 : (texture ? 1 : 0), c.colours ? &c.vertex : nullptr));
        EXPECT_TRUE(test::closeTo(centre(), c.expected)) << c.name;
    }
}

} // namespace
} // namespace gr::gles1

#endif
