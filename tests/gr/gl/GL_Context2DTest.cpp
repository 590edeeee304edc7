/*
 * Checks how 2D shape calls turn into queued vertices and then into pixels. Most tests make a call
 * and read the batcher's positions, colours, type and shader before any flush; others flush first
 * and compare pixels of the 480 x 320 surface. Calls take pixels with y down, while queued
 * positions are in device coordinates from -1 to 1 with y up. Edits made through state() stay in
 * force for later calls of the same test, so loops set what they depend on and reset the batcher
 * between cases.
 */
#include "Draw2DTestSupport.h"
#include "GLTestSupport.h"
#include "gr/gl/GL_Context.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace gr::GR_GL_NAMESPACE {
namespace {

using test::Draw2DTest;
using test::GLCallCounter;
using test::near;
using test::opaque;

using GL_SUITE(ShapeTest) = Draw2DTest;
#define SHAPE_TEST GL_SUITE(ShapeTest)

TEST_F(SHAPE_TEST, AFullScreenRectangleQueuesTheDeviceSquare) {
    m_context->fillRect2D(0xFFFFFFFF, 0, 0, 480, 320);
    // Two triangles of three vertices make the rectangle. The test stops here if they are missing,
    // because the corner reads below need them.
    ASSERT_EQ(batcher().positions().size(), 6u);
    // Order is top-left, top-right, bottom-left, bottom-right. Pixel (0, 0) becomes (-1, 1) and
    // pixel (480, 320) becomes (1, -1), so y changes sign on the way.
    const math::float3 expected[4] = {
        {-1.f, 1.f, 0.001f}, {1.f, 1.f, 0.001f}, {-1.f, -1.f, 0.001f}, {1.f, -1.f, 0.001f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(corner(i).x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(corner(i).y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(corner(i).z, expected[i].z) << i;
    }
    EXPECT_EQ(batcher().type(), GL_RenderBatcher::TYPE_FILL);
    EXPECT_EQ(batcher().shader(), context().getPlainShader());
    EXPECT_EQ(batcher().getImage(), nullptr);
    EXPECT_TRUE(batcher().texcoords().empty());
    ASSERT_EQ(batcher().colors().size(), 6u);
    for (const math::float4& c : batcher().colors()) {
        EXPECT_EQ(c.x, 255.f);
        EXPECT_EQ(c.y, 255.f);
        EXPECT_EQ(c.z, 255.f);
        EXPECT_EQ(c.w, 255.f);
    }
    EXPECT_EQ(stats().spriteQuads, 0) << "shapes are not sprites";
}

// Counting matches against W * H catches both a missed pixel and one of a wrong colour. The
// compared value leaves out the alpha byte of the colour passed in.
TEST_F(SHAPE_TEST, AFullScreenRectangleCoversTheSurfaceExactly) {
    m_context->fillRect2D(0xFFFF8040, 0, 0, 480, 320);
    m_context->flush();
    const std::vector<uint32_t> pixels = screen();
    int covered = 0;
    for (uint32_t p : pixels)
        covered += p == opaque(0xFF8040);
    EXPECT_EQ(covered, W * H);
}

TEST_F(SHAPE_TEST, ARectangleCoversExactlyItsPixels) {
    m_context->fillRect2D(0xFFFF0000, 10, 20, 30, 40);
    m_context->flush();
    const std::vector<uint32_t> pixels = screen();
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Right and bottom edges are exclusive: 10 + 30 = 40, so column 39 is red and column
            // 40 is background; likewise row 59 is red and row 60 is not.
            const bool inside = x >= 10 && x < 40 && y >= 20 && y < 60;
            ASSERT_EQ(pixels[size_t(y) * W + size_t(x)],
                      inside ? opaque(0xFF0000) : Draw2DTest::BACKGROUND)
                << x << "," << y;
        }
    }
}

TEST_F(SHAPE_TEST, TheColourAndTheStatesAlphaChooseTheMaterial) {
    struct Case {
        const char* name;
        unsigned color;
        float alpha;
        bool blending;
    };
    // The plain material needs an alpha byte of 0xFF and a state alpha of exactly 1. An alpha of 2
    // blends as well, so the state's value is not simply tested for being below 1.
    const Case cases[] = {{"opaque", 0xFFFFFFFF, 1.f, false},
                          {"colour with alpha", 0x80FFFFFF, 1.f, true},
                          {"almost opaque colour", 0xFEFFFFFF, 1.f, true},
                          {"state alpha", 0xFFFFFFFF, 0.5f, true},
                          {"state alpha above 1", 0xFFFFFFFF, 2.f, true}};
    Shader* plain = context().getPlainShader();
    Shader* plainAlpha = context().getPlainAlphaShader();
    ASSERT_NE(plain, plainAlpha);
    for (const Case& c : cases) {
        state().alpha = c.alpha;
        using Shape = std::function<void(Context&)>;
        // Filled rectangles, lines and circles must agree on the material, so each case runs
        // through the three of them.
        const Shape shapes[] = {
            [&](Context& ctx) { ctx.fillRect2D(c.color, 0, 0, 10, 10); },
            [&](Context& ctx) { ctx.drawLine2D(c.color, 0, 0, 10, 10, 1); },
            [&](Context& ctx) { ctx.fillCircle2D(c.color, 50, 50, 10); },
        };
        for (const Shape& shape : shapes) {
            // Without the reset, the shader read below could belong to the shape queued before
            // this one.
            batcher().reset();
            shape(*m_context);
            EXPECT_EQ(batcher().shader(), c.blending ? plainAlpha : plain) << c.name;
        }
    }
    EXPECT_EQ(context().getPlainShader(), plain) << "kept for the context's life";
}

TEST_F(SHAPE_TEST, VertexColoursAreTheChannelsFrom0To255) {
    // The colour is packed as alpha, red, green, blue from the top byte: 0x80 is alpha 128, 0xFF
    // red 255, 0x40 green 64 and 0x01 blue 1. The queued vector holds them as red, green, blue,
    // alpha, unscaled.
    m_context->fillRect2D(0x80FF4001, 0, 0, 10, 10);
    const math::float4 c = batcher().colors()[0];
    EXPECT_EQ(c.x, 255.f);
    EXPECT_EQ(c.y, 64.f);
    EXPECT_EQ(c.z, 1.f);
    EXPECT_EQ(c.w, 128.f);
}

TEST_F(SHAPE_TEST, ShapesWhollyOffTheScreenAreDropped) {
    struct Case {
        const char* name;
        int x, y, w, h;
        bool kept;
    };
    // Touching an edge counts differently by side. A shape ending at x = 0 or starting at y = 320
    // is kept; one starting at x = 480 or ending at y = 0 is dropped. In device coordinates this
    // is one rule for both axes: reaching -1 keeps the shape, reaching only 1 drops it.
    const Case cases[] = {
        {"on screen", 100, 100, 10, 10, true},
        {"at x = width", 480, 100, 10, 10, false},
        {"overlapping the right edge", 475, 100, 10, 10, true},
        {"ending on the left edge", -10, 100, 10, 10, true},
        {"left of the screen", -11, 100, 10, 10, false},
        {"top edge on the bottom edge", 100, 320, 10, 10, true},
        {"below the screen", 100, 321, 10, 10, false},
        {"ending on the top edge", 100, -10, 10, 10, false},
        {"covering the screen", -100, -100, 700, 600, true},
    };
    for (const Case& c : cases) {
        batcher().reset();
        m_context->fillRect2D(0xFFFFFFFF, c.x, c.y, c.w, c.h);
        EXPECT_EQ(batcher().positions().size(), c.kept ? 6u : 0u) << c.name;
    }
    // Partly visible shapes are queued whole.
    batcher().reset();
    // The right edge lies at 475 + 10 = 485, five pixels past the surface, and must not be cut
    // back to 480.
    m_context->fillRect2D(0xFFFFFFFF, 475, 100, 10, 10);
    EXPECT_FLOAT_EQ(corner(1).x, deviceX(485.f));
}

TEST_F(SHAPE_TEST, TheRotationTurnsAShapeAboutItsPivot) {
    // A quarter turn that takes an offset (x, y) to (-y, x) in pixels.
    state().rotation[0] = 0.f;
    state().rotation[1] = 1.f;
    state().rotation[2] = -1.f;
    state().rotation[3] = 0.f;
    // The pivot is measured from the shape's own top-left corner, so it lies at (110, 110) on the
    // screen. The top-left corner has offset (-10, -10), which turns to (10, -10) and lands at
    // (120, 100).
    state().pivot = math::float2(10.f, 10.f);
    m_context->fillRect2D(0xFFFFFFFF, 100, 100, 20, 20);
    ASSERT_FALSE(batcher().empty());
    EXPECT_FLOAT_EQ(corner(0).x, deviceX(120.f));
    EXPECT_FLOAT_EQ(corner(0).y, deviceY(100.f));
    EXPECT_FLOAT_EQ(corner(3).x, deviceX(100.f));
    EXPECT_FLOAT_EQ(corner(3).y, deviceY(120.f));
}

TEST_F(SHAPE_TEST, TranslationAndScalePlaceAShape) {
    state().translation = math::float2(10.f, 20.f);
    state().scale = math::float2(2.f, 0.5f);
    m_context->fillRect2D(0xFFFFFFFF, 30, 40, 10, 10);
    ASSERT_FALSE(batcher().empty());
    EXPECT_FLOAT_EQ(corner(0).x, deviceX(2.f * 40.f));
    EXPECT_FLOAT_EQ(corner(0).y, deviceY(0.5f * 60.f));
    EXPECT_FLOAT_EQ(corner(3).x, deviceX(2.f * 50.f));
    EXPECT_FLOAT_EQ(corner(3).y, deviceY(0.5f * 70.f));
}

TEST_F(SHAPE_TEST, ALineWidthFollowsTheScaleAcrossTheLine) {
    struct Case {
        const char* name;
        int x1, y1, width;
        math::float2 scale;
        int lineWidth;
    };
    // A line is thickened by the scale of the axis it crosses, so a horizontal one follows y and a
    // vertical one x. The diagonal takes half from each axis, 4.5, and is cut to 4. Widths of 0 or
    // less become 1.
    const Case cases[] = {
        {"horizontal under scale (2, 1)", 60, 50, 3, {2.f, 1.f}, 3},
        {"horizontal under scale (1, 2)", 60, 50, 3, {1.f, 2.f}, 6},
        {"vertical under scale (2, 1)", 50, 100, 3, {2.f, 1.f}, 6},
        {"width 0", 60, 50, 0, {1.f, 1.f}, 1},
        {"negative width", 60, 50, -4, {1.f, 1.f}, 1},
        {"diagonal, truncated", 60, 60, 3, {1.f, 2.f}, 4}, // 1.5 + 3
    };
    for (const Case& c : cases) {
        batcher().reset();
        state().scale = c.scale;
        m_context->drawLine2D(0xFFFFFFFF, 50, 50, c.x1, c.y1, c.width);
        ASSERT_EQ(batcher().positions().size(), 2u) << c.name;
        EXPECT_EQ(batcher().type(), GL_RenderBatcher::TYPE_LINE) << c.name;
        EXPECT_EQ(batcher().lineWidth(), c.lineWidth) << c.name;
    }
    batcher().reset();
    m_context->drawLine2D(0xFFFFFFFF, 50, 50, 50, 50, 3);
    EXPECT_TRUE(batcher().empty()) << "a line of equal ends is nothing";
    // The scale (1, 2) of the last case still applies, but it leaves x at 500 to 600, beyond the
    // right edge at 480.
    m_context->drawLine2D(0xFFFFFFFF, 500, 50, 600, 50, 3);
    EXPECT_TRUE(batcher().empty()) << "off the screen";
}

// Line width belongs to a whole draw call, so a change of width has to end the batch although
// colour and type are the same.
TEST_F(SHAPE_TEST, LinesOfTwoWidthsAreTwoDrawsOnTheScreen) {
    m_context->drawLine2D(0xFFFF0000, 10, 50, 100, 50, 3);
    m_context->drawLine2D(0xFFFF0000, 10, 100, 100, 100, 1);
    m_context->flush();
    EXPECT_EQ(stats().primitiveDrawCalls, 2);
    EXPECT_EQ(screenPixel(50, 49), opaque(0xFF0000));
    EXPECT_EQ(screenPixel(50, 50), opaque(0xFF0000));
    EXPECT_EQ(screenPixel(50, 45), Draw2DTest::BACKGROUND);
    EXPECT_EQ(screenPixel(50, 55), Draw2DTest::BACKGROUND);
    EXPECT_EQ(screenPixel(150, 50), Draw2DTest::BACKGROUND);
}

// Each quad holds the centre and three rim points, at its start angle, 1/32 and 2/32 of a turn
// further on. Sixteen of them close the circle with 16 * 6 = 96 vertices.
TEST_F(SHAPE_TEST, ACircleIsSixteenQuadsOfTwoFanSlices) {
    m_context->fillCircle2D(0xFF00FF00, 240, 160, 40);
    ASSERT_EQ(batcher().positions().size(), 96u);
    // The radius is divided by half the surface size on each axis: 40 / 240 is about 0.167 across
    // and 40 / 160 is 0.25 down, which keeps the circle round in pixels.
    const double rx = 40.0 * 2.0 / W;
    const double ry = 40.0 * 2.0 / H;
    for (int k = 0; k < 16; ++k) {
        const math::float3* quad = &batcher().positions()[size_t(k) * 6];
        const double t = k * M_PI / 8.0;
        EXPECT_NEAR(quad[0].x, std::cos(t) * rx, 1e-5) << k;
        // The sine is negated because the angle runs with pixel y, which points down. Quad 4
        // starts at a quarter turn and so at the lowest point, y = -0.25.
        EXPECT_NEAR(quad[0].y, -std::sin(t) * ry, 1e-5) << k;
        EXPECT_NEAR(quad[1].x, 0.f, 1e-6) << k << ": the centre";
        EXPECT_NEAR(quad[2].x, std::cos(t + M_PI / 16.0) * rx, 1e-5) << k;
        EXPECT_NEAR(quad[5].x, std::cos(t + M_PI / 8.0) * rx, 1e-5) << k;
        EXPECT_NEAR(quad[5].y, -std::sin(t + M_PI / 8.0) * ry, 1e-5) << k;
    }
    m_context->flush();
    EXPECT_EQ(stats().primitiveDrawCalls, 1);
    EXPECT_EQ(stats().primitiveVertices, 96);

    struct Case {
        int x, y;
        bool inside;
    };
    // Probes stay a few pixels away from the rim of radius 40: (26, 26) is about 36.8 from the
    // centre and inside, (30, 30) about 42.4 and outside.
    const Case cases[] = {{240, 160, true},           {240 + 36, 160, true},
                          {240, 160 - 36, true},      {240 - 26, 160 + 26, true},
                          {240 + 44, 160, false},     {240, 160 + 44, false},
                          {240 + 30, 160 + 30, false}};
    for (const Case& c : cases)
        EXPECT_EQ(screenPixel(c.x, c.y), c.inside ? opaque(0x00FF00) : Draw2DTest::BACKGROUND)
            << c.x << "," << c.y;
}

TEST_F(SHAPE_TEST, CirclesAreCulledWhole) {
    struct Case {
        const char* name;
        int x, y, radius;
        size_t vertices;
    };
    // Radius 0 is no reason to drop a circle: its 96 vertices are queued if the centre is on
    // screen. At x = -11 the rim reaches only -1, and at x = 480 the circle merely touches the
    // right edge.
    const Case cases[] = {{"radius 0 on screen", 100, 100, 0, 96},
                          {"partly visible", -5, 100, 10, 96},
                          {"off the screen", -11, 100, 10, 0},
                          {"radius 0 off the screen", 480, 100, 0, 0}};
    for (const Case& c : cases) {
        batcher().reset();
        m_context->fillCircle2D(0xFFFFFFFF, c.x, c.y, c.radius);
        EXPECT_EQ(batcher().positions().size(), c.vertices) << c.name;
    }
}

TEST_F(SHAPE_TEST, TheInactiveSlotsDrawAndChangeNothing) {
    lang::Ptr<Image> image = makeSolidImage(4, 4, 0xFFFF0000);
    // Counting starts after the image is made, so only the 2D calls below are measured.
    GLCallCounter calls;
    const math::float4 info(0.f, 0.f, 1.f, 1.f);
    int points[4] = {0, 0, 10, 10};
    m_context->begin2D();
    m_context->texturizeRect2D(image.ptr(), info, 0, 0, 10, 10);
    m_context->texturizeTriangle2D(image.ptr(), info, 0, 0, 10, 0, 0, 10);
    m_context->texturizeCircle2D(image.ptr(), info, 50, 50, 10);
    m_context->fillTriangle2D(0xFFFFFFFF, 0, 0, 10, 0, 0, 10);
    m_context->drawCircle2D(0xFFFFFFFF, 50, 50, 10, 1);
    // This overload takes an array of x, y pairs and a point count; unlike the one with two
    // explicit ends, it queues nothing.
    m_context->drawLine2D(0xFFFFFFFF, points, 2, 1);
    m_context->end2D();
    EXPECT_TRUE(batcher().empty());
    EXPECT_EQ(calls.total(), 0);
}

TEST_F(SHAPE_TEST, SetRenderState2DReplacesTheWholeState) {
    RenderState2D replacement;
    replacement.alpha = 0.25f;
    replacement.clip = Rect(1, 2, 3, 4);
    replacement.reservedInts[1] = 9;
    m_context->setRenderState2D(replacement);
    EXPECT_EQ(state().alpha, 0.25f);
    EXPECT_EQ(state().clip, Rect(1, 2, 3, 4));
    EXPECT_EQ(state().reservedInts[1], 9);
    // state() refers to the context's own state, so this edit must show up without another
    // setRenderState2D.
    state().alpha = 1.f;
    EXPECT_EQ(m_context->getRenderState2D().alpha, 1.f) << "edited in place";
}

#if GR_GL_API == 2
// Setting the folder raises nothing by itself; the error comes from the fill that needs the
// material. The failure must not be remembered, or the second fill would fail too.
TEST_F(SHAPE_TEST, AMissingMaterialFailsTheShapeAndQueuesNothing) {
    m_context->setShaderPath("no-shaders-here");
    EXPECT_THROW(m_context->fillRect2D(0xFFFFFFFF, 0, 0, 10, 10), lang::Exception);
    EXPECT_TRUE(batcher().empty());
    m_context->setShaderPath(test::SHADER_FOLDER);
    m_context->fillRect2D(0xFFFFFFFF, 0, 0, 10, 10);
    EXPECT_FALSE(batcher().empty()) << "a later call tries again";
}
#endif

} // namespace
} // namespace gr::GR_GL_NAMESPACE
