/*
 * Drives the aiming preview and the trails of flown shots through script calls, then checks the
 * points, stream and drawing they leave in the host. A preview test loads settings, puts a body
 * named ShotSimulation into the world and calls updateShotTrajectoryTable, which steps that body
 * and appends sampled positions to the host's list. Both the moved body and the list outlive the
 * call, so a test that compares previews has to reset them itself. The trail tests share the
 * fixture under a second suite name and work on two slots that take turns.
 */
#include "host/GameLua.h"
#include "scene/AimStream.h"
#include "tests/common/WorldFixtures.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TrajectoryNativesTest : public worldtest::HostFixture {
protected:
    TrajectoryNativesTest() {
        // Gravity points towards positive y, so falling makes y grow in the expectations below.
        // Physics must also be switched on, because updateShotTrajectoryTable adds no points while
        // it is off.
        m_host->resetPhysicsWorld(b2Vec2(0.f, 10.f), true);
        run("setPhysicsEnabled(true)");
    }

    /// The preview's settings, as a level gives them.
    void settings(int iterations, float multiplier, int sampler) {
        run("worldAttributes = { simulationIterations = " + std::to_string(iterations) +
            ", simulationTimeStepMultiplier = " + std::to_string(multiplier) +
            ", simulationStorePointsSampler = " + std::to_string(sampler) +
            ", simulationAimSpawnTime = 0.6, simulationAimSpeed = 4 }");
        // Must follow the script, since the host takes its settings from the worldAttributes table
        // that was just assigned.
        m_host->loadSimulationSettings();
    }

    /// The simulation object at (x, y) flying with (vx, vy).
    b2Body& shot(float x, float y, float vx, float vy) {
        // The preview finds its body by this name, so another name would leave the point list
        // empty.
        b2Body& b = *addCircle("ShotSimulation", x, y, 0.25f).body;
        b.SetLinearVelocity(b2Vec2(vx, vy));
        return b;
    }

    // This is a reference to the host's own list, which later previews extend and clearing
    // empties. Copy it to keep one preview's points for comparison.
    const std::vector<math::float2>& points() { return m_host->simulationTrajectory(); }
};

// A step lasts 1/35 s at multiplier 1. Velocity is updated before position, so the first step
// already falls by 10 * h * h, about 0.008, instead of leaving y at 2.
TEST_F(TrajectoryNativesTest, OneStepMovesTheShotByItsVelocityAndGravity) {
    settings(1, 1.f, 1);
    shot(1.f, 2.f, 10.f, 0.f);
    run("updateShotTrajectoryTable()");
    ASSERT_EQ(points().size(), 1u);
    const float h = 1.f / 35.f;
    EXPECT_NEAR(points()[0].x, 1.f + 10.f * h, 1e-6f);
    EXPECT_NEAR(points()[0].y, 2.f + 10.f * h * h, 1e-6f);
    // The body stays where the step left it, with the velocity it had then.
    EXPECT_NEAR(body("ShotSimulation").GetLinearVelocity().y, 10.f * h, 1e-6f);
}

// Index 0 is the position after the first step, not the start. Of seven steps, a sampler of 3
// keeps indices 0, 3 and 6, a sampler of 7 keeps just index 0, and 0 behaves like 1.
TEST_F(TrajectoryNativesTest, TheSamplerKeepsEveryNthPositionAfterTheFirstStep) {
    settings(7, 1.f, 1);
    b2Body& b = shot(0.f, 0.f, 3.f, -5.f);
    run("updateShotTrajectoryTable()");
    // Has to be a copy, because the loop clears and refills the list behind points().
    const std::vector<math::float2> everyStep = points();
    ASSERT_EQ(everyStep.size(), 7u);

    const struct {
        int sampler;
        std::vector<int> steps;
    } kCases[] = {{1, {0, 1, 2, 3, 4, 5, 6}}, {3, {0, 3, 6}}, {7, {0}}, {0, {0, 1, 2, 3, 4, 5, 6}}};
    for (const auto& c : kCases) {
        settings(7, 1.f, c.sampler);
        // The preview before left the body at the end of its flight. Putting back position and
        // velocity repeats the same arithmetic, which is why the comparison can be exact.
        b.SetTransform(b2Vec2(0.f, 0.f), 0.f);
        b.SetLinearVelocity(b2Vec2(3.f, -5.f));
        run("ClearSimulationTrajectory() updateShotTrajectoryTable()");
        ASSERT_EQ(points().size(), c.steps.size()) << c.sampler;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(points()[i].x, everyStep[c.steps[i]].x) << c.sampler;
            EXPECT_EQ(points()[i].y, everyStep[c.steps[i]].y) << c.sampler;
        }
    }
}

