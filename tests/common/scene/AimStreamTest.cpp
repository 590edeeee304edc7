/*
 * Checks how an aiming stream turns trajectory points into a curve and moves sprites along it. The
 * helpers build a straight path of unit segments and read back t, the distance travelled in
 * segments, so the expected positions can be worked out by hand: sprites move 4 segments a second
 * and spawn 0.6 seconds apart, which puts them 2.4 segments apart. A path is set first, then
 * filled by populateStream or by turning spawning on, and then stepped with update. No stream is
 * shared between tests.
 */
#include "scene/AimStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The points lie one unit apart on the x axis, so count points give count - 1 segments: 11 points
// make a path that ends at t = 10.
std::vector<math::float2> straightPath(int count) {
    std::vector<math::float2> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(static_cast<float>(i), 0.f);
    return points;
}

std::vector<float> positions(const AimStream& stream) {
    std::vector<float> t;
    for (const AimStream::StreamParticle& p : stream.particles())
        t.push_back(p.t);
    return t;
}

// A wrong size ends only this helper and not the calling test, but it keeps the loop from reading
// past the shorter vector.
void expectPositions(const AimStream& stream, const std::vector<float>& expected) {
    const std::vector<float> t = positions(stream);
    ASSERT_EQ(t.size(), expected.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(t[i], expected[i], 1e-5f) << i;
}

TEST(AimStreamTest, TheCurvePassesThroughItsInnerPoints) {
    const math::float2 p0(0.f, 0.f), p1(1.f, 2.f), p2(3.f, 3.f), p3(4.f, 0.f);
    const math::float2 start = AimStream::catmullRom(p0, p1, p2, p3, 0.f);
    const math::float2 end = AimStream::catmullRom(p0, p1, p2, p3, 1.f);
    const math::float2 middle = AimStream::catmullRom(p0, p1, p2, p3, 0.5f);
    // Small whole coordinates are exact in float, so the ends need no tolerance.
    EXPECT_EQ(start.x, 1.f);
    EXPECT_EQ(start.y, 2.f);
    EXPECT_EQ(end.x, 3.f);
    EXPECT_EQ(end.y, 3.f);
    // 0.5 * (2 P1 + (P2 - P0) / 2 + (2 P0 - 5 P1 + 4 P2 - P3) / 4 + (-P0 + 3 P1 - 3 P2 + P3) / 8)
    EXPECT_FLOAT_EQ(middle.x, 0.5f * (2.f + 1.5f + 3.f / 4.f - 2.f / 8.f));
    // The sum is 4 + 1.5 + 0.5 - 0.375 = 5.625, so y is 2.8125.
    EXPECT_FLOAT_EQ(middle.y, 0.5f * (4.f + 1.5f + 2.f / 4.f - 3.f / 8.f));
}

TEST(AimStreamTest, APathRepeatsItsEndsAsControlPoints) {
    AimStream stream(nullptr);
    stream.setStream({{1.f, 1.f}, {2.f, 4.f}, {3.f, 9.f}, {4.f, 16.f}},
                     AimStream::STREAMTYPE_SPRITES);
    const std::vector<float> expected = {1.f, 1.f, 2.f, 3.f, 4.f, 4.f};
    ASSERT_EQ(stream.controlPoints().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(stream.controlPoints()[i].x, expected[i]) << i;
    EXPECT_TRUE(stream.isStreamReady());
    // Three segments; with speed 4 and interval 0.6 one sprite fits.
    stream.populateStream();
    // Only whole spacings count: 3 / 2.4 gives one sprite, although a second at 2.4 would still be
    // short of the end.
    EXPECT_EQ(positions(stream), std::vector<float>{0.f});
    EXPECT_FLOAT_EQ(stream.particles()[0].scale, 1.2f);
}

TEST(AimStreamTest, ThreePointsAreLoggedAndKeepThePreviousPath) {
    AimStream stream(nullptr);
    stream.setStream(straightPath(5), AimStream::STREAMTYPE_SPRITES);
    testing::internal::CaptureStdout();
    stream.setStream(straightPath(3), AimStream::STREAMTYPE_SPRITES);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Aiming stream requires at least 4 points on the trajectory. \n");
    EXPECT_EQ(stream.controlPoints().size(), 7u);
}

TEST(AimStreamTest, SpritesFlowShrinkAndLeaveAtTheEnd) {
    AimStream stream(nullptr);
    stream.setStream(straightPath(5), AimStream::STREAMTYPE_SPRITES); // 4 segments
    stream.setSpawningEnabled(true);
    EXPECT_EQ(positions(stream), std::vector<float>{0.f});
    // Half a second at speed 4 covers 2 of the 4 segments, and the scale becomes 1 - 2 / 4 + 0.2 =
    // 0.7.
    stream.update(0.5f);
    EXPECT_EQ(positions(stream), std::vector<float>{2.f});
    EXPECT_FLOAT_EQ(stream.particles()[0].scale, 0.7f);
    // At exactly the end the sprite goes in that same update, and the timer, run out,
    // brings a new one at the start.
    stream.update(0.5f);
    EXPECT_EQ(positions(stream), std::vector<float>{0.f});
    // A frame longer than the interval spawns several sprites, all at the start.
    stream.update(1.9f);
    // 1.9 seconds hold three intervals of 0.6. The sprite that was at 0 would have moved 7.6
    // segments, past the end at 4, so these three are all new.
    EXPECT_EQ(positions(stream), (std::vector<float>{0.f, 0.f, 0.f}));
}

TEST(AimStreamTest, SpawningFillsThePathOnlyWhenItIsTurnedOn) {
    AimStream stream(nullptr);
    stream.setStream(straightPath(11), AimStream::STREAMTYPE_SPRITES); // 10 segments
    stream.setSpawningEnabled(true);
    expectPositions(stream, {0.f, 2.4f, 4.8f, 7.2f});
    stream.update(0.25f);
    // Spawning is already on, so this call must not fill the path again; the four sprites have
    // just moved on by 0.25 * 4 = 1.
    stream.setSpawningEnabled(true);
    expectPositions(stream, {1.f, 3.4f, 5.8f, 8.2f});
}

TEST(AimStreamTest, AShorterPathDropsTheSpritesBeyondItsEnd) {
    AimStream stream(nullptr);
    stream.setStream(straightPath(11), AimStream::STREAMTYPE_SPRITES);
    stream.populateStream();
    stream.setStream(straightPath(6), AimStream::STREAMTYPE_SPRITES); // 5 segments
    // The sprite at 7.2 lies beyond the new end at 5 and goes. The others keep their place, but
    // their scale follows the new length: at 2.4 it falls from 0.96 to 0.72.
    expectPositions(stream, {0.f, 2.4f, 4.8f});
    EXPECT_FLOAT_EQ(stream.particles()[1].scale,
                    static_cast<float>(1.0 - static_cast<double>(2.4f) / 5.0 + 0.2));
}

TEST(AimStreamTest, ClearingHalfThePathKeepsTheRestFlowing) {
    AimStream stream(nullptr);
    stream.setStream(straightPath(11), AimStream::STREAMTYPE_SPRITES);
    stream.setSpawningEnabled(true);
    // Half of 10 segments is 5, so the sprites at 0, 2.4 and 4.8 go and the one at 7.2 stays.
    stream.clearParticlesFromStream(0.5f);
    stream.setSpawningEnabled(false);
    expectPositions(stream, {7.2f});
    stream.update(0.25f);
    expectPositions(stream, {8.2f});
    stream.disableStream();
    EXPECT_TRUE(stream.particles().empty());
    EXPECT_FALSE(stream.isStreamReady());
}

TEST(AimStreamTest, ARibbonAlternatesItsTwoSidesAndIsNotUpdated) {
    AimStream stream(nullptr);
    stream.setStream(straightPath(4), AimStream::STREAMTYPE_RIBBON);
    EXPECT_EQ(stream.streamType(), AimStream::STREAMTYPE_RIBBON);
    // Three segments of 13 steps of 0.08 each (0 to 0.96), two points a step.
    ASSERT_EQ(stream.controlPoints().size(), 3u * 13u * 2u);
    EXPECT_FLOAT_EQ(stream.controlPoints()[0].y, 10.f);
    EXPECT_FLOAT_EQ(stream.controlPoints()[1].y, -10.f);
    EXPECT_FLOAT_EQ(stream.controlPoints()[0].x, 0.f);
    stream.setSpawningEnabled(true);
    const std::vector<float> before = positions(stream);
    ASSERT_FALSE(before.empty());
    // Ten seconds would carry sprites 40 segments, far past the end, so unchanged positions show
    // that the update leaves a ribbon alone.
    stream.update(10.f);
    EXPECT_EQ(positions(stream), before);
}

TEST(AimStreamTest, AnIntervalOfZeroSpawnsOneSpriteAnUpdate) {
    AimStream stream(nullptr);
    stream.setSpawnInterval(0.f);
    stream.setStream(straightPath(5), AimStream::STREAMTYPE_SPRITES);
    stream.setSpawningEnabled(true);
    // With no interval there is no spacing to fill the path by, so turning spawning on adds
    // nothing and the first sprite comes from the update.
    EXPECT_TRUE(stream.particles().empty());
    stream.update(0.1f);
    EXPECT_EQ(stream.particles().size(), 1u);
}

} // namespace
