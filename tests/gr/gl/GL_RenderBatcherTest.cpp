/*
 * Queues sprites, fills and lines in the context's batcher and checks when they share a draw call,
 * what the material receives and which pixels result. Geometry collects in a pending batch that
 * keeps the render state, image and material it started with; flush draws it and leaves it empty,
 * while reset throws it away. The tests read batches through the statistics, through the batcher's
 * own accessors and through a shader that records its calls. State is often changed between
 * queueing and flushing, to show that the batch uses its own copy.
 */
#include "gr/gl/GL_RenderBatcher.h"

#include "GLTestSupport.h"
#include "gr/Image.h"
#include "gr/Texture.h"
#include "gr/gl/GL_Context.h"
#include "gr/gl/GL_createContext.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gr::GR_GL_NAMESPACE {
namespace {

using test::GLCallCounter;
using test::readPixel;

constexpr int SIZE = 64;
constexpr uint32_t BLACK = 0x000000FF;
constexpr uint32_t RED = 0xFF0000FF;
constexpr uint32_t GREEN = 0x00FF00FF;

// Vertex colours count from 0 to 255 per component, unlike the packed pixels above.
const math::float4 RED_VERTEX(255.f, 0.f, 0.f, 255.f);
const math::float4 GREEN_VERTEX(0.f, 255.f, 0.f, 255.f);

/// The test material, recording what the batcher hands it.
class RecordingShader : public test::TestShader {
public:
    // The four counters show whether begin, beginPass, endPass and end are called in matching
    // numbers.
    int begins = 0;
    int passesBegun = 0;
    int passesEnded = 0;
    int ends = 0;
    // A later value replaces an earlier one of the same name, so after several batches the maps
    // hold what the last one set.
    std::map<std::string, float> floats;
    // Plain pointers kept for comparison; they do not keep a texture alive.
    std::map<std::string, BaseTexture*> textures;
    std::map<ParamType, math::float4x4> matrices;
    /// Called inside begin, as the real materials flush the batcher there.
    std::function<void()> onBegin;
    bool failInPass = false;

    using test::TestShader::setFloat;
    using test::TestShader::setMatrix;
    using test::TestShader::setTexture;

    // The recording setters store the value and do not pass it on to TestShader. An override hides
    // the other overloads of its name, which is why the using declarations bring those back.
    void setFloat(const char* name, float v) override { floats[name] = v; }
    void setTexture(const char* name, BaseTexture* texture) override { textures[name] = texture; }
    void setMatrix(ParamType type, const math::float4x4& m) override { matrices[type] = m; }
    // Counted before onBegin runs, so a nested draw started from there would show up as a second
    // begin.
    int begin() override {
        ++begins;
        if (onBegin)
            onBegin();
        return test::TestShader::begin();
    }
    // The base pass is begun before the error is thrown, so the failure comes from inside an open
    // pass.
    void beginPass(int pass) override {
        ++passesBegun;
        test::TestShader::beginPass(pass);
        if (failInPass)
            lang::throwError(lang::Exception(lang::Format("pass failed")));
    }
    void endPass() override { ++passesEnded; }
    void end() override { ++ends; }
};

/// The device corners, in strip order, of the pixel rectangle (x, y, w, h) of the
/// SIZE x SIZE screen.
struct Quad {
    // Top left, top right, bottom left, bottom right.
    math::float3 corners[4];
    Quad(float x, float y, float w, float h) {
        const auto device = [](float px, float py) {
            // Maps 0 to 64 pixels onto -1 to 1 and turns y over, as pixels count downwards and
            // device y points up. Pixel (16, 16) becomes -0.5 across and 0.5 up.
            return math::float3(px * 2.f / SIZE - 1.f, 1.f - py * 2.f / SIZE, 0.001f);
        };
        corners[0] = device(x, y);
        corners[1] = device(x + w, y);
        corners[2] = device(x, y + h);
        corners[3] = device(x + w, y + h);
    }
};

// Listed in the same corner order as Quad, so that each corner gets its matching coordinate.
const math::float2 UV[4] = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};

