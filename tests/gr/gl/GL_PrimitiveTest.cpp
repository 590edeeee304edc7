/*
 * Draws small primitives on a 32 by 32 headless context and checks what reaches GL: draw
 * arguments, buffer uploads, vertex pointers, array switches and the final pixels. The fixture
 * swaps two entries of the global table gl for hooks that note their arguments in s_draw and then
 * call the real function, so a test can check both the call and the picture. Tests about buffer
 * objects override the reported extensions before they create a primitive. A primitive is filled
 * under a write lock where its data matters, then given a shader and drawn with test::draw.
 */
#include "gr/gl/GL_Primitive.h"

#include "GLTestSupport.h"
#include "gr/gl/GL_Context.h"
#include "gr/gl/GL_createContext.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace gr::GR_GL_NAMESPACE {
namespace {

using test::GLCallCounter;
using test::readPixel;

// Pixels read back are packed red first and alpha last, while the colour given to clear has alpha
// first: clearing with 0xFF000000 reads back as BLACK.
constexpr uint32_t RED = 0xFF0000FF;
constexpr uint32_t BLACK = 0x000000FF;

/// The arguments of the last draw call, caught in place of the driver's entries.
struct DrawCall {
    GLenum mode = 0;
    // Stays -1 for indexed draws, which have no first vertex.
    GLint first = -1;
    GLsizei count = -1;
    // An address in client memory, or a byte offset when an index buffer is bound.
    const void* indices = nullptr;
};
// The hooks must be plain function pointers, so their lambdas can capture nothing and have to keep
// the record and the real entries at namespace scope.
DrawCall s_draw;
decltype(GL_Functions::DrawArrays) s_drawArrays;
decltype(GL_Functions::DrawElements) s_drawElements;

// Members are built in declaration order and destroyed in reverse, so the GL environment exists
// before the context and outlives it.
class PrimitiveTest : public testing::Test {
protected:
    test::HeadlessGL m_gl{32, 32};
    lang::Ptr<Context> m_context = GL_createContext(32, 32, Context::ORIENTATION_PORTRAIT, nullptr);

    void SetUp() override {
        m_context->clear(0xFF000000, true, true, false);
        // The real entries are saved before the hooks go in, because the hooks forward to them;
        // without the forwarding no pixel test could pass.
        s_drawArrays = gl.DrawArrays;
        s_drawElements = gl.DrawElements;
        gl.DrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            s_draw = {mode, first, count, nullptr};
            s_drawArrays(mode, first, count);
        };
        gl.DrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            s_draw = {mode, -1, count, indices};
            s_drawElements(mode, count, type, indices);
        };
    }
    // Puts the real entries back. A hook still in the table at the next SetUp would be saved as
    // the real entry and would then call itself without end.
    void TearDown() override {
        gl.DrawArrays = s_drawArrays;
        gl.DrawElements = s_drawElements;
    }

    static VertexFormat colouredFormat() {
        VertexFormat vf;
        vf.addPosition(VertexFormat::DF_FLOAT3);
        vf.addDiffuse(VertexFormat::DF_BYTE4);
        return vf;
    }

    /// A red quad over the whole device square: four corners and, when indexed, two
    /// triangles.
    lang::Ptr<GL_Primitive> quad(int usage, bool indexed) {
        // The strip needs just its four vertices. The list shares the same four through six
        // indices, so both forms cover the same area.
        lang::Ptr<GL_Primitive> prim = new GL_Primitive(
            &context(), indexed ? Primitive::PRIM_TRILIST : Primitive::PRIM_TRISTRIP,
            colouredFormat(), 4, indexed ? 6 : 0, usage);
        // Bottom left, bottom right, top left, top right. As a strip this gives triangles 0 1 2
        // and 2 1 3, the same two that the index list below spells out.
        const math::float4 corners[] = {{-1.f, -1.f, 0.f, 1.f},
                                        {1.f, -1.f, 0.f, 1.f},
                                        {-1.f, 1.f, 0.f, 1.f},
                                        {1.f, 1.f, 0.f, 1.f}};
        // Colour components are given on a scale of 0 to 255, not 0 to 1.
        const math::float4 red[] = {{255.f, 0.f, 0.f, 255.f},
                                    {255.f, 0.f, 0.f, 255.f},
                                    {255.f, 0.f, 0.f, 255.f},
                                    {255.f, 0.f, 0.f, 255.f}};
        // The lock lasts until the function returns. Its release is the write unlock that uploads
        // the data when buffer objects are in use, so callers get a primitive that is ready to
        // draw.
        ContextObject::Lock lock(prim.ptr(), ContextObject::LOCK_WRITE);
        prim->setVertexPositions(0, corners, 4);
        prim->setVertexDiffuseColors(0, red, 4);
        if (indexed) {
            const int indices[] = {0, 1, 2, 2, 1, 3};
            prim->setIndices(0, indices, 6);
        }
        prim->setShader(new test::TestShader);
        return prim;
    }

    // The cast is unchecked and relies on GL_createContext returning a GL_Context.
    GL_Context& context() { return static_cast<GL_Context&>(*m_context); }
};
using GL_SUITE(PrimitiveTest) = PrimitiveTest;
// TEST_F builds the suite name from its first argument, so the tests are registered under the name
// GL_SUITE yields and not under the plain class name.
#define PRIMITIVE_TEST GL_SUITE(PrimitiveTest)