// At 1000 units per second a step of 1/35 s would cover about 28.6 units. Box2D limits the
// movement of one step to 2 units by scaling the velocity down, which leaves 2 * 35 = 70 as the
// speed.
TEST_F(TrajectoryNativesTest, AVeryFastShotMovesAtMostTwoUnitsAStep) {
    settings(1, 1.f, 1);
    shot(0.f, 0.f, 1000.f, 0.f);
    run("updateShotTrajectoryTable()");
    ASSERT_EQ(points().size(), 1u);
    EXPECT_NEAR(points()[0].x, 2.f, 1e-4f);
    EXPECT_NEAR(body("ShotSimulation").GetLinearVelocity().Length(), 70.f, 1e-2f);
}

TEST_F(TrajectoryNativesTest, AZeroStepSamplesTheStartAndNoIterationsSampleNothing) {
    // A multiplier of 0 makes steps of no length: three iterations still give three samples, all
    // at the start and untouched by gravity.
    settings(3, 0.f, 1);
    shot(4.f, 5.f, 10.f, 0.f);
    run("updateShotTrajectoryTable()");
    ASSERT_EQ(points().size(), 3u);
    for (const math::float2& p : points()) {
        EXPECT_EQ(p.x, 4.f);
        EXPECT_EQ(p.y, 5.f);
    }
    // The three points from before are still in the list, so an unchanged size shows that zero
    // iterations append nothing.
    settings(0, 1.f, 1);
    run("updateShotTrajectoryTable()");
    EXPECT_EQ(points().size(), 3u);
}

TEST_F(TrajectoryNativesTest, PreviewsAppendUntilTheScriptClearsThePoints) {
    settings(2, 1.f, 1);
    shot(0.f, 0.f, 1.f, 0.f);
    run("updateShotTrajectoryTable() updateShotTrajectoryTable()");
    ASSERT_EQ(points().size(), 4u);
    // The second preview continues from where the first left the body, so its first point lies
    // beyond the last one of the first preview.
    EXPECT_GT(points()[2].x, points()[1].x);
    run("ClearSimulationTrajectory()");
    EXPECT_TRUE(points().empty());
}

TEST_F(TrajectoryNativesTest, WithoutTheShotOrWithPhysicsOffNothingHappens) {
    settings(3, 1.f, 1);
    run("updateShotTrajectoryTable()");
    EXPECT_TRUE(points().empty());
    // Looking for the missing shot must not create an empty entry under its name.
    EXPECT_EQ(m_host->renderObjects().count("ShotSimulation"), 0u);
    shot(0.f, 0.f, 1.f, 0.f);
    run("setPhysicsEnabled(false) updateShotTrajectoryTable()");
    EXPECT_TRUE(points().empty());
}

// A body without fixtures has no shape to test for overlap. The preview has to pass over such a
// body as a sensor, and still step it when it is the shot itself.
TEST_F(TrajectoryNativesTest, AShotOrSensorWithoutAFixtureIsSkipped) {
    settings(4, 1.f, 1);
    addBox("field", 0.f, 0.f, false);
    // A line shape needs two vertices for a segment. With one vertex the body exists but gets no
    // fixture, which the assertion below confirms before the preview runs.
    run("setObjectParameter('field', 32, 1)\n"
        "clearVertices() addVertex(0, 0)\n"
        "createLineShape('bare', '', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 0)\n"
        "setObjectParameter('bare', 32, 1)\n");
    ASSERT_EQ(body("bare").GetFixtureList(), nullptr);
    shot(0.f, 0.f, 1.f, 0.f);
    run("updateShotTrajectoryTable()");
    EXPECT_EQ(points().size(), 4u);

    // Frees the name, so that the line shape created next can become the shot.
    m_host->releaseObject("ShotSimulation");
    run("ClearSimulationTrajectory()\n"
        "clearVertices() addVertex(0, 0)\n"
        "createLineShape('ShotSimulation', '', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 0)\n"
        "updateShotTrajectoryTable()");
    ASSERT_EQ(body("ShotSimulation").GetFixtureList(), nullptr);
    ASSERT_EQ(points().size(), 4u);
    // After n steps the fall is 10 * h * h * (1 + ... + n), as each step adds another 10 * h to
    // the speed. Four steps give 100 / 1225, about 0.082, so the shot moves without a fixture too.
    EXPECT_NEAR(points()[3].y, 10.f * (1.f + 2.f + 3.f + 4.f) / (35.f * 35.f), 1e-5f);
}