// The members are public because lambdas inside the tests call them through a BatcherTest
// reference. A test class derives from the fixture, and protected members would not be reachable
// that way.
class BatcherTest : public testing::Test {
public:
    test::HeadlessGL m_gl{SIZE, SIZE};
    lang::Ptr<Context> m_context =
        GL_createContext(SIZE, SIZE, Context::ORIENTATION_PORTRAIT, nullptr);
    // Order matters for the members below the context: the images are created from it, and all of
    // them are destroyed before it.
    lang::Ptr<RecordingShader> m_shader = new RecordingShader;
    lang::Ptr<Image> m_imageA = makeImage();
    lang::Ptr<Image> m_imageB = makeImage();

    void SetUp() override {
        m_context->clear(0xFF000000, true, true, false);
        // Zeroes the counts after the clear, so the tests start from nothing.
        m_context->statistics().reset();
    }

    GL_Context& context() { return static_cast<GL_Context&>(*m_context); }
    // The context's own batcher, so what the tests queue here is also what the context flushes.
    GL_RenderBatcher& batcher() { return context().getBatcher(); }
    // A reference to the current state: writing to it affects what is queued next, not what is
    // already pending.
    RenderState2D& state() { return m_context->getRenderState2D(); }
    const Context::Statistics& stats() { return m_context->statistics(); }

    Image* makeImage() {
        return m_context->createImage(4, 4, 0, SurfaceFormat::SURFACE_A8R8G8B8,
                                      Context::USAGE_STATIC);
    }
    // The image may be null. No colours are passed, so the batch's colour array stays empty.
    void sprite(Image* image, Shader* shader = nullptr) {
        const Quad quad(0.f, 0.f, 8.f, 8.f);
        batcher().render(GL_RenderBatcher::TYPE_SPRITE, shader ? shader : m_shader.ptr(),
                         quad.corners, UV, nullptr, image, 1);
    }
    // Repeats one colour for all four corners and passes neither texture coordinates nor an image.
    void fill(const Quad& quad, const math::float4& colour, Shader* shader = nullptr,
              int lineWidth = 1) {
        const math::float4 colours[4] = {colour, colour, colour, colour};
        batcher().render(GL_RenderBatcher::TYPE_FILL, shader ? shader : m_shader.ptr(),
                         quad.corners, nullptr, colours, nullptr, lineWidth);
    }
    // A horizontal line given by its two ends, where the other types take four corners.
    void line(int width) {
        const math::float3 ends[2] = {{-0.5f, 0.f, 0.001f}, {0.5f, 0.f, 0.001f}};
        const math::float4 colours[2] = {RED_VERTEX, RED_VERTEX};
        batcher().render(GL_RenderBatcher::TYPE_LINE, m_shader.ptr(), ends, nullptr, colours,
                         nullptr, width);
    }

    /// The pixel at (x, y) of the screen, origin top-left.
    static uint32_t screenPixel(int x, int y) { return readPixel(x, SIZE - 1 - y); }
};
using GL_SUITE(BatcherTest) = BatcherTest;
#define BATCHER_TEST GL_SUITE(BatcherTest)