TEST_F(PRIMITIVE_TEST, WithoutABufferObjectExtensionPrimitivesStayInClientMemory) {
    // Names an extension that has nothing to do with buffer objects. It has to be in force before
    // quad creates the primitive, whose storage is checked right after creation.
    test::ExtensionOverride extensions("GL_OES_texture_npot");
    GLCallCounter calls;
    for (bool indexed : {false, true}) {
        // Wipes the red of the previous round, which would otherwise let the indexed draw pass
        // without drawing.
        m_context->clear(0xFF000000, true, false, false);
        lang::Ptr<GL_Primitive> prim = quad(Context::USAGE_STATIC, indexed);
        EXPECT_TRUE(prim->isDynamic());
        EXPECT_FALSE(s_hasVBOsupport);
        EXPECT_EQ(prim->indexBuffer(), 0u);
        EXPECT_EQ(prim->vertexBuffer(VertexFormat::DT_POSITION), 0u);
        test::draw(*prim);
        EXPECT_EQ(readPixel(16, 16), RED) << "indexed " << indexed;
        // With no index buffer, GL takes the pointer as a real address, so it must be the start of
        // the primitive's own index array.
        if (indexed) {
            unsigned short* indices = nullptr;
            int pitch = 0;
            prim->getIndexDataPtr(&indices, &pitch);
            EXPECT_EQ(s_draw.indices, indices) << "indices from client memory";
        }
    }
    EXPECT_EQ(calls.count("GenBuffers"), 0);
    EXPECT_EQ(calls.count("BufferData"), 0);
    EXPECT_EQ(calls.count("BindBuffer"), 0);
}

TEST_F(PRIMITIVE_TEST, WithBufferObjectsEveryWriteUnlockUploadsEverything) {
    // Either extension name alone is enough to turn buffer objects on.
    for (const char* extension : {"GL_ARB_vertex_buffer_object", "GL_OES_vertex_buffer_object"}) {
        test::ExtensionOverride extensions(extension);
        GLCallCounter calls;
        lang::Ptr<GL_Primitive> prim = quad(Context::USAGE_STATIC, true);
        EXPECT_TRUE(s_hasVBOsupport) << extension;
        EXPECT_FALSE(prim->isDynamic());
        EXPECT_NE(prim->indexBuffer(), 0u);
        EXPECT_NE(prim->vertexBuffer(VertexFormat::DT_POSITION), 0u);
        EXPECT_NE(prim->vertexBuffer(VertexFormat::DT_DIFFUSE), 0u);
        // The format has no normals, so no buffer is made for them. That leaves three: indices,
        // positions and colours.
        EXPECT_EQ(prim->vertexBuffer(VertexFormat::DT_NORMAL), 0u);
        EXPECT_EQ(calls.count("GenBuffers"), 3);
        EXPECT_EQ(calls.count("BufferData"), 3) << "indices and two vertex arrays";

        // Drops the counts from creation, so that the numbers below belong to the two empty lock
        // scopes alone. Each scope unlocks at its closing brace.
        calls.clear();
        { ContextObject::Lock lock(prim.ptr(), ContextObject::LOCK_READ); }
        EXPECT_EQ(calls.count("BufferData"), 0) << "a read lock uploads nothing";
        { ContextObject::Lock lock(prim.ptr(), ContextObject::LOCK_WRITE); }
        // Nothing was written under this lock, yet all three buffers are sent again: the upload
        // follows from the lock mode, not from a record of changes.
        EXPECT_EQ(calls.count("BufferData"), 3);

        m_context->clear(0xFF000000, true, false, false);
        test::draw(*prim);
        EXPECT_EQ(readPixel(16, 16), RED);
        EXPECT_EQ(s_draw.indices, nullptr) << "offset 0 into the index buffer";

        calls.clear();
        // Drops the test's reference, and the three buffers are deleted within this call.
        prim.reset();
        EXPECT_EQ(calls.count("DeleteBuffers"), 3);
        // GL unbinds deleted buffers, and the cache follows: a later buffer of the same
        // name must reach GL when it is bound.
        GLint bound = -1;
        gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
        EXPECT_EQ(GL_State::sm_current.m_elementArrayBuffer, 0u);
        EXPECT_EQ(GL_State::sm_current.m_arrayBuffer, 0u);
    }
}

