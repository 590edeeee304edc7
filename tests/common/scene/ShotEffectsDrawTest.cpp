// A shot's trail, the aiming stream and particles drawn in a frame on a headless
// OpenGL ES screen, from a sprite sheet loaded through the resources, and read back.
#include "game/Resources.h"
#include "lang/Numeric.h"
#include "scene/AimStream.h"
#include "scene/Particles.h"
#include "tests/common/SceneFixtures.h"
#include "tests/game/ResourceTestSupport.h"
#include "world/RenderObjectData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {
namespace {

constexpr uint32_t CYAN = 0x00FFFF;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t ORANGE = 0xFF8000;

/// A 24-bit bottom-up BMP of w x h pixels of 0xRRGGBB.
std::vector<uint8_t> bmp(int w, int h, uint32_t (*colour)(int x, int y)) {
    const int row = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + static_cast<size_t>(row * h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<uint32_t>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, h - 1 - y);
            const size_t at = 54 + static_cast<size_t>(y * row + x * 3);
            b[at] = static_cast<uint8_t>(c);
            b[at + 1] = static_cast<uint8_t>(c >> 8);
            b[at + 2] = static_cast<uint8_t>(c >> 16);
        }
    return b;
}

/// A sheet of four cells of 32 x 32, each of one colour: "dot" (trail, cyan, 8 x 8),
/// "puff" (blue, 8 x 8), "aim" (green, 20 x 20, pivot at its centre as the stream
/// places it) and "spark" (orange, 8 x 8). Each sprite sits inside its own colour.
class ShotEffectsTest : public SceneTest {
protected:
    std::unique_ptr<restest::Bundle> m_bundle;

    void SetUp() override {
        SceneTest::SetUp();
        // The sheet is read from a bundle of its own; the shaders stay in the first one.
        const std::string shaders = io::detail::bundlePath();
        m_bundle = std::make_unique<restest::Bundle>();
        m_bundle->write("fx.bmp", bmp(128, 32, [](int x, int) -> uint32_t {
                            const uint32_t cells[] = {CYAN, BLUE, GREEN, ORANGE};
                            return cells[x / 32];
                        }));
        restest::Bytes body;
        body.s16(1).str("fx.bmp").s16(4);
        body.append(restest::spriteRecord("dot", 4, 4, 8, 8, 4, 4));
        body.append(restest::spriteRecord("puff", 36, 4, 8, 8, 4, 4));
        body.append(restest::spriteRecord("aim", 70, 6, 20, 20, 10, 10));
        body.append(restest::spriteRecord("spark", 100, 4, 8, 8, 4, 4));
        m_bundle->write("fx.dat", restest::Bytes::file(restest::Bytes().chunk("SPRT", body)));
        m_resources->createSpriteSheet("fx.dat", false);
        io::detail::setBundlePath(shaders);
        ASSERT_NE(m_resources->getSprite("aim"), nullptr);

        // A projectile far from the effects, so that the trails are drawn with it.
        run("createBox('shot', 'red', 22, 14, 1, 1, 0, 0.5, 0, true, false, 1)\n"
            "setBGColor(0, 0, 0)\n"
            "particleTable = { particles = {\n"
            "  spark = { sprites = {'spark'}, lifeTime = 100, minScaleBegin = 1,\n"
            "            maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1 },\n"
            "} }\n");
        record("shot").isProjectile = true;
    }
    void TearDown() override {
        m_bundle.reset();
        SceneTest::TearDown();
    }

    /// The aiming stream along y = 240, a point every 40 pixels from x = 40 to 280,
    /// with one sprite on each point but the last.
    void aimAlongALine() {
        std::vector<math::float2> points;
        for (int x = 40; x <= 280; x += 40)
            points.emplace_back(static_cast<float>(x), 240.f);
        m_host->aimStream().setSpeed(1.f);
        m_host->aimStream().setSpawnInterval(1.f);
        m_host->aimStream().setStream(points, AimStream::STREAMTYPE_SPRITES);
        run("setAimingAidSprite('aim') enableAimingAid(true) populateAimingAid()");
    }
};
using GL_SUITE(ShotEffectsTest) = ShotEffectsTest;

TEST_F(GL_SUITE(ShotEffectsTest), TheTrailTheAimingStreamAndParticlesAreDrawnAtTheirPlaces) {
    run("addToTrajectory(0, 100, 60) setNormalTrailSprite('dot')\n"
        "addToTrajectory(0, 150, 60) addToTrajectory(0, 200, 60)\n"
        "setSpecialTrailSprite('puff') addPuffToTrajectory(0, 250, 60)\n"
        "startNewTrajectory() setNormalTrailSprite('dot') addToTrajectory(0, 100, 120)\n");
    aimAlongALine();
    run("particles.addParticles('spark', 6, 380, 160, 60, 60, 0)");
    ASSERT_EQ(m_host->aimStream().particles().size(), 6u);
    ASSERT_EQ(m_host->particles().particles().size(), 6u);

    drawFrame("drawGameNative(-1)");
    struct Case {
        int x, y;
        uint32_t colour;
    };
    const Case cases[] = {
        // Both trails, each point under its 8 x 8 sprite, and the puff.
        {100, 60, CYAN},
        {96, 56, CYAN},
        {103, 63, CYAN},
        {150, 60, CYAN},
        {200, 60, CYAN},
        {100, 120, CYAN},
        {250, 60, BLUE},
        {95, 60, 0},
        {104, 60, 0},
        {125, 60, 0},
        {225, 60, 0},
        {150, 120, 0},
        // The stream: a sprite on each of the first six points, shrinking along it.
        {40, 240, GREEN},
        {30, 240, GREEN},
        {80, 240, GREEN},
        {120, 240, GREEN},
        {160, 240, GREEN},
        {200, 240, GREEN},
        {240, 240, GREEN},
        {60, 240, 0},
        {26, 240, 0},
        {234, 240, 0},
        {280, 240, 0},
        {40, 220, 0},
        // The projectile itself.
        {440, 280, RED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;

    // The sparks lie where the emitter put them in its 60 x 60 area.
    for (const Particles::ParticleData& p : m_host->particles().particles()) {
        EXPECT_GE(p.x, 350.f);
        EXPECT_LE(p.x, 410.f);
        const int x = lang::toInt32(static_cast<double>(p.x));
        const int y = lang::toInt32(static_cast<double>(p.y));
        EXPECT_EQ(at(x, y), ORANGE) << p.x << "," << p.y;
    }
    EXPECT_EQ(at(380, 100), 0u);
    EXPECT_EQ(at(300, 160), 0u);
}

TEST_F(GL_SUITE(ShotEffectsTest), NothingIsDrawnOnceTheEffectsAreCleared) {
    run("addToTrajectory(0, 100, 60) setNormalTrailSprite('dot')\n");
    aimAlongALine();
    run("particles.addParticles('spark', 1, 380, 160, 0, 0, 0)");
    drawFrame("drawGameNative(-1)");
    ASSERT_EQ(at(100, 60), CYAN);
    ASSERT_EQ(at(40, 240), GREEN);
    ASSERT_EQ(at(380, 160), ORANGE);

    m_host->clearTrajectories();
    run("clearAimingAid(1) clearParticlesNative()");
    drawFrame("drawGameNative(-1)");
    EXPECT_EQ(at(100, 60), 0u);
    EXPECT_EQ(at(40, 240), 0u);
    EXPECT_EQ(at(380, 160), 0u);
    EXPECT_EQ(at(440, 280), RED);
}

} // namespace
} // namespace scenetest