TEST_F(BATCHER_TEST, SpritesOfOneImageFormOneBatchAndAnotherImageSplitsIt) {
    struct Case {
        const char* name;
        std::vector<int> images; // 0 = image A, 1 = image B, 2 = no image
        int batches;
    };
    // A primitive is compared with the pending batch alone. In A B A the last sprite cannot rejoin
    // the first batch, so there are three; having no image also counts as a different image.
    const Case cases[] = {{"A", {0}, 1},
                          {"A A", {0, 0}, 1},
                          {"A B A", {0, 1, 0}, 3},
                          {"A A B B", {0, 0, 1, 1}, 2},
                          {"A none", {0, 2}, 2}};
    for (const Case& c : cases) {
        m_context->statistics().reset();
        for (int image : c.images)
            sprite(image == 0 ? m_imageA.ptr() : image == 1 ? m_imageB.ptr() : nullptr);
        // Draws the last batch, which nothing has pushed out yet; the earlier ones were drawn when
        // a sprite did not fit.
        batcher().flush();
        EXPECT_EQ(stats().spriteQuads, int(c.images.size())) << c.name;
        EXPECT_EQ(stats().spriteBatches, c.batches) << c.name;
        EXPECT_EQ(stats().primitiveDrawCalls, c.batches) << c.name;
        EXPECT_TRUE(batcher().empty()) << c.name;
    }
}

TEST_F(BATCHER_TEST, TwoSpritesOfOneImageMakeOneListOfTwelveVertices) {
    sprite(m_imageA.ptr());
    sprite(m_imageA.ptr());
    // Each sprite becomes two separate triangles of 3 vertices, so two sprites give 2 * 6 = 12,
    // and no index list is needed.
    EXPECT_EQ(batcher().positions().size(), 12u);
    EXPECT_EQ(batcher().texcoords().size(), 12u);
    EXPECT_TRUE(batcher().colors().empty());
    EXPECT_EQ(batcher().getImage(), m_imageA.ptr());
    // Quads are counted when queued, unlike batches.
    EXPECT_EQ(stats().spriteQuads, 2);
    EXPECT_EQ(stats().spriteBatches, 0) << "counted when drawn";
    batcher().flush();
    EXPECT_EQ(stats().spriteBatches, 1);
    EXPECT_EQ(stats().primitiveVertices, 12);
}

TEST_F(BATCHER_TEST, OnlyClipAndAlphaOfTheStateSplitABatch) {
    struct Case {
        const char* name;
        std::function<void(RenderState2D&)> change;
        int batches;
    };
    // Alpha and any edge of the clip rectangle start a new batch. The other members do not, so a
    // sprite queued after such a change is drawn with the values of the first sprite.
    const Case cases[] = {
        {"nothing", [](RenderState2D&) {}, 1},
        {"alpha", [](RenderState2D& s) { s.alpha = 0.5f; }, 2},
        {"clip", [](RenderState2D& s) { s.clip = Rect(0, 0, 32, 32); }, 2},
        {"one clip edge", [](RenderState2D& s) { s.clip.setBottom(100); }, 2},
        {"saturation", [](RenderState2D& s) { s.colorSaturation = 0.f; }, 1},
        {"transform", [](RenderState2D& s) { s.transform[0][3] = 0.5f; }, 1},
        {"translation", [](RenderState2D& s) { s.translation = math::float2(5.f, 5.f); }, 1},
        {"untransformed", [](RenderState2D& s) { s.untransformed = true; }, 1},
        {"angle", [](RenderState2D& s) { s.angle = 1.f; }, 1},
    };
    for (const Case& c : cases) {
        // Undoes the change made by the previous case, which would otherwise still be in force for
        // the first sprite.
        m_context->setRenderState2D(RenderState2D());
        m_context->statistics().reset();
        // A new recorder for each case, so counts and values do not carry over.
        lang::Ptr<RecordingShader> shader = new RecordingShader;
        sprite(m_imageA.ptr(), shader.ptr());
        c.change(state());
        sprite(m_imageA.ptr(), shader.ptr());
        batcher().flush();
        EXPECT_EQ(stats().spriteQuads, 2) << c.name;
        EXPECT_EQ(stats().spriteBatches, c.batches) << c.name;
        EXPECT_EQ(shader->begins, c.batches) << c.name;
        // The last batch drawn carries the state it started with.
        const RenderState2D last = c.batches == 1 ? RenderState2D() : state();
        EXPECT_EQ(shader->floats["ALPHA_FACTOR"], last.alpha) << c.name;
        // Holds even for the saturation case: the change does not split the batch, which keeps its
        // starting value of 1.
        EXPECT_EQ(shader->floats["COLOR_SATURATION"], 1.f) << c.name;
        EXPECT_EQ(shader->matrices[Shader::PARAM_WORLDTM][0][3], last.transform[0][3]) << c.name;
    }
}

