/*
 * Draws images through the sprite batcher and checks both what is queued and what reaches the
 * screen. Many tests look at the batcher before a flush: corner positions in device space, texture
 * coordinates, the chosen material and whether a quad was culled. Others flush and read pixels
 * back, which shows batch splitting, order and blending on a 480 by 320 screen, and the last group
 * loads images from files. Batcher, render state and statistics keep their content from one draw
 * to the next, so loops over cases reset what they compare.
 */
#include "gr/gl/GL_Image.h"

#include "Draw2DTestSupport.h"
#include "GLTestSupport.h"
#include "gr/GraphicsException.h"
#include "gr/Texture.h"
#include "io/IOException.h"
#include "io/detail/Roots.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace gr::GR_GL_NAMESPACE {
namespace {

using test::Draw2DTest;
using test::GLCallCounter;
using test::near;
using test::opaque;

constexpr uint32_t RED_ARGB = 0xFFFF0000;
constexpr uint32_t GREEN_ARGB = 0xFF00FF00;

// Corner order used throughout: top left, top right, bottom left, bottom right.
const math::float2 WHOLE[4] = {{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}};

std::string messageOf(const lang::Throwable& e) {
    return e.getMessage().format();
}

class ImageTest : public Draw2DTest {
public:
    // Made while the fixture is constructed, before SetUp runs, so the base class has to have its
    // context ready in its own constructor.
    lang::Ptr<Image> m_opaque = makeSolidImage(16, 16, RED_ARGB);
};
using GL_SUITE(ImageTest) = ImageTest;
#define IMAGE_TEST GL_SUITE(ImageTest)

TEST_F(IMAGE_TEST, TheWholeScreenMapsOntoTheDeviceSquare) {
    m_opaque->draw(m_context.ptr(), 0.f, 0.f, 480.f, 320.f, WHOLE);
    // A quad is queued as two triangles, hence 6 vertices; corner(i) picks the four distinct
    // corners out of them.
    ASSERT_EQ(batcher().positions().size(), 6u);
    // x runs from -1 at 0 to 1 at 480; y is flipped, from 1 at 0 to -1 at 320; the depth is 0.001.
    const math::float3 expected[4] = {
        {-1.f, 1.f, 0.001f}, {1.f, 1.f, 0.001f}, {-1.f, -1.f, 0.001f}, {1.f, -1.f, 0.001f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(corner(i).x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(corner(i).y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(corner(i).z, expected[i].z) << i;
    }
    EXPECT_EQ(batcher().type(), GL_RenderBatcher::TYPE_SPRITE);
    EXPECT_EQ(batcher().getImage(), m_opaque.ptr());
    EXPECT_TRUE(batcher().colors().empty());
    EXPECT_EQ(stats().spriteQuads, 1);
}

TEST_F(IMAGE_TEST, TheScaleMultipliesTheTranslationToo) {
    state().translation = math::float2(10.f, 0.f);
    state().scale = math::float2(2.f, 1.f);
    m_opaque->draw(m_context.ptr(), 0.f, 0.f, 480.f, 320.f, WHOLE);
    ASSERT_FALSE(batcher().empty());
    // Screen x is scale * (x + translation). For the left edge that is 2 * (0 + 10) = 20 pixels,
    // and 20 * 2 / 480 - 1 is the value expected here; translating after the scaling would give 10
    // pixels instead.
    EXPECT_FLOAT_EQ(corner(0).x, (4.f / 480.f) * 10.f - 1.f);
    EXPECT_FLOAT_EQ(corner(1).x, (4.f / 480.f) * 490.f - 1.f);
    EXPECT_FLOAT_EQ(corner(2).y, -1.f);
}

TEST_F(IMAGE_TEST, QuadsWhollyOffTheScreenAreDropped) {
    struct Case {
        const char* name;
        float x, y, w, h;
        math::float2 scale;
        float angle;
        bool kept;
    };
    const math::float2 one(1.f, 1.f);
    // The box of the scaled corners decides. At the left and top a quad ending exactly on 0 is
    // kept (-10 + 10), at the right and bottom one starting on 480 or 320 is dropped. With an
    // angle the bottom test is looser by its edge: y = 320 stays and 321 goes. A negative scale
    // swaps the ends, so they have to be ordered first: x = -490, width 10, mirrored covers 490
    // down to 480 and is off the right side.
    const Case cases[] = {
        {"on screen", 100, 100, 10, 10, one, 0.f, true},
        {"x at the width", 480, 100, 10, 10, one, 0.f, false},
        {"ending on the left edge", -10, 100, 10, 10, one, 0.f, true},
        {"left of the screen", -11, 100, 10, 10, one, 0.f, false},
        {"top edge on the bottom edge", 100, 320, 10, 10, one, 0.f, false},
        {"just above the bottom edge", 100, 319, 10, 10, one, 0.f, true},
        {"ending on the top edge", 100, -10, 10, 10, one, 0.f, true},
        {"above the screen", 100, -11, 10, 10, one, 0.f, false},
        {"overlapping the right edge", 475, 100, 10, 10, one, 0.f, true},
        {"rotation path, y at the height", 100, 320, 10, 10, one, 0.5f, true},
        {"rotation path, below the screen", 100, 321, 10, 10, one, 0.5f, false},
        {"rotation path, x at the width", 480, 100, 10, 10, one, 0.5f, false},
        {"mirrored, on screen", -100, 100, 50, 10, {-1.f, 1.f}, 0.f, true},
        {"mirrored, off the left", 10, 100, 10, 10, {-1.f, 1.f}, 0.f, false},
        {"mirrored, off the right", -490, 100, 10, 10, {-1.f, 1.f}, 0.f, false},
        {"flipped, on screen", 100, -100, 10, 50, {1.f, -1.f}, 0.f, true},
        {"flipped, off the top", 100, 10, 10, 10, {1.f, -1.f}, 0.f, false},
    };
    for (const Case& c : cases) {
        batcher().reset();
        m_context->statistics().reset();
        state().scale = c.scale;
        state().angle = c.angle;
        // Both overloads get the same rectangle and must agree, so a kept case queues 2 quads, 12
        // vertices.
        m_opaque->draw(m_context.ptr(), c.x, c.y, 0, 0, 16, 16, c.w, c.h);
        m_opaque->draw(m_context.ptr(), c.x, c.y, c.w, c.h, WHOLE);
        EXPECT_EQ(batcher().positions().size(), c.kept ? 12u : 0u) << c.name;
        EXPECT_EQ(stats().spriteQuads, c.kept ? 2 : 0)
            << c.name << ": dropped quads are not counted";
    }
}

TEST_F(IMAGE_TEST, AnAngleOfZeroOfEitherSignSkipsTheRotation) {
    // The matrix describes a quarter turn, yet the angle decides whether it is applied; if it
    // were, corner 1 would not stay at (120, 50). Negative zero compares equal to zero and has to
    // take the same path.
    state().rotation[0] = 0.f;
    state().rotation[1] = 1.f;
    state().rotation[2] = -1.f;
    state().rotation[3] = 0.f;
    for (float angle : {0.f, -0.f}) {
        batcher().reset();
        state().angle = angle;
        m_opaque->draw(m_context.ptr(), 100.f, 50.f, 20.f, 10.f, WHOLE);
        EXPECT_FLOAT_EQ(corner(1).x, deviceX(120.f)) << angle;
        EXPECT_FLOAT_EQ(corner(1).y, deviceY(50.f)) << angle;
    }
}

TEST_F(IMAGE_TEST, TheRotationTurnsTheQuadAboutItsPivot) {
    struct Case {
        const char* name;
        math::float2 pivot;
        int corner;
        float x, y; // screen position expected
    };
    // 90 degrees: (cx, cy) about the pivot p goes to p + (-(cy - py), cx - px).
    const Case cases[] = {
        {"c1 about the top-left corner", {0.f, 0.f}, 1, 100.f + 5.f, 50.f + 7.f + 20.f},
        {"c0 about the top-left corner", {0.f, 0.f}, 0, 105.f, 57.f},
        {"c3 about the top-left corner", {0.f, 0.f}, 3, 105.f - 10.f, 57.f + 20.f},
        {"c0 about the centre", {10.f, 5.f}, 0, 105.f + 10.f + 5.f, 57.f + 5.f - 10.f},
    };
    for (const Case& c : cases) {
        batcher().reset();
        state() = RenderState2D();
        state().rotation[0] = 0.f;
        state().rotation[1] = 1.f;
        state().rotation[2] = -1.f;
        state().rotation[3] = 0.f;
        state().angle = 1.5707964f;
        // The pivot is relative to the quad's own top-left corner, not to the screen. For c0 about
        // the centre, (0, 0) turned about (10, 5) goes to (15, -5); adding the position (100, 50)
        // and the translation (5, 7) gives (120, 52).
        state().pivot = c.pivot;
        state().translation = math::float2(5.f, 7.f);
        m_opaque->draw(m_context.ptr(), 100.f, 50.f, 0, 0, 16, 16, 20.f, 10.f);
        ASSERT_FALSE(batcher().empty()) << c.name;
        EXPECT_NEAR(corner(c.corner).x, deviceX(c.x), 1e-5) << c.name;
        EXPECT_NEAR(corner(c.corner).y, deviceY(c.y), 1e-5) << c.name;
    }
}

TEST_F(IMAGE_TEST, TheSourceRectangleBecomesTextureCoordinatesOfTheTexture) {
    // The source rectangle starts at (4, 8) and is 8 wide and 4 high in a 16 by 16 texture: left 4
    // / 16, top 8 / 16, right (4 + 8) / 16, bottom (8 + 4) / 16. Vertex 5 is the bottom right
    // corner.
    m_opaque->draw(m_context.ptr(), 0.f, 0.f, 4, 8, 8, 4, 8.f, 4.f);
    const std::vector<math::float2>& uv = batcher().texcoords();
    ASSERT_EQ(uv.size(), 6u);
    EXPECT_FLOAT_EQ(uv[0].x, 4.f / 16.f);
    EXPECT_FLOAT_EQ(uv[0].y, 8.f / 16.f);
    EXPECT_FLOAT_EQ(uv[1].x, 12.f / 16.f);
    EXPECT_FLOAT_EQ(uv[2].y, 12.f / 16.f);
    EXPECT_FLOAT_EQ(uv[5].x, 12.f / 16.f);
    EXPECT_FLOAT_EQ(uv[5].y, 12.f / 16.f);
}

TEST_F(IMAGE_TEST, UntransformedCornersAreQueuedAsGiven) {
    state().untransformed = true;
    state().translation = math::float2(100.f, 100.f);
    // This overload passes the corners on in the units given, with no translation and a depth of
    // 0: 5000 + 10 = 5010 and -7000 + 20 = -6980.
    m_opaque->draw(m_context.ptr(), 5000.f, -7000.f, 10.f, 20.f, WHOLE);
    ASSERT_EQ(batcher().positions().size(), 6u) << "not culled";
    EXPECT_EQ(corner(0).x, 5000.f);
    EXPECT_EQ(corner(0).y, -7000.f);
    EXPECT_EQ(corner(0).z, 0.f);
    EXPECT_EQ(corner(3).x, 5010.f);
    EXPECT_EQ(corner(3).y, -6980.f);

    // The source-rectangle draw ignores the flag: it maps, and culls.
    batcher().reset();
    m_opaque->draw(m_context.ptr(), 5000.f, -7000.f, 0, 0, 16, 16, 10.f, 20.f);
    EXPECT_TRUE(batcher().empty());
    m_opaque->draw(m_context.ptr(), 0.f, 0.f, 0, 0, 16, 16, 10.f, 20.f);
    EXPECT_FLOAT_EQ(corner(0).x, deviceX(100.f));
    EXPECT_FLOAT_EQ(corner(0).z, 0.001f);
}

TEST_F(IMAGE_TEST, TheCornerDrawOnlyMapsToTheDevice) {
    state().translation = math::float2(100.f, 100.f);
    state().scale = math::float2(3.f, 3.f);
    state().angle = 1.f;
    // Translation, scale and angle are set to values that would show, and none takes part: (240,
    // 160) is the middle of the screen and comes out as (0, 0). The depth of each corner is passed
    // through.
    const math::float3 corners[4] = {
        {0.f, 0.f, 0.5f}, {240.f, 0.f, 0.5f}, {0.f, 160.f, 0.25f}, {240.f, 160.f, 0.f}};
    const math::float4 colours[4] = {
        {1.f, 2.f, 3.f, 4.f}, {5.f, 6.f, 7.f, 8.f}, {9.f, 10.f, 11.f, 12.f}, {0.f, 0.f, 0.f, 0.f}};
    lang::Ptr<Shader> own = m_context->createShader(
        std::string(test::SHADER_FOLDER) + (GR_GL_API == 1 ? "/sprite" : "/2d-sprite"), 0);
    m_opaque->draw(m_context.ptr(), corners, WHOLE, colours, own.ptr());
    ASSERT_EQ(batcher().positions().size(), 6u);
    EXPECT_FLOAT_EQ(corner(0).x, -1.f);
    EXPECT_FLOAT_EQ(corner(0).y, 1.f);
    EXPECT_FLOAT_EQ(corner(0).z, 0.5f);
    EXPECT_FLOAT_EQ(corner(3).x, 0.f);
    EXPECT_FLOAT_EQ(corner(3).y, 0.f);
    EXPECT_FLOAT_EQ(corner(2).z, 0.25f);
    EXPECT_EQ(batcher().colors()[1].x, 5.f);
    EXPECT_EQ(batcher().shader(), own.ptr());

    // Culled on the box of its corners.
    batcher().reset();
    // The leftmost corner is at 480, the first column off the screen, so the whole quad goes; the
    // count of 1 below is from the draw before.
    const math::float3 off[4] = {
        {480.f, 0.f, 0.f}, {500.f, 0.f, 0.f}, {480.f, 10.f, 0.f}, {500.f, 10.f, 0.f}};
    m_opaque->draw(m_context.ptr(), off, WHOLE, own.ptr());
    EXPECT_TRUE(batcher().empty());
    EXPECT_EQ(stats().spriteQuads, 1);
}

TEST_F(IMAGE_TEST, TheMaterialFollowsTheTextureAndTheStatesAlpha) {
    lang::Ptr<Image> blended = makeSolidImage(4, 4, RED_ARGB, SurfaceFormat::SURFACE_A8R8G8B8);
    Shader* sprite = context().getSpriteShader();
    Shader* spriteAlpha = context().getSpriteAlphaShader();
    ASSERT_NE(sprite, spriteAlpha);
    const math::float3 corners[4] = {
        {0.f, 0.f, 0.f}, {8.f, 0.f, 0.f}, {0.f, 8.f, 0.f}, {8.f, 8.f, 0.f}};
    enum Draw { SOURCE, TEXCOORDS, CORNERS };
    struct Case {
        const char* name;
        bool alphaTexture;
        float alpha;
        Draw draw;
        bool blending;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Blending is chosen when the texture has alpha or when the state's alpha is not at least 1.
    // NaN fails that comparison and so counts as translucent, while 2 does not. The draw by
    // corners looks at the texture alone, so an alpha of 0.5 leaves it opaque.
    const Case cases[] = {
        {"opaque", false, 1.f, SOURCE, false},
        {"opaque, texture coordinates", false, 1.f, TEXCOORDS, false},
        {"opaque, corners", false, 1.f, CORNERS, false},
        {"state alpha", false, 0.5f, SOURCE, true},
        {"state alpha, texture coordinates", false, 0.5f, TEXCOORDS, true},
        {"state alpha, corners", false, 0.5f, CORNERS, false},
        {"NaN alpha", false, nan, SOURCE, true},
        {"alpha above 1", false, 2.f, SOURCE, false},
        {"alpha texture", true, 1.f, SOURCE, true},
        {"alpha texture, corners", true, 1.f, CORNERS, true},
    };
    for (const Case& c : cases) {
        batcher().reset();
        state().alpha = c.alpha;
        Image* image = c.alphaTexture ? blended.ptr() : m_opaque.ptr();
        switch (c.draw) {
        case SOURCE:
            image->draw(m_context.ptr(), 0.f, 0.f, 0, 0, 4, 4, 8.f, 8.f);
            break;
        case TEXCOORDS:
            image->draw(m_context.ptr(), 0.f, 0.f, 8.f, 8.f, WHOLE);
            break;
        case CORNERS:
            image->draw(m_context.ptr(), corners, WHOLE, nullptr);
            break;
        }
        EXPECT_EQ(batcher().shader(), c.blending ? spriteAlpha : sprite) << c.name;
    }
    EXPECT_EQ(context().getSpriteShader(), sprite) << "kept for the context's life";
}

#if GR_GL_API == 1
TEST_F(IMAGE_TEST, WithoutNonPowerOfTwoSupportTheTextureIsRoundedUp) {
    struct Case {
        const char* extensions;
        int textureWidth, textureHeight;
    };
    // Sides are rounded up to a power of two, 100 to 128 and 60 to 64, unless either of the two
    // extensions is there.
    const Case cases[] = {{"", 128, 64},
                          {"GL_OES_texture_npot", 100, 60},
                          {"GL_APPLE_texture_2D_limited_npot", 100, 60}};
    for (const Case& c : cases) {
        test::ExtensionOverride extensions(c.extensions);
        m_context->statistics().reset();
        lang::Ptr<Image> image = m_context->createImage(100, 60, 0, SurfaceFormat::SURFACE_A8R8G8B8,
                                                        Context::USAGE_STATIC);
        EXPECT_EQ(image->width(), 100) << c.extensions;
        EXPECT_EQ(image->height(), 60) << c.extensions;
        EXPECT_EQ(image->getTexture()->width(), c.textureWidth) << c.extensions;
        EXPECT_EQ(image->getTexture()->height(), c.textureHeight) << c.extensions;
        // Image bytes follow the size asked for, 24000, and texture bytes the size allocated, 128
        // * 64 * 4 = 32768 after rounding.
        EXPECT_EQ(stats().imageBytes, 100 * 60 * 4) << c.extensions;
        EXPECT_EQ(stats().textureBytes, c.textureWidth * c.textureHeight * 4) << c.extensions;

        batcher().reset();
        image->draw(m_context.ptr(), 0.f, 0.f, 0, 0, 100, 60, 100.f, 60.f);
        ASSERT_FALSE(batcher().empty());
        // The coordinates end where the picture ends and not at 1: 100 / 128 = 0.78125 and 60 / 64
        // = 0.9375, so the padding is not drawn.
        EXPECT_FLOAT_EQ(batcher().texcoords()[5].x, 100.f / float(c.textureWidth));
        EXPECT_FLOAT_EQ(batcher().texcoords()[5].y, 60.f / float(c.textureHeight));
    }
    test::ExtensionOverride none("");
    EXPECT_EQ(lang::Ptr<Image>(m_context->createImage(64, 0, 0, SurfaceFormat::SURFACE_A8R8G8B8,
                                                      Context::USAGE_STATIC))
                  ->getTexture()
                  ->height(),
              0)
        << "a side of 0 stays";
}
#endif

TEST_F(IMAGE_TEST, ImagesCountInTheStatistics) {
    lang::Ptr<Image> image =
        m_context->createImage(8, 4, 0, SurfaceFormat::SURFACE_R8G8B8, Context::USAGE_STATIC);
    EXPECT_EQ(image->format(), SurfaceFormat(SurfaceFormat::SURFACE_B8G8R8)) << "converted";
    EXPECT_EQ(stats().imageCount, 1);
    EXPECT_EQ(stats().imageBytes, 8 * 4 * 3);
    EXPECT_EQ(stats().textureCount, 1);
    EXPECT_EQ(stats().textureBytes, 8 * 4 * 3);

    // DXT1 is not converted to another format, and creating the image throws. The image may
    // therefore be counted only once its creation has succeeded.
    EXPECT_THROW(
        m_context->createImage(8, 4, 0, SurfaceFormat::SURFACE_DXT1, Context::USAGE_STATIC),
        GraphicsException);
    EXPECT_EQ(stats().imageCount, 1) << "a failed image is not counted";
}

TEST_F(IMAGE_TEST, AnImagePassesLocksAndReadsToItsTexture) {
    EXPECT_THROW(m_opaque->lock(ContextObject::LOCK_WRITE), lang::Exception);
    m_opaque->lock(ContextObject::LOCK_READ);
    m_opaque->unlock();
    void* data = nullptr;
    int size = 0;
    try {
        m_opaque->getData(&data, &size);
        FAIL();
    } catch (const lang::Exception& e) {
        EXPECT_EQ(messageOf(e), "Texture readback is not supported by OpenGL ES");
    }
    // The call ends the process, so it runs in a child process and the test itself goes on.
    EXPECT_DEATH(m_opaque->clear(), "Not implemented!");
}

TEST_F(IMAGE_TEST, DestroyingAnImageAfterItsBatchWasDrawnDrawsNothing) {
    lang::Ptr<Image> image = makeSolidImage(4, 4, RED_ARGB);
    image->draw(m_context.ptr(), 0.f, 0.f, 0, 0, 4, 4, 4.f, 4.f);
    // The flush empties the batch that uses the image. The counter starts after it, so a draw
    // counted below could come just from destroying the image, and one DeleteTextures shows that
    // no other reference kept the image alive.
    m_context->flush();
    GLCallCounter calls;
    image.reset();
    EXPECT_EQ(calls.count("DrawArrays"), 0);
    EXPECT_EQ(calls.count("DeleteTextures"), 1);
}

// --- Sprites on the screen -------------------------------------------------------------

TEST_F(IMAGE_TEST, AnOpaqueSpriteLandsTexelForTexelWherePlaced) {
    // Red encodes the column and green the row, so a shifted, mirrored or flipped sprite cannot
    // match; blue alternates like a chessboard, which shows blurring between neighbours. Texel (3,
    // 1) has red 104, green 40 and blue 0x10. The largest red or green, 7 * 32 + 8 = 232, still
    // fits a byte.
    const auto texel = [](int x, int y) {
        return 0xFF000000u | uint32_t(x * 32 + 8) << 16 | uint32_t(y * 32 + 8) << 8 |
               uint32_t((x + y) % 2 ? 0xF0 : 0x10);
    };
    lang::Ptr<Image> image = makeImage(8, 8, SurfaceFormat::SURFACE_R8G8B8, texel);
    struct Case {
        const char* name;
        math::float2 translation;
        float x, y;
        int left, top; // where texel (0, 0) lands
    };
    const Case cases[] = {{"at the origin", {0.f, 0.f}, 0.f, 0.f, 0, 0},
                          {"translated", {5.f, 3.f}, 20.f, 10.f, 25, 13},
                          {"at the bottom-right corner", {0.f, 0.f}, 472.f, 312.f, 472, 312}};
    for (const Case& c : cases) {
        m_context->clear(0xFF0000FF, true, false, false);
        state().translation = c.translation;
        image->draw(m_context.ptr(), c.x, c.y, 0, 0, 8, 8, 8.f, 8.f);
        EXPECT_EQ(batcher().shader(), context().getSpriteShader()) << c.name;
        m_context->flush();
        // The loops go one pixel past the sprite on each side, so a sprite drawn too large is
        // found as well.
        for (int y = -1; y <= 8; ++y) {
            for (int x = -1; x <= 8; ++x) {
                const int sx = c.left + x;
                const int sy = c.top + y;
                // Part of that border is off the screen at the origin and in the bottom-right
                // corner, where there is no pixel to read.
                if (sx < 0 || sy < 0 || sx >= W || sy >= H)
                    continue;
                const bool inside = x >= 0 && y >= 0 && x < 8 && y < 8;
                const uint32_t expected =
                    inside ? opaque(texel(x, y) & 0xFFFFFF) : Draw2DTest::BACKGROUND;
                EXPECT_EQ(screenPixel(sx, sy), expected) << c.name << ": texel " << x << "," << y;
            }
        }
    }
}

TEST_F(IMAGE_TEST, TheSameImageTwiceIsOneBatch) {
    lang::Ptr<Image> red = makeSolidImage(8, 8, RED_ARGB);
    red->draw(m_context.ptr(), 10.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    // With the same image and the same material the second quad joins the open batch, so two quads
    // cost one draw call.
    red->draw(m_context.ptr(), 100.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    m_context->flush();
    EXPECT_EQ(stats().spriteQuads, 2);
    EXPECT_EQ(stats().spriteBatches, 1);
    EXPECT_EQ(stats().primitiveDrawCalls, 1);
    EXPECT_EQ(screenPixel(14, 14), opaque(0xFF0000));
    EXPECT_EQ(screenPixel(104, 14), opaque(0xFF0000));
    EXPECT_EQ(screenPixel(50, 14), Draw2DTest::BACKGROUND);
}

TEST_F(IMAGE_TEST, ImagesABAAreThreeBatchesDrawnInOrder) {
    lang::Ptr<Image> a = makeSolidImage(8, 8, RED_ARGB);
    lang::Ptr<Image> b = makeSolidImage(8, 8, GREEN_ARGB);
    // B overlaps the first A, the second A overlaps B.
    a->draw(m_context.ptr(), 10.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    b->draw(m_context.ptr(), 14.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    // The quads cover columns 10 to 17, 14 to 21 and 18 to 25. Joining both A quads in one batch
    // would draw the second under B and turn column 19 green.
    a->draw(m_context.ptr(), 18.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    m_context->flush();
    EXPECT_EQ(stats().spriteQuads, 3);
    EXPECT_EQ(stats().spriteBatches, 3);
    struct Case {
        int x;
        uint32_t pixel;
    };
    const Case cases[] = {{11, opaque(0xFF0000)},
                          {15, opaque(0x00FF00)},
                          {19, opaque(0xFF0000)},
                          {25, opaque(0xFF0000)},
                          {26, Draw2DTest::BACKGROUND}};
    for (const Case& c : cases)
        EXPECT_EQ(screenPixel(c.x, 14), c.pixel) << c.x;
}

TEST_F(IMAGE_TEST, AlphaSplitsABatchAndBlends) {
    lang::Ptr<Image> red = makeSolidImage(8, 8, RED_ARGB);
    red->draw(m_context.ptr(), 10.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    // Alpha below 1 selects the alpha material, and a change of material ends the batch even for
    // the same image.
    state().alpha = 0.5f;
    red->draw(m_context.ptr(), 30.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    m_context->flush();
    EXPECT_EQ(stats().spriteQuads, 2);
    EXPECT_EQ(stats().spriteBatches, 2);
    EXPECT_EQ(screenPixel(14, 14), opaque(0xFF0000));
    const uint32_t half = screenPixel(34, 14);
    EXPECT_TRUE(near(half, 0x800080FF, 2)) << std::hex << half << ": half red over blue";
}

TEST_F(IMAGE_TEST, SaturationDoesNotSplitABatch) {
    lang::Ptr<Image> red = makeSolidImage(8, 8, RED_ARGB);
    red->draw(m_context.ptr(), 10.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    // Saturation is taken once for a batch, from its first sprite, and plays no part in the
    // decision to split. The second quad is therefore drawn red, not grey.
    state().colorSaturation = 0.f;
    red->draw(m_context.ptr(), 30.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    m_context->flush();
    EXPECT_EQ(stats().spriteQuads, 2);
    EXPECT_EQ(stats().spriteBatches, 1);
    EXPECT_EQ(screenPixel(14, 14), opaque(0xFF0000));
    EXPECT_EQ(screenPixel(34, 14), opaque(0xFF0000)) << "drawn with the first sprite's saturation";
#if GR_GL_API == 2
    // A batch of its own shows the saturation: red turns grey.
    red->draw(m_context.ptr(), 50.f, 10.f, 0, 0, 8, 8, 8.f, 8.f);
    m_context->flush();
    EXPECT_TRUE(near(screenPixel(54, 14), opaque(0x4C4C4C), 1)) << std::hex << screenPixel(54, 14);
#endif
}

// --- Images from files -----------------------------------------------------------------

class ImageFileTest : public ImageTest {
public:
    // The API number and the test name keep the folders of different tests apart, also when both
    // back ends run at once. The name is known here, since the fixture is constructed within its
    // test.
    std::string m_dir = testing::TempDir() + "gles" + std::to_string(GR_GL_API) + "-image-" +
                        testing::UnitTest::GetInstance()->current_test_info()->name();

    /// The materials are read before the bundle becomes the folder of the images.
    void SetUp() override {
        ImageTest::SetUp();
        // The first call reads a sprite material and the context keeps it, so both still work when
        // the bundle path points to m_dir.
        context().getSpriteShader();
        context().getSpriteAlphaShader();
        ASSERT_EQ(std::system(("mkdir -p " + m_dir).c_str()), 0);
        io::detail::setBundlePath(m_dir);
    }
    void TearDown() override {
        std::system(("rm -rf " + m_dir).c_str());
        ImageTest::TearDown();
    }
    // Needs ImageMagick's convert on the path. A failed ASSERT leaves this function but not the
    // calling test, which then goes on without the picture.
    void convert(const std::string& arguments) {
        ASSERT_EQ(std::system(("convert " + arguments).c_str()), 0) << arguments;
    }
};
using GL_SUITE(ImageFileTest) = ImageFileTest;

TEST_F(GL_SUITE(ImageFileTest), AnImageLoadsFromAFileAndDraws) {
    // Left half red, right half green.
    convert("-size 4x4 xc:'rgb(255,0,0)' -size 4x4 xc:'rgb(0,255,0)' +append PNG24:" + m_dir +
            "/halves.png");
    // Standard output is captured around the load alone. The log line is then checked at its start
    // and its end, and the text between is left open.
    testing::internal::CaptureStdout();
    lang::Ptr<Image> image = m_context->createImagefromBundle("halves.png");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(image->width(), 8);
    EXPECT_EQ(image->height(), 4);
    EXPECT_EQ(image->getTexture()->getName(), "halves.png");
    EXPECT_EQ(log.rfind("Loading image halves.png: 8x4 ", 0), 0u) << log;
    EXPECT_NE(log.find(" (as 8x4 B8G8R8) mips: 0\n"), std::string::npos) << log;
    EXPECT_EQ(stats().imageCount, 1);
    EXPECT_EQ(stats().imageBytes, 8 * 4 * 3);

    image->draw(m_context.ptr(), 100.f, 100.f, 0, 0, 8, 4, 8.f, 4.f);
    m_context->flush();
    EXPECT_EQ(screenPixel(100, 100), opaque(0xFF0000));
    EXPECT_EQ(screenPixel(103, 103), opaque(0xFF0000));
    EXPECT_EQ(screenPixel(104, 100), opaque(0x00FF00));
    EXPECT_EQ(screenPixel(107, 103), opaque(0x00FF00));
}

TEST_F(GL_SUITE(ImageFileTest), AMissingOrDamagedFileMakesNoImage) {
    convert("-size 8x4 xc:red PNG32:" + m_dir + "/whole.png");
    // The 60 bytes hold the PNG signature and header chunk, 33 bytes together, so the file is
    // recognised as a PNG before its data breaks off.
    ASSERT_EQ(std::system(("head -c 60 " + m_dir + "/whole.png > " + m_dir + "/cut.png").c_str()),
              0);
    EXPECT_THROW(m_context->createImagefromBundle("missing.png"), io::IOException);
    EXPECT_THROW(m_context->createImagefromBundle("cut.png"), io::IOException);
    EXPECT_EQ(stats().imageCount, 0);
    EXPECT_EQ(stats().textureCount, 0);
}

} // namespace
} // namespace gr::GR_GL_NAMESPACE