TEST_F(PRIMITIVE_TEST, DrawsTheVertexRangeAndCountsIt) {
    for (const char* extensions : {"", "GL_OES_vertex_buffer_object"}) {
        test::ExtensionOverride override(extensions);
        // The vertices are never filled in, since this test looks at the draw arguments and the
        // statistics and not at pixels.
        lang::Ptr<GL_Primitive> prim = new GL_Primitive(
            &context(), Primitive::PRIM_TRILIST, colouredFormat(), 30, 0, Context::USAGE_STATIC);
        prim->setShader(new test::TestShader);
        // The end of the range is exclusive: 10 to 20 draws vertices 10 to 19, a count of 20 - 10
        // = 10.
        prim->setVertexRangeBegin(10);
        prim->setVertexRangeEnd(20);
        m_context->statistics().reset();
        test::draw(*prim);
        EXPECT_EQ(s_draw.mode, GLenum(GL_TRIANGLES));
        EXPECT_EQ(s_draw.first, 10);
        EXPECT_EQ(s_draw.count, 10);
        const Context::Statistics& stats = m_context->statistics();
        EXPECT_EQ(stats.primitiveVertices, 10);
        EXPECT_EQ(stats.primitiveTriangles, 8);
        EXPECT_EQ(stats.primitiveDrawCalls, 1);
    }
}

TEST_F(PRIMITIVE_TEST, DrawsTheIndexRangeFromItsByteOffset) {
    for (const char* extensions : {"", "GL_OES_vertex_buffer_object"}) {
        test::ExtensionOverride override(extensions);
        lang::Ptr<GL_Primitive> prim = new GL_Primitive(
            &context(), Primitive::PRIM_TRILIST, colouredFormat(), 12, 12, Context::USAGE_STATIC);
        prim->setShader(new test::TestShader);
        // Indices 3 to 8 are drawn, 9 - 3 = 6 of them, which make 6 / 3 = 2 triangles. The vertex
        // range does not limit the indices here; its end of 7 shows up in the vertex statistic.
        prim->setIndexRangeBegin(3);
        prim->setIndexRangeEnd(9);
        prim->setVertexRangeEnd(7);
        m_context->statistics().reset();
        test::draw(*prim);
        EXPECT_EQ(s_draw.count, 6);
        // Stays 0 for a buffer object, where the draw gets a plain offset. In client memory the
        // offset is added to the array's address.
        uintptr_t base = 0;
        if (prim->isDynamic()) {
            unsigned short* indices = nullptr;
            int pitch = 0;
            prim->getIndexDataPtr(&indices, &pitch);
            base = reinterpret_cast<uintptr_t>(indices);
        }
        // Indices are 16 bits wide, so starting at index 3 means 3 * 2 = 6 bytes.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(s_draw.indices), base + 6) << extensions;
        const Context::Statistics& stats = m_context->statistics();
        EXPECT_EQ(stats.primitiveTriangles, 2);
        EXPECT_EQ(stats.primitiveVertices, 7);
        EXPECT_EQ(stats.primitiveDrawCalls, 1);
    }
}