// The iterations are truncated, so 10.7 counts as 10, and the multiplier of 3 has no influence: 10
// / 35 s. A numeric objects.currentTimeStep replaces the base step, giving 10 * 0.02 = 0.2 s,
// while a text value falls back to 1/35.
TEST_F(TrajectoryNativesTest, TheAimingTimeIsTheBaseStepTimesTheIterations) {
    run("worldAttributes = { simulationIterations = 10.7, simulationTimeStepMultiplier = 3 }");
    run("t = getAimingTime()");
    EXPECT_NEAR(m_host->getNumber("t"), 10.f / 35.f, 1e-6f);
    run("objects.currentTimeStep = 0.02 t = getAimingTime()");
    EXPECT_NEAR(m_host->getNumber("t"), 0.2f, 1e-6f);
    run("objects.currentTimeStep = 'fast' t = getAimingTime()");
    EXPECT_NEAR(m_host->getNumber("t"), 10.f / 35.f, 1e-6f);
}

// The first preview leaves three points, one too few for the stream, which logs this and stays
// unready. The second brings the list to six, and the stream then holds eight control points that
// begin and end at the x of the first and last trajectory points.
TEST_F(TrajectoryNativesTest, ThePreviewHandsItsPointsToTheStream) {
    settings(3, 1.f, 1);
    shot(0.f, 0.f, 1.f, 0.f);
    testing::internal::CaptureStdout();
    run("updateShotTrajectoryTable()");
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Aiming stream requires at least 4 points on the trajectory. \n"),
              std::string::npos);
    EXPECT_FALSE(m_host->aimStream().isStreamReady());
    run("updateShotTrajectoryTable()");
    ASSERT_EQ(m_host->aimStream().controlPoints().size(), 8u);
    EXPECT_EQ(m_host->aimStream().controlPoints()[0].x, points()[0].x);
    EXPECT_EQ(m_host->aimStream().controlPoints()[7].x, points()[5].x);

    run("populateAimingAid()");
    EXPECT_EQ(m_host->aimStream().particles().size(), 2u);
    // Clearing removes the particles and leaves spawning off, although the aid was enabled just
    // before.
    run("enableAimingAid(true) clearAimingAid(1)");
    EXPECT_TRUE(m_host->aimStream().particles().empty());
    EXPECT_FALSE(m_host->aimStream().isSpawning());
}

// The empty result of failureOf means that the script ran through without an error.
TEST_F(TrajectoryNativesTest, SelectingAnUnknownShotFails) {
    EXPECT_EQ(failureOf("setSelectedShotDuringSimulation('nobody')"), "Body not found!");
    shot(0.f, 0.f, 0.f, 0.f);
    EXPECT_EQ(failureOf("setSelectedShotDuringSimulation('ShotSimulation')"), "");
}

} // namespace

namespace {

using TrailsTest = TrajectoryNativesTest;

// There are two slots, and starting a trail moves to the other one and clears its points and
// sprite there. A slot keeps one puff, so the second call replaces (5, 6) with (7, 8).
TEST_F(TrailsTest, EachNewTrailEmptiesTheSlotItMovesTo) {
    run("addToTrajectory(0, 1, 2) setNormalTrailSprite('dot')\n"
        "startNewTrajectory() addToTrajectory(0, 3, 4) addPuffToTrajectory(0, 5, 6)\n"
        "addPuffToTrajectory(0, 7, 8) setSpecialTrailSprite('puff')");
    ASSERT_EQ(m_host->currentTrajectoryIndex(), 1);
    // A reference to the host's slots, so the checks after later script calls see the new state
    // without fetching it again.
    const auto& trails = m_host->trajectories();
    ASSERT_EQ(trails.size(), 2u);
    EXPECT_EQ(trails[0].points.size(), 1u);
    EXPECT_EQ(trails[0].normalSprite, "dot");
    EXPECT_EQ(trails[1].normalSprite, "");
    EXPECT_EQ(trails[1].specialSprite, "puff");
    EXPECT_TRUE(trails[1].puff);
    EXPECT_EQ(trails[1].puffX, 7.f);
    EXPECT_EQ(trails[1].puffY, 8.f);

    // The third shot's trail replaces the first one's.
    run("startNewTrajectory()");
    EXPECT_EQ(m_host->currentTrajectoryIndex(), 0);
    EXPECT_TRUE(trails[0].points.empty());
    EXPECT_EQ(trails[0].normalSprite, "");
    EXPECT_EQ(trails[1].points.size(), 1u);

    m_host->clearTrajectories();
    // Three starts from slot 0 go to 1, 0 and 1, so both slots are visited and must come out
    // empty.
    run("startNewTrajectory() startNewTrajectory() startNewTrajectory()");
    EXPECT_EQ(m_host->currentTrajectoryIndex(), 1);
    for (const GameLua::TrajectoryData& trail : trails) {
        EXPECT_TRUE(trail.points.empty());
        EXPECT_FALSE(trail.puff);
    }
}

TEST_F(TrailsTest, TrailsWithoutKnownSpritesDrawNothing) {
    // The first trail and its puff have no sprite name at all, and the second trail has a name
    // that cannot be resolved. Both must be skipped when drawing.
    run("addToTrajectory(0, 1, 2) addPuffToTrajectory(0, 5, 6)\n"
        "startNewTrajectory() setNormalTrailSprite('unknown') addToTrajectory(0, 3, 4)");
    m_context->calls.clear();
    m_host->drawTrajectories();
    EXPECT_TRUE(m_context->calls.empty());
}

TEST_F(TrailsTest, TheAimingSpriteNeedsAName) {
    EXPECT_EQ(failureOf("setAimingAidSprite('')"), "spriteName.empty() == false");
    settings(6, 1.f, 1);
    shot(0.f, 0.f, 1.f, 0.f);
    run("updateShotTrajectoryTable() populateAimingAid()");
    // Particles have to exist here, so that the message below is about the missing sprite and not
    // about an empty stream.
    ASSERT_FALSE(m_host->aimStream().particles().empty());
    testing::internal::CaptureStdout();
    m_host->drawSimulationTrajectory();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "NO AIMSTREAMSPRITE SET!\n");