TEST_F(BATCHER_TEST, LinesSplitOnTheirWidthFillsNever) {
    struct Case {
        const char* name;
        std::function<void(BatcherTest&)> queue;
        int draws;
    };
    // Two fills of different widths share a draw, while two lines do not. The mixed cases use
    // equal widths or no image, which leaves the type as the reason for the split.
    const Case cases[] = {
        {"lines 1 and 1",
         [](BatcherTest& t) {
             t.line(1);
             t.line(1);
         },
         1},
        {"lines 1 and 3",
         [](BatcherTest& t) {
             t.line(1);
             t.line(3);
         },
         2},
        {"fills of widths 1 and 3",
         [](BatcherTest& t) {
             t.fill(Quad(0, 0, 4, 4), RED_VERTEX, nullptr, 1);
             t.fill(Quad(8, 0, 4, 4), RED_VERTEX, nullptr, 3);
         },
         1},
        {"line then fill",
         [](BatcherTest& t) {
             t.line(1);
             t.fill(Quad(0, 0, 4, 4), RED_VERTEX);
         },
         2},
        {"fill then sprite",
         [](BatcherTest& t) {
             t.fill(Quad(0, 0, 4, 4), RED_VERTEX);
             t.sprite(nullptr);
         },
         2},
    };
    for (const Case& c : cases) {
        m_context->statistics().reset();
        c.queue(*this);
        batcher().flush();
        EXPECT_EQ(stats().primitiveDrawCalls, c.draws) << c.name;
    }
}

// The fit test does not look at the material: a fill that names another material joins
// the pending batch and is drawn with the batch's first one.
TEST_F(BATCHER_TEST, AnotherMaterialJoinsThePendingBatchAndIsDrawnWithTheFirst) {
    lang::Ptr<RecordingShader> first = new RecordingShader;
    lang::Ptr<RecordingShader> second = new RecordingShader;
    fill(Quad(0, 0, 8, 8), RED_VERTEX, first.ptr());
    // The green is still drawn although the material is ignored, because colour travels with the
    // vertices.
    fill(Quad(16, 0, 8, 8), GREEN_VERTEX, second.ptr());
    EXPECT_EQ(batcher().shader(), first.ptr());
    EXPECT_EQ(batcher().positions().size(), 12u);
    batcher().flush();
    EXPECT_EQ(stats().primitiveDrawCalls, 1);
    EXPECT_EQ(first->begins, 1);
    EXPECT_EQ(second->begins, 0) << "the second material is never used";
    EXPECT_EQ(screenPixel(4, 4), RED);
    EXPECT_EQ(screenPixel(20, 4), GREEN);
}