TEST_F(PRIMITIVE_TEST, EachTypeDrawsInItsGLMode) {
    struct Case {
        Primitive::PrimType type;
        GLenum mode;
    };
    const Case cases[] = {
        {Primitive::PRIM_POINTLIST, GL_POINTS},        {Primitive::PRIM_LINELIST, GL_LINES},
        {Primitive::PRIM_LINESTRIP, GL_LINE_STRIP},    {Primitive::PRIM_TRILIST, GL_TRIANGLES},
        {Primitive::PRIM_TRISTRIP, GL_TRIANGLE_STRIP}, {Primitive::PRIM_TRIFAN, GL_TRIANGLE_FAN}};
    // Six vertices make whole points, lines and triangles, so one size serves all the types.
    for (const Case& c : cases) {
        lang::Ptr<Primitive> prim =
            m_context->createPrimitive(c.type, colouredFormat(), 6, 0, Context::USAGE_STATIC);
        prim->setShader(new test::TestShader);
        test::draw(*prim);
        EXPECT_EQ(s_draw.mode, c.mode) << c.type;
    }
}

TEST_F(PRIMITIVE_TEST, ABackToFrontMaterialSortsTriangleListsOnly) {
    struct Case {
        Primitive::PrimType type;
        std::vector<int> after;
    };
    // Triangle t lies at depth 10 t: with the camera at 0 the farthest comes first.
    const Case cases[] = {{Primitive::PRIM_TRILIST, {6, 7, 8, 3, 4, 5, 0, 1, 2}},
                          {Primitive::PRIM_TRISTRIP, {0, 1, 2, 3, 4, 5, 6, 7, 8}}};
    // A list can be reordered three indices at a time. In a strip neighbouring triangles share
    // indices, so moving them would change the shape, and the order must stay.
    for (const Case& c : cases) {
        lang::Ptr<GL_Primitive> prim =
            new GL_Primitive(&context(), c.type, colouredFormat(), 9, 9, Context::USAGE_STATIC);
        {
            // The scope ends the write lock before the draw.
            ContextObject::Lock lock(prim.ptr(), ContextObject::LOCK_WRITE);
            std::vector<math::float4> positions;
            std::vector<int> indices;
            for (int v = 0; v < 9; ++v) {
                // Integer division gives the triangle: vertices 0 to 2 lie at depth 0, 3 to 5 at
                // 10 and 6 to 8 at 20. Drawn from far to near, the list becomes 6 7 8, 3 4 5, 0 1
                // 2.
                positions.push_back({float(v % 3) * 0.01f, 0.f, float(v / 3) * 10.f, 1.f});
                indices.push_back(v);
            }
            prim->setVertexPositions(0, positions.data(), 9);
            prim->setIndices(0, indices.data(), 9);
        }
        prim->setShader(new test::TestShader(Shader::SORT_BACKTOFRONT));
        test::draw(*prim);
        std::vector<int> after(9);
        // Read back after the draw, because the sort rewrites the primitive's own indices and the
        // new order outlasts the draw.
        prim->getIndices(0, after.data(), 9);
        EXPECT_EQ(after, c.after) << c.type;
    }
}

// One vertex pointer call as the hooks saw it, without its stride and address.
struct Pointer {
    GLint size = 0;
    GLenum type = 0;
    bool normalised = false;
};
std::vector<Pointer> s_pointers;
// A copy of the whole table, to which the hooks forward and from which the table is restored.
GL_Functions s_real;