    run("setAimingAidSprite('aim')");
    // The refused empty name leaves 'aim' in place, as the next draw no longer logs a missing
    // sprite.
    EXPECT_EQ(failureOf("setAimingAidSprite('')"), "spriteName.empty() == false");
    testing::internal::CaptureStdout();
    m_context->calls.clear();
    m_host->drawSimulationTrajectory();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The registry does not know the sprite, so nothing is drawn.
    EXPECT_TRUE(m_context->calls.empty());
}

// enableAimingAid records a wish that drawSimulationTrajectory carries out. On an unready stream
// the draw leaves spawning off; once six points make it ready, the next draw starts spawning and
// two particles exist without a call to populateAimingAid. Disabling likewise shows after another
// draw.
TEST_F(TrailsTest, DrawingSwitchesSpawningOnlyOnAReadyStream) {
    run("enableAimingAid(true)");
    m_host->drawSimulationTrajectory();
    EXPECT_FALSE(m_host->aimStream().isSpawning());
    settings(6, 1.f, 1);
    shot(0.f, 0.f, 1.f, 0.f);
    run("updateShotTrajectoryTable()");
    m_host->drawSimulationTrajectory();
    EXPECT_TRUE(m_host->aimStream().isSpawning());
    EXPECT_EQ(m_host->aimStream().particles().size(), 2u);
    run("enableAimingAid(false)");
    m_host->drawSimulationTrajectory();
    EXPECT_FALSE(m_host->aimStream().isSpawning());
}

} // namespace

namespace {

// The shot starts at y = 3, inside the circle of radius 5 around y = 0 and far outside the one
// around y = 100. A pull towards the near centre makes y smaller than in free fall.
TEST_F(TrajectoryNativesTest, APreviewSensorPullsTheShotOnlyWhileTheyOverlap) {
    settings(3, 1.f, 1);
    for (const char* name : {"near", "far"}) {
        GameLua::RenderObjectData& field =
            addCircle(name, 0.f, name == std::string("near") ? 0.f : 100.f, 5.f);
        field.objectType = 2;
        field.sensorRadius = 5.f;
        field.sensorMinForce = field.sensorMaxForce = 100.f;
    }
    b2Body& b = shot(0.f, 3.f, 0.f, 0.f);
    // Neither field has parameter 32 set yet, so this preview is plain free fall: 3 + 60 / 1225,
    // about 3.049, after three steps.
    run("updateShotTrajectoryTable()");
    const float freeFall = points().back().y;
    EXPECT_NEAR(freeFall, 3.f + 10.f * 6.f / (35.f * 35.f), 1e-5f);

    const struct {
        const char* sensor;
        // The far sensor has to come first. The parameter stays set between cases, so a near
        // sensor switched on earlier would still pull during the far case.
        bool pulled;
    } kCases[] = {{"far", false}, {"near", true}};
    for (const auto& c : kCases) {
        run(std::string("setObjectParameter('") + c.sensor + "', 32, 1)");
        b.SetTransform(b2Vec2(0.f, 3.f), 0.f);
        b.SetLinearVelocity(b2Vec2(0.f, 0.f));
        run("ClearSimulationTrajectory() updateShotTrajectoryTable()");
        if (c.pulled)
            EXPECT_LT(points().back().y, freeFall - 0.01f) << c.sensor;
        else
            EXPECT_EQ(points().back().y, freeFall) << c.sensor;
    }
}

} // namespace
