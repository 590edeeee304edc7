// Sheet sprites, composite sprites and a line of text drawn through the images and
// batcher of each OpenGL ES back end on a headless screen, read back pixel by pixel.
#include "game/BitmapFont.h"
#include "game/CompoSpriteSet.h"
#include "game/SpriteProvider.h"
#include "game/SpriteSheet.h"
#include "io/ByteArrayInputStream.h"
#include "io/detail/Roots.h"
#include "io/std/BundleInputStream.h"
#include "tests/gr/gl/Draw2DTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace gr::GR_GL_NAMESPACE {
namespace {

using game::Anchor;
using test::opaque;

constexpr uint32_t RED = opaque(0xFF0000);
constexpr uint32_t GREEN = opaque(0x00FF00);
constexpr uint32_t BLUE = opaque(0x0000FF);
constexpr uint32_t WHITE = opaque(0xFFFFFF);

class ResourceDrawTestBase : public test::Draw2DTest, public game::SpriteProvider {
public:
    virtual ~ResourceDrawTestBase() = default;

    void SetUp() override {
        Draw2DTest::SetUp();
        io::detail::setBundlePath(std::getenv("RESOURCE_FIXTURE_DIR"));
        m_sheet = new game::SpriteSheet(m_context.ptr(), "sheets/blocks.dat");
    }

    game::Sprite* getSprite(const std::string& name) override { return m_sheet->getSprite(name); }

    lang::Ptr<game::SpriteSheet> m_sheet;
};
using GL_SUITE(ResourceDrawTest) = ResourceDrawTestBase;
#define RESOURCE_DRAW_TEST GL_SUITE(ResourceDrawTest)

TEST_F(RESOURCE_DRAW_TEST, ASpriteCoversItsRectangleAroundItsPivot) {
    // red: 16 x 16 with its pivot at the centre.
    m_sheet->getSprite("red")->draw(m_context.ptr(), 100.f, 100.f,
                                    Anchor(Anchor::VPIVOT, Anchor::HPIVOT));
    // green: 16 x 8 from its top-left corner, stretched to 32 x 8; filtering blends its
    // edges with the neighbouring texels, so only its inside is checked.
    m_sheet->getSprite("green")->draw(m_context.ptr(), 300.f, 200.f, 32.f, 8.f, Anchor());
    m_context->flush();
    struct Case {
        int x, y;
        uint32_t pixel;
    };
    const Case cases[] = {
        {92, 92, RED},          {107, 107, RED},       {91, 100, BACKGROUND},
        {108, 100, BACKGROUND}, {100, 91, BACKGROUND}, {100, 108, BACKGROUND},
        {302, 201, GREEN},      {329, 206, GREEN},     {333, 204, BACKGROUND},
        {310, 209, BACKGROUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenPixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
}

TEST_F(RESOURCE_DRAW_TEST, ACompositeDrawsItsPartsAtTheirOffsets) {
    io::BundleInputStream file("compos/house.dat");
    io::ByteArrayInputStream in(file);
    lang::Ptr<game::CompoSpriteSet> set = new game::CompoSpriteSet(in, this);
    // house: red (pivot 8, 8) at (0, 0) and blue (8 x 8, pivot 4, 8) at (20, 4). Its
    // box runs from (-8, -8) to (24, 8); TOP LEFT puts that corner on the point.
    set->getCompoSprite("house")->draw(m_context.ptr(), 200.f, 100.f, Anchor());
    m_context->flush();
    struct Case {
        int x, y;
        uint32_t pixel;
    };
    const Case cases[] = {
        {200, 100, RED},        {215, 115, RED},        {216, 100, BACKGROUND},
        {224, 104, BLUE},       {231, 111, BLUE},       {232, 108, BACKGROUND},
        {224, 103, BACKGROUND}, {228, 112, BACKGROUND}, {199, 108, BACKGROUND},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenPixel(c.x, c.y), c.pixel) << c.x << "," << c.y;
    const game::CompoSprite* tower = set->getCompoSprite("tower");
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->getHeight(), 16);
}

TEST_F(RESOURCE_DRAW_TEST, ALineOfTextDrawsItsGlyphs) {
    lang::Ptr<game::BitmapFont> font = new game::BitmapFont(m_context.ptr(), "fonts/dejavu.dat");
    const game::Sprite* block = font->getGlyph(0x2588);
    ASSERT_NE(block, nullptr);
    const int w = block->getWidth();
    const int top = 40 + font->getMaxAscending() - block->getPivotY();
    const int middle = top + block->getHeight() / 2;
    font->drawString(m_context.ptr(), "\xE2\x96\x88 \xE2\x96\x88", 20.f, 40.f, Anchor());
    m_context->flush();
    const int space = font->getGlyph(' ')->getWidth();
    const int second = 20 + w + 2 + space + 2;
    EXPECT_EQ(screenPixel(20 + w / 2, middle), WHITE);
    EXPECT_EQ(screenPixel(second + w / 2, middle), WHITE);
    EXPECT_EQ(screenPixel(20 + w + 2 + space / 2, middle), BACKGROUND);
    EXPECT_EQ(screenPixel(18, middle), BACKGROUND);
    EXPECT_EQ(screenPixel(second + w + 2, middle), BACKGROUND);
    EXPECT_EQ(screenPixel(20 + w / 2, top + block->getHeight() + 2), BACKGROUND);
}

#if GR_GL_API == 1
TEST_F(RESOURCE_DRAW_TEST, TextureCoordinatesDivideByTheTexturesSize) {
    // Without non-power-of-two textures the 100 x 60 image sits in a 128 x 64 texture.
    test::ExtensionOverride noNpot("");
    lang::Ptr<game::SpriteSheet> wide = new game::SpriteSheet(m_context.ptr(), "sheets/wide.dat");
    const game::Sprite* right = wide->getSprite("right");
    ASSERT_NE(right, nullptr);
    EXPECT_FLOAT_EQ(right->getUV()[0].x, 0.390625f);
    EXPECT_FLOAT_EQ(right->getUV()[3].x, 0.78125f);
    EXPECT_FLOAT_EQ(right->getUV()[3].y, 60.f / 64.f);
    right->draw(m_context.ptr(), 10.f, 10.f, Anchor());
    m_context->flush();
    EXPECT_EQ(screenPixel(10, 10), opaque(0xFFFF00));
    EXPECT_EQ(screenPixel(59, 69), opaque(0xFFFF00));
    EXPECT_EQ(screenPixel(60, 40), BACKGROUND);
}
#endif

} // namespace
} // namespace gr::GR_GL_NAMESPACE