TEST_F(PRIMITIVE_TEST, ColoursAndSmallCoordinatesAreSentNormalised) {
    s_pointers.clear();
    s_real = gl;
#if GR_GL_API == 1
    // Fixed-function pointers normalise integer colours and take coordinates as they are.
    gl.ColorPointer = [](GLint size, GLenum type, GLsizei stride, const void* p) {
        // The call has no such argument, so the flag is written by hand to state what fixed
        // function does with colours.
        s_pointers.push_back({size, type, true});
        s_real.ColorPointer(size, type, stride, p);
    };
    gl.TexCoordPointer = [](GLint size, GLenum type, GLsizei stride, const void* p) {
        s_pointers.push_back({size, type, false});
        s_real.TexCoordPointer(size, type, stride, p);
    };
#else
    gl.VertexAttribPointer = [](GLuint index, GLint size, GLenum type, GLboolean normalised,
                                GLsizei stride, const void* p) {
        s_pointers.push_back({size, type, normalised == GL_TRUE});
        s_real.VertexAttribPointer(index, size, type, normalised, stride, p);
    };
#endif
    VertexFormat vf;
    vf.addPosition(VertexFormat::DF_FLOAT3);
    vf.addDiffuse(VertexFormat::DF_BYTE4);
    vf.addTextureCoordinate(VertexFormat::DF_BYTE2);
    lang::Ptr<Primitive> prim =
        m_context->createPrimitive(Primitive::PRIM_TRILIST, vf, 3, 0, Context::USAGE_STATIC);
    prim->setShader(new test::TestShader);
    test::draw(*prim);
    // Restored before any check, since a failed ASSERT leaves the test at once. The copy was taken
    // after SetUp, so the draw hooks come back with it and TearDown removes them.
    gl = s_real;

    struct Expected {
        GLint size;
        GLenum type;
        bool normalised;
    };
#if GR_GL_API == 1
    // Positions are missing from this list because their fixed-function entry is not hooked.
    const Expected expected[] = {{4, GL_UNSIGNED_BYTE, true}, {2, GL_BYTE, false}};
#else
    const Expected expected[] = {
        {3, GL_FLOAT, false}, {4, GL_UNSIGNED_BYTE, true}, {2, GL_BYTE, true}};
#endif
    // A fatal check, as the loop below would read past the end of a shorter vector.
    ASSERT_EQ(s_pointers.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(s_pointers[i].size, expected[i].size) << i;
        EXPECT_EQ(s_pointers[i].type, expected[i].type) << i;
        EXPECT_EQ(s_pointers[i].normalised, expected[i].normalised) << i;
    }
}

#if GR_GL_API == 2
TEST_F(PRIMITIVE_TEST, OnlyTheProgramsAttributesAreEnabled) {
    VertexFormat vf = colouredFormat();
    // The format carries normals that the test program does not read, so the draw should set up
    // positions and colours alone: two arrays, not three.
    vf.setDataFormat(VertexFormat::DT_NORMAL, VertexFormat::DF_FLOAT3);
    lang::Ptr<Primitive> prim =
        m_context->createPrimitive(Primitive::PRIM_TRILIST, vf, 3, 0, Context::USAGE_STATIC);
    prim->setShader(new test::TestShader);
    GLCallCounter calls;
    test::draw(*prim);
    EXPECT_EQ(calls.count("EnableVertexAttribArray"), 2);
    EXPECT_EQ(calls.count("VertexAttribPointer"), 2);
    // What the draw enables it also disables, so no array stays on for a later program.
    EXPECT_EQ(calls.count("DisableVertexAttribArray"), 2);
}
#endif

#if GR_GL_API == 1
TEST_F(PRIMITIVE_TEST, TextureArraysOfEveryLayerAreDisabledAfterTheDraw) {
    VertexFormat vf = colouredFormat();
    vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    lang::Ptr<Primitive> prim =
        m_context->createPrimitive(Primitive::PRIM_TRILIST, vf, 3, 0, Context::USAGE_STATIC);
    prim->setShader(new test::TestShader);
    GLCallCounter calls;
    test::draw(*prim);
    // Positions, colours and one coordinate array for each of the two layers.
    EXPECT_EQ(calls.count("EnableClientState"), 4);
    EXPECT_EQ(calls.count("DisableClientState"), 4);
    for (int unit = 0; unit < 2; ++unit) {
        EXPECT_FALSE(GL_State::sm_current.m_texCoordArray[unit]) << unit;
        // GL keeps the coordinate array switch per client texture unit, so each unit is selected
        // before it is asked. Going through GL_State keeps the cache in step with GL.
        GL_State::clientActiveTexture(GL_TEXTURE0 + GLenum(unit));
        EXPECT_FALSE(test::isEnabled(GL_TEXTURE_COORD_ARRAY)) << unit;
    }
    EXPECT_FALSE(test::isEnabled(GL_VERTEX_ARRAY));
}