TEST_F(BATCHER_TEST, AQuadBecomesTwoTrianglesInStripOrder) {
    // Each corner carries its own number as x in all three arrays, so the copies can be followed:
    // 0 1 2 3 must come out as 0 1 2 2 1 3.
    const math::float3 corners[4] = {
        {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {2.f, 0.f, 0.f}, {3.f, 0.f, 0.f}};
    const math::float2 uv[4] = {{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}, {3.f, 0.f}};
    const math::float4 colours[4] = {
        {0.f, 0.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}, {2.f, 0.f, 0.f, 0.f}, {3.f, 0.f, 0.f, 0.f}};
    batcher().render(GL_RenderBatcher::TYPE_SPRITE, m_shader.ptr(), corners, uv, colours,
                     m_imageA.ptr(), 1);
    const float order[6] = {0.f, 1.f, 2.f, 2.f, 1.f, 3.f};
    ASSERT_EQ(batcher().positions().size(), 6u);
    ASSERT_EQ(batcher().texcoords().size(), 6u);
    ASSERT_EQ(batcher().colors().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(batcher().positions()[i].x, order[i]) << i;
        EXPECT_EQ(batcher().texcoords()[i].x, order[i]) << i;
        EXPECT_EQ(batcher().colors()[i].x, order[i]) << i;
    }
    // Discards the sprite. Left pending, it would not fit with the line and would be drawn first.
    batcher().reset();

    line(2);
    // The ends of a line are copied as they are, with no expansion into triangles.
    ASSERT_EQ(batcher().positions().size(), 2u);
    EXPECT_EQ(batcher().positions()[0].x, -0.5f);
    EXPECT_EQ(batcher().positions()[1].x, 0.5f);
    EXPECT_EQ(batcher().type(), GL_RenderBatcher::TYPE_LINE);
    EXPECT_EQ(batcher().lineWidth(), 2);
}

TEST_F(BATCHER_TEST, FlushingAnEmptyBatchDrawsAndCountsNothing) {
    GLCallCounter calls;
    batcher().flush();
    m_context->flush();
    // Not one GL call may be made, not even to set state, whichever of the two flushes is used.
    EXPECT_EQ(calls.total(), 0);
    EXPECT_EQ(stats().spriteBatches, 0);
    EXPECT_EQ(m_shader->begins, 0);
}

TEST_F(BATCHER_TEST, TheBatchHandsItsStateImageAndMatricesToTheMaterial) {
    state().alpha = 0.25f;
    state().colorSaturation = 0.5f;
    state().transform[1][3] = 2.f;
    // Starts as the identity; a single changed element is enough to recognise the matrix later.
    math::float4x4 projection(1.f);
    projection[0][0] = 3.f;
    m_context->setProjection(projection);
    sprite(m_imageA.ptr());
    m_context->setRenderState2D(RenderState2D()); // the batch keeps its own copy
    batcher().flush();

    EXPECT_EQ(m_shader->floats["ALPHA_FACTOR"], 0.25f);
    EXPECT_EQ(m_shader->floats["COLOR_SATURATION"], 0.5f);
    EXPECT_EQ(m_shader->textures["BASEMAP"], m_imageA->getTexture());
    EXPECT_EQ(m_shader->matrices[Shader::PARAM_WORLDTM][1][3], 2.f);
#if GR_GL_API == 1
    // Here transform and view reach the material as separate matrices, and the projection is not
    // handed to it.
    EXPECT_EQ(m_shader->matrices[Shader::PARAM_VIEWTM][0][0], 1.f);
    EXPECT_EQ(m_shader->matrices[Shader::PARAM_VIEWTM][1][3], 0.f) << "the identity";
    EXPECT_EQ(m_shader->matrices.count(Shader::PARAM_PROJTM), 0u);
#else
    const math::float4x4& total = m_shader->matrices[Shader::PARAM_PROJTM];
    // One combined matrix takes the place of view and projection. Element [0][0] is 3 * 1 = 3 from
    // the projection, and [1][3] is 1 * 2 = 2 from the transform.
    EXPECT_EQ(total[0][0], 3.f);
    EXPECT_EQ(total[1][3], 2.f) << "projection x transform";
    EXPECT_EQ(m_shader->matrices.count(Shader::PARAM_VIEWTM), 0u);
#endif
    // One batch with a single pass goes through each of the four calls once.
    EXPECT_EQ(m_shader->begins, 1);
    EXPECT_EQ(m_shader->passesBegun, 1);
    EXPECT_EQ(m_shader->passesEnded, 1);
    EXPECT_EQ(m_shader->ends, 1);

    // A batch without an image sets no base map.
    lang::Ptr<RecordingShader> plain = new RecordingShader;
    fill(Quad(0, 0, 4, 4), RED_VERTEX, plain.ptr());
    batcher().flush();
    // Checks that the name was never set, which is stricter than checking for a null texture.
    EXPECT_EQ(plain->textures.count("BASEMAP"), 0u);
}

TEST_F(BATCHER_TEST, ALineBatchSetsItsWidthInGL) {
    line(3);
    batcher().flush();
    EXPECT_EQ(m_shader->floats["LINE_WIDTH"], 3.f);
    // The width is checked in three places: the material's parameter, the cached GL state and GL
    // itself. A cache that disagreed with GL would make later width changes go missing.
    EXPECT_EQ(GL_State::sm_current.m_lineWidth, 3.f);
    GLfloat width = 0.f;
    test::glEntry<void(GL_APIENTRY*)(GLenum, GLfloat*)>("glGetFloatv")(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.f);
}

TEST_F(BATCHER_TEST, TheBatchIsDrawnInsideItsClipRectangle) {
    // Left, top, right, bottom, counted from the top left. The right and bottom edges are
    // exclusive, so columns 8 to 39 and rows 16 to 47 are drawn.
    state().clip = Rect(8, 16, 40, 48);
    fill(Quad(0, 0, SIZE, SIZE), RED_VERTEX);
    // Takes the clip out of the current state before the draw, so it can only come from the
    // batch's copy.
    m_context->setRenderState2D(RenderState2D());
    batcher().flush();
    struct Case {
        int x, y;
        uint32_t pixel;
    };
    // Two opposite corners and one inner pixel are red, and one pixel just beyond each of the four
    // edges stays black.
    const Case cases[] = {{8, 16, RED},    {39, 47, RED},   {20, 30, RED},  {7, 30, BLACK},
                          {40, 30, BLACK}, {20, 15, BLACK}, {20, 48, BLACK}};
    for (const Case& c : cases)
        EXPECT_EQ(screenPixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
}

TEST_F(BATCHER_TEST, FillsOfOneBatchLandWhereTheirCornersSay) {
    fill(Quad(0, 0, 16, 16), RED_VERTEX);
    // Covers columns 32 to 47 and rows 32 to 39. The two fills lie apart, so vertices mixed up
    // between them would colour the black pixels near their edges.
    fill(Quad(32, 32, 16, 8), GREEN_VERTEX);
    batcher().flush();
    EXPECT_EQ(stats().primitiveDrawCalls, 1);
    struct Case {
        int x, y;
        uint32_t pixel;
    };
    const Case cases[] = {{0, 0, RED},     {15, 15, RED},   {16, 0, BLACK},  {0, 16, BLACK},
                          {32, 32, GREEN}, {47, 39, GREEN}, {48, 32, BLACK}, {32, 40, BLACK}};
    for (const Case& c : cases)
        EXPECT_EQ(screenPixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
}

TEST_F(BATCHER_TEST, AFlushAskedForWhileDrawingDrawsNothingTwice) {
    // Asks for both kinds of flush from inside the draw. The batch being drawn must no longer
    // count as pending by then, or it would be drawn again and begin would be entered without end.
    m_shader->onBegin = [this] {
        batcher().flush();
        m_context->flush();
    };
    fill(Quad(0, 0, 8, 8), RED_VERTEX);
    batcher().flush();
    EXPECT_EQ(m_shader->begins, 1);
    EXPECT_EQ(stats().primitiveDrawCalls, 1);
    EXPECT_TRUE(batcher().empty());
    EXPECT_EQ(screenPixel(4, 4), RED);
}

TEST_F(BATCHER_TEST, ResetDiscardsThePendingBatch) {
    sprite(m_imageA.ptr());
    batcher().reset();
    // Reset also lets go of the image and the material, not just the vertices.
    EXPECT_TRUE(batcher().empty());
    EXPECT_EQ(batcher().getImage(), nullptr);
    EXPECT_EQ(batcher().shader(), nullptr);
    batcher().flush();
    EXPECT_EQ(stats().spriteBatches, 0);
    EXPECT_EQ(m_shader->begins, 0);

    // The next primitive starts a batch with the state current then.
    state().alpha = 0.5f;
    sprite(m_imageA.ptr());
    EXPECT_EQ(batcher().state().alpha, 0.5f);
    // Six vertices and not twelve: nothing of the discarded sprite is left over.
    EXPECT_EQ(batcher().positions().size(), 6u);
}

TEST_F(BATCHER_TEST, AFailingMaterialEndsItsPassAndLeavesAnEmptyBatch) {
    lang::Ptr<RecordingShader> failing = new RecordingShader;
    failing->failInPass = true;
    fill(Quad(0, 0, 8, 8), RED_VERTEX, failing.ptr());
    try {
        batcher().flush();
        // Reached when flush returns normally, which would mean that the error was swallowed.
        FAIL() << "the material's error passes";
    } catch (const lang::Exception& e) {
        EXPECT_EQ(e.getMessage().format(), "pass failed");
    }
    // The error leaves through flush, but the pass and the material are closed first and the batch
    // is emptied, so the same failure is not met again at the next flush.
    EXPECT_EQ(failing->passesEnded, 1);
    EXPECT_EQ(failing->ends, 1);
    EXPECT_TRUE(batcher().empty());
    EXPECT_EQ(stats().primitiveDrawCalls, 0);

    // The batcher goes on drawing.
    fill(Quad(0, 0, 8, 8), GREEN_VERTEX);
    batcher().flush();
    EXPECT_EQ(stats().primitiveDrawCalls, 1);
    EXPECT_EQ(screenPixel(4, 4), GREEN);
}

TEST_F(BATCHER_TEST, ThePendingBatchKeepsItsImageAlive) {
    // A plain pointer that holds no reference, so after the next reset the pending batch has to
    // keep the image alive.
    Image* image = m_imageA.ptr();
    sprite(image);
    m_imageA.reset();
    EXPECT_EQ(batcher().getImage(), image);
    EXPECT_EQ(image->width(), 4) << "still alive";
    batcher().flush(); // lets go of the image, which is then destroyed
    // From here on the pointer above is dangling and is not used again.
    EXPECT_EQ(batcher().getImage(), nullptr);
    EXPECT_EQ(stats().spriteBatches, 1);

    // Destroying the context drops a pending batch without drawing it.
    sprite(m_imageB.ptr());
    m_imageB.reset();
    // Set up before the context goes, so that it sees calls made during destruction.
    GLCallCounter calls;
    m_context.reset();
    EXPECT_EQ(calls.count("DrawArrays"), 0);
}

TEST_F(BATCHER_TEST, TheContextFlushesBeforeChangingHowThePendingBatchWouldLook) {
    struct Case {
        const char* name;
        std::function<void(Context&)> operation;
    };
    // The first four operations change where or how later geometry lands, so what is pending must
    // be drawn before they take effect; the last two finish the work.
    const Case cases[] = {
        {"setViewport", [](Context& c) { c.setViewport(Rect(0, 0, SIZE, SIZE)); }},
        {"setClipRect", [](Context& c) { c.setClipRect(Rect(0, 0, SIZE, SIZE)); }},
        {"setRenderTarget", [](Context& c) { c.setRenderTarget(nullptr); }},
        {"flipWindingOrder", [](Context& c) { c.flipWindingOrder(); }},
        {"flush", [](Context& c) { c.flush(); }},
        {"present", [](Context& c) { c.present(); }},
    };
    for (const Case& c : cases) {
        m_context->statistics().reset();
        sprite(m_imageA.ptr());
        // The cases share one context, and flipWindingOrder is not undone. That is why the checks
        // look at the batch and its count, not at pixels.
        c.operation(*m_context);
        EXPECT_TRUE(batcher().empty()) << c.name;
        EXPECT_EQ(stats().spriteBatches, 1) << c.name;
    }
}

} // namespace
} // namespace gr::GR_GL_NAMESPACE