TEST_F(PRIMITIVE_TEST, TheTextureMatrixCarriesTheCoordinateScaleBias) {
    VertexFormat vf = colouredFormat();
    vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    lang::Ptr<Primitive> prim =
        m_context->createPrimitive(Primitive::PRIM_TRILIST, vf, 3, 0, Context::USAGE_STATIC);
    prim->setShader(new test::TestShader);
    // The first component scales both coordinates, the second shifts u and the third shifts v. For
    // example u = 0.5 becomes 0.5 * 0.5 + 0.25 = 0.5, and v = 0.5 becomes 0.25 + 0.75 = 1.
    prim->setVertexTextureCoordinateScaleBias(math::float4(0.5f, 0.25f, 0.75f, 0.f));
    test::draw(*prim);
    GLfloat m[16] = {};
    // The texture matrix belongs to the active unit, so unit 0 is selected before reading. The
    // matrix comes back column by column, with the shifts in elements 12 and 13.
    GL_State::activeTexture(GL_TEXTURE0);
    test::glEntry<void(GL_APIENTRY*)(GLenum, GLfloat*)>("glGetFloatv")(GL_TEXTURE_MATRIX, m);
    EXPECT_EQ(m[0], 0.5f);
    EXPECT_EQ(m[5], 0.5f);
    EXPECT_EQ(m[12], 0.25f);
    EXPECT_EQ(m[13], 0.75f);
    EXPECT_EQ(m[10], 1.f);

    // Back to no scale and no shift: the matrix of the earlier draw must be replaced, not left in
    // GL.
    prim->setVertexTextureCoordinateScaleBias(math::float4(1.f, 0.f, 0.f, 0.f));
    test::draw(*prim);
    test::glEntry<void(GL_APIENTRY*)(GLenum, GLfloat*)>("glGetFloatv")(GL_TEXTURE_MATRIX, m);
    EXPECT_EQ(m[0], 1.f);
    EXPECT_EQ(m[12], 0.f);
}
#endif

TEST_F(PRIMITIVE_TEST, ProgrammingErrorsStop) {
    lang::Ptr<Primitive> bare = m_context->createPrimitive(
        Primitive::PRIM_TRILIST, colouredFormat(), 3, 0, Context::USAGE_STATIC);
    // The statement runs in a child process, so this one carries on with an unchanged context. The
    // pattern is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(bare->render(), "shader\\(\\)");

    VertexFormat packed;
    packed.addPosition(VertexFormat::DF_FLOAT3);
    packed.addDiffuse(VertexFormat::DF_PACKED5551);
    lang::Ptr<Primitive> prim =
        m_context->createPrimitive(Primitive::PRIM_TRILIST, packed, 3, 0, Context::USAGE_STATIC);
    prim->setShader(new test::TestShader);
    // Creation accepts the packed colour format, as it happens outside the death check; the
    // assertion fires when the primitive is drawn.
    EXPECT_DEATH(test::draw(*prim), "bytes >= 1 && bytes <= 4 && bytes != 3");
}

TEST_F(PRIMITIVE_TEST, ADynamicPrimitiveDrawsThroughTheContextsCache) {
    // A plain pointer: the test takes no reference of its own and releases nothing.
    Primitive* prim =
        m_context->getDynamicPrimitive(Primitive::PRIM_TRISTRIP, colouredFormat(), 4, 0);
    {
        ContextObject::Lock lock(prim, ContextObject::LOCK_WRITE);
        const math::float4 corners[] = {{-1.f, -1.f, 0.f, 1.f},
                                        {1.f, -1.f, 0.f, 1.f},
                                        {-1.f, 1.f, 0.f, 1.f},
                                        {1.f, 1.f, 0.f, 1.f}};
        const math::float4 red[] = {{255.f, 0.f, 0.f, 255.f},
                                    {255.f, 0.f, 0.f, 255.f},
                                    {255.f, 0.f, 0.f, 255.f},
                                    {255.f, 0.f, 0.f, 255.f}};
        prim->setVertexPositions(0, corners, 4);
        prim->setVertexDiffuseColors(0, red, 4);
        // Limits the draw to the four vertices just written.
        prim->setVertexRangeEnd(4);
    }
    prim->setShader(new test::TestShader);
    // Shows that filling the primitive has drawn nothing yet, so the red below comes from the
    // draw.
    EXPECT_EQ(readPixel(3, 3), BLACK);
    test::draw(*prim);
    // The two pixels lie on either side of the diagonal from bottom right to top left, so both
    // triangles of the strip must have been drawn.
    EXPECT_EQ(readPixel(3, 3), RED);
    EXPECT_EQ(readPixel(28, 28), RED);
}

} // namespace
} // namespace gr::GR_GL_NAMESPACE
