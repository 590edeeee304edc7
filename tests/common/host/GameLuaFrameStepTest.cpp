/*
 * Advances a host table by chosen frame times and checks what update() does with them: fixed
 * physics steps of a thirtieth of a second, script hooks, published values and object state. The
 * hooks append letters to a trace, A and R for each step, C once after the steps and U for the
 * script's update, so "ARCU" is a frame with one step. Time that does not fill a step stays in the
 * accumulator and sets how far the drawn pose is blended. The last test plays rolling sounds
 * through a silent audio output.
 */
#include "audio/AudioConfiguration.h"
#include "host/GameLua.h"
#include "lang/Math.h"
#include "lua/LuaException.h"
#include "scene/ThemeLayers.h"
#include "tests/common/WorldFixtures.h"
#include "tests/support/WavBytes.h"
#include "world/RenderObjectData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using worldtest::HostFixture;

// Length of one physics step in seconds. After a frame the accumulator has to be below this value.
constexpr float kStep = 1.f / 30.f;

// Builds the expected trace for a number of steps; zero times gives an empty string, which leaves
// just "CU".
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

class FrameStepTest : public HostFixture {
protected:
    // A new host has physics off, so without this call update() would run the script's update and
    // none of the step hooks.
    FrameStepTest() { m_host->setPhysicsEnabled(true); }
};

TEST_F(FrameStepTest, HooksRunAroundEveryFixedStepInFloatArithmetic) {
    // The accumulator is a float: 0.1 gives two steps, not three, and what is left
    // after the steps carries over.
    const struct {
        float dt;
        int steps;
        float left;
    } kCases[] = {
        {0.05f, 1, 0.016666666f}, {0.1f, 2, 0.033333328f}, {kStep, 1, 0.f},
        {0.02f, 0, 0.02f},        {0.f, 0, 0.f},
    };
    // In the second case two steps take 0.1 down to 0.033333328, which is just below kStep as a
    // float (about 0.033333335), so the third step does not run. A double accumulator or a slack
    // in the comparison would change this count.
    for (const auto& c : kCases) {
        // The old host is released first. Assigning the new one directly would construct it while
        // the old one was still alive on the same Lua state. The fresh host also starts with an
        // empty accumulator, so no case inherits time from the one before.
        m_host = nullptr;
        m_host = new GameLua(&m_app, &m_resources, m_lua.ptr(), m_context.ptr());
        run("trace = ''\n"
            "function applyForcesAtPhysicsStep() trace = trace .. 'A' end\n"
            "function removeBlocks() trace = trace .. 'R' end\n"
            "function clearLuaForceFunctions() trace = trace .. 'C' end\n"
            "function update(scaled, raw) trace = trace .. 'U' end\n");
        m_host->setPhysicsEnabled(true);
        m_host->update(c.dt);
        // With zero steps the expected trace is "CU": the force functions are cleared once a frame
        // while physics is on, whether or not a step ran.
        EXPECT_EQ(trace(), repeated("AR", c.steps) + "CU") << c.dt;
        EXPECT_EQ(m_host->physicsAccumulator(), c.left) << c.dt;
    }
}

TEST_F(FrameStepTest, LeftoverTimeAddsUpOverFrames) {
    // The first 0.02 is shorter than a step and gives "CU". The second makes 0.04, enough for one
    // step, and gives "ARCU" with about 0.0067 left over.
    m_host->update(0.02f);
    m_host->update(0.02f);
    EXPECT_EQ(trace(), "CUARCU");
}

TEST_F(FrameStepTest, ScaledTimeDrivesThePhysicsAndReachesTheScriptWithTheRawTime) {
    // 0.05 times 2 is 0.1 of scaled time, which is two steps as in the table above. Unscaled, the
    // frame would have given one.
    m_host->setDeltaTimeMultiplier(2.f);
    m_host->update(0.05f);
    EXPECT_EQ(trace(), "ARARCU");
    EXPECT_EQ(m_host->getNumber("scaledDt"), 0.1f);
    EXPECT_EQ(m_host->getNumber("rawDt"), 0.05f);
}

TEST_F(FrameStepTest, AHugeTimeMultiplierRunsAtMostTheStepCap) {
    // A multiplier of 1000 turns 0.1 into 100 seconds, about 3000 steps without the cap. The time
    // beyond the cap is dropped, since the accumulator must end below one step; otherwise the
    // following frames would run at the cap too.
    for (float multiplier : {1000.f, std::numeric_limits<float>::max()}) {
        clearTrace();
        m_host->setDeltaTimeMultiplier(multiplier);
        m_host->update(0.1f);
        EXPECT_EQ(trace(), repeated("AR", GameLua::kMaxPhysicsStepsPerFrame) + "CU") << multiplier;
        EXPECT_LT(m_host->physicsAccumulator(), kStep) << multiplier;
        EXPECT_GE(m_host->physicsAccumulator(), 0.f) << multiplier;
    }
}

// A multiplier that is NaN, infinite or negative makes a frame of no time: the scripts see 0,
// the accumulator stays in range, and the physics steps again once it is sound.
TEST_F(FrameStepTest, ANaNOrNegativeTimeMultiplierPausesThePhysicsOnly) {
    for (float multiplier :
         {std::numeric_limits<float>::quiet_NaN(), -1.f, std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        // An ordinary frame first leaves some time in the accumulator, so that the comparison with
        // left shows the paused frame neither adding to it nor clearing it.
        m_host->update(0.02f);
        const float left = m_host->physicsAccumulator();
        clearTrace();
        m_host->setDeltaTimeMultiplier(multiplier);
        m_host->update(0.1f);
        EXPECT_EQ(trace(), "CU") << multiplier;
        EXPECT_EQ(m_host->getNumber("scaledDt"), 0.f) << multiplier;
        EXPECT_EQ(m_host->physicsAccumulator(), left) << multiplier;
        clearTrace();
        // Back at 1, a frame of kStep adds one step's worth to whatever was left, so one step is
        // due in every pass. It also restores the multiplier for the ordinary frame that opens the
        // next pass.
        m_host->setDeltaTimeMultiplier(1.f);
        m_host->update(kStep);
        EXPECT_EQ(trace(), "ARCU") << multiplier;
        EXPECT_GE(m_host->physicsAccumulator(), 0.f) << multiplier;
        EXPECT_LT(m_host->physicsAccumulator(), kStep) << multiplier;
    }
}

TEST_F(FrameStepTest, WithPhysicsOffOnlyTheScriptsUpdateRuns) {
    m_host->setPhysicsEnabled(false);
    m_host->update(0.1f);
    EXPECT_EQ(trace(), "U");
    EXPECT_EQ(m_host->getNumber("scaledDt"), 0.1f);
    // The timing value is still published with physics off, as a number that is zero, while the
    // motion flags below stay nil because the part of the frame that sets them did not run.
    EXPECT_TRUE(m_host->isNumber("g_physicsUpdateMillis"));
    EXPECT_EQ(m_host->getNumber("g_physicsUpdateMillis"), 0.f);
    for (const char* flag :
         {"hasMovingObjects", "hasAwakeObjects", "hasMovingObjectsZeroTolerance"})
        EXPECT_TRUE(m_host->isNil(flag)) << flag;
    // The time waits for physics to come back.
    m_host->setPhysicsEnabled(true);
    // A frame of zero time leaves the accumulator at 0, so the 0.1 seconds that passed while
    // physics was off were not added to it.
    m_host->update(0.f);
    EXPECT_EQ(m_host->physicsAccumulator(), 0.f);
}

// The theme layers and their sprites move by the scaled time, and only while physics is on.
TEST_F(FrameStepTest, TheThemeMovesByTheScaledTimeWhilePhysicsIsOn) {
    // The layer has velX 10 and the sprite's last argument is 4. With 0.05 doubled to 0.1 seconds,
    // the layer moves 10 x 0.1 = 1 in x and the sprite 4 x 0.1 = 0.4 in y.
    run("themes = {drift = {skyColor = {}, groundColor = {}, bgLayers = {{velX = 10}},\n"
        "  fgLayers = {}}}\n"
        "setTheme('drift')\n"
        "createThemeSprite('cloud', 'none', 0, 0, 1, 1, 0, 0, 0, false, 0, 4)");
    // This is a reference into the host, so the checks after each update read the current values.
    const GameLua::ThemeLayerData& layer = m_host->themeLayers().at(0);
    m_host->setDeltaTimeMultiplier(2.f);
    m_host->update(0.05f);
    EXPECT_FLOAT_EQ(layer.posX, 1.f);
    EXPECT_FLOAT_EQ(layer.sprites.at(0).y, 0.4f);
    m_host->setPhysicsEnabled(false);
    m_host->update(0.05f);
    EXPECT_FLOAT_EQ(layer.posX, 1.f);
    EXPECT_FLOAT_EQ(layer.sprites.at(0).y, 0.4f);
}

TEST_F(FrameStepTest, PhysicsStartsSwitchedOff) {
    // The fixture has already switched physics on for its host, so the starting state can be seen
    // only on a new one.
    m_host = nullptr;
    m_host = new GameLua(&m_app, &m_resources, m_lua.ptr(), m_context.ptr());
    run("trace = ''\n"
        "function applyForcesAtPhysicsStep() trace = trace .. 'A' end\n"
        "function removeBlocks() trace = trace .. 'R' end\n"
        "function clearLuaForceFunctions() trace = trace .. 'C' end\n"
        "function update() trace = trace .. 'U' end\n");
    m_host->update(0.1f);
    EXPECT_EQ(trace(), "U");
    // The switch is made through the script's native this time. The next 0.1 seconds bring two
    // steps, which shows that the frame run with physics off left no time behind. The trace is not
    // cleared, so each expectation extends the one before.
    run("setPhysicsEnabled(true)");
    m_host->update(0.1f);
    EXPECT_EQ(trace(), "UARARCU");
    run("setPhysicsEnabled(false)");
    m_host->update(0.1f);
    EXPECT_EQ(trace(), "UARARCUU");
}

TEST_F(FrameStepTest, PublishesTheScreenTheSafeToQuitFlagAndAtMostTwoTouches) {
    // The addresses of these elements serve as touch identifiers. The published table is keyed by
    // the low 32 bits of that address, read as a signed number and written in decimal, which key()
    // reproduces.
    int ids[3] = {};
    const auto key = [&](int i) {
        return std::to_string(static_cast<int32_t>(reinterpret_cast<uintptr_t>(&ids[i])));
    };
    for (int count = 0; count <= 3; ++count) {
        // Drops the touches of the previous pass, so that each count starts from none.
        m_app.touchCancel();
        for (int i = 0; i < count; ++i)
            m_app.touchBegan({&ids[i], 10 * (i + 1), 20 * (i + 1)});
        m_host->update(0.f);
        const lua::LuaTable touches = m_host->getTable("touches");
        // With three fingers down the script is still told of two, the first two to begin: their
        // keys are the ones looked up below.
        const int published = std::min(count, 2);
        EXPECT_EQ(m_host->getNumber("touchcount"), float(published)) << count;
        EXPECT_EQ(touches.size(), published) << count;
        for (int i = 0; i < published; ++i) {
            const lua::LuaTable touch = touches.getTable(key(i));
            EXPECT_EQ(touch.getNumber("x"), float(10 * (i + 1)));
            EXPECT_EQ(touch.getNumber("y"), float(20 * (i + 1)));
        }
    }

    // The new size and the script's flag are both set before the frame and read after it: update()
    // is what carries them across.
    m_context->reset(800, 600);
    run("g_safeToQuit = true");
    m_host->update(0.f);
    EXPECT_EQ(m_host->getNumber("screenWidth"), 800.f);
    EXPECT_EQ(m_host->getNumber("screenHeight"), 600.f);
    EXPECT_TRUE(m_host->safeToQuit());
}

TEST_F(FrameStepTest, OneStepRecordsThePoseAndTheDrawnPoseIsInterpolated) {
    auto& box = addBox("box", 0.f, 0.f);
    box.body->SetLinearVelocity(b2Vec2(3.f, 0.f));
    m_host->update(0.05f);
    // One step moves the box by 3 / 30 = 0.1 and writes that pose to slot 1, while slot 0 still
    // holds the start at 0. The drawn pose is a blend of the two, about 0.05 here, so it trails
    // the simulated body by up to one step.
    EXPECT_EQ(m_host->poseSlot(), 1);
    EXPECT_NEAR(box.poseHistory[1].x, 0.1f, 1e-6f);
    // alpha = 0.016666666 * 30 = 0.49999994
    EXPECT_NEAR(box.drawX, 0.1f * 0.49999994f, 1e-6f);
    const lua::LuaTable entry = worldEntry("box");
    EXPECT_EQ(entry.getNumber("x"), box.drawX);
    EXPECT_NEAR(entry.getNumber("velocity"), 3.f, 1e-5f);
    EXPECT_FALSE(entry.getBoolean("sleeping"));
}

TEST_F(FrameStepTest, AnglesBlendTheShorterWayRound) {
    auto& box = addBox("box", 0.f, 0.f);
    // A plain average of 3.1 and -3.1 would be 0, facing the opposite way. The shorter arc is 2 pi
    // - 6.2, about 0.083, and half of it added to 3.1 gives pi. The poses are written by hand, and
    // a frame without a step leaves them alone.
    box.poseHistory[0].angle = 3.1f;
    box.poseHistory[1].angle = -3.1f;
    m_host->update(1.f / 60.f); // no step; alpha 0.5
    EXPECT_NEAR(box.drawAngle, lang::Math::PI, 1e-3f);
}

TEST_F(FrameStepTest, LevelLimitsFreezeMovingObjectsButNeverStaticOnes) {
    m_host->setLevelLimits(-10.f, -10.f, 10.f, 10.f);
    addBox("inside", 5.f, 5.f);
    // Outside in x alone, 11 against a limit of 10, which is enough to be frozen.
    addBox("outside", 11.f, 0.f);
    // The false makes this box static. It lies outside on both axes, yet it gets no frozen flag
    // and not even a published x.
    addBox("static", 50.f, 50.f, false);
    m_host->update(0.05f);
    EXPECT_TRUE(worldEntry("inside").isNil("frozen"));
    EXPECT_TRUE(worldEntry("outside").getBoolean("frozen"));
    EXPECT_TRUE(worldEntry("static").isNil("frozen"));
    EXPECT_TRUE(worldEntry("static").isNil("x"));
}

TEST_F(FrameStepTest, SpecialKindsNearALimitAreHandedOverOnceTheirTimerRunsOut) {
    m_host->setLevelLimits(0.f, 0.f, 100.f, 100.f);
    // Both boxes are at x 96, inside the limit of 100 but close to it, so the object type is what
    // separates them: 5 is handed over and the plain one is left alone.
    auto& special = addBox("special", 96.f, 50.f);
    special.objectType = 5;
    special.removalTimer = 0.04f;
    auto& plain = addBox("plain", 96.f, 20.f);
    m_host->update(0.f);
    EXPECT_TRUE(special.removalPending);
    EXPECT_FALSE(plain.removalPending);
    EXPECT_TRUE(worldEntry("special").isNil("frozen"));

    // The timer of 0.04 is used up by frame time: one frame of 0.02 leaves half of it, and the
    // second brings it to zero. At that point strength is published as 0; until then the entry
    // stays nil.
    m_host->update(0.02f);
    EXPECT_TRUE(worldEntry("special").isNil("strength"));
    m_host->update(0.02f);
    EXPECT_EQ(worldEntry("special").getNumber("strength"), 0.f);
}

TEST_F(FrameStepTest, TheMotionFlagsFollowWhatMovesAndHowItCounts) {
    // The two flags do not imply each other. A slow object is missed by the tolerant flag but
    // counts without tolerance; a projectile counts for the first flag and not for the second; an
    // ignored object counts for neither.
    const struct {
        const char* name;
        b2Vec2 velocity;
        bool projectile;
        bool ignoreForMotion;
        bool moving;
        bool movingAtAll;
    } kCases[] = {
        {"fast", {4.f, 0.f}, false, false, true, true},
        {"slow", {1.f, 0.f}, false, false, false, true},
        {"ignored", {4.f, 0.f}, false, true, false, false},
        {"projectile", {4.f, 0.f}, true, false, true, false},
    };
    for (const auto& c : kCases) {
        // Each case gets its own host holding a single object, so the flags can come from nothing
        // else. The new host has neither the world table nor the hooks, hence the script that
        // follows.
        m_host = nullptr;
        m_host = new GameLua(&m_app, &m_resources, m_lua.ptr(), m_context.ptr());
        run("objects.world = {}\nfunction update() end\n"
            "function applyForcesAtPhysicsStep() end\nfunction removeBlocks() end\n"
            "function clearLuaForceFunctions() end\n");
        m_host->setPhysicsEnabled(true);
        auto& box = addBox(c.name, 0.f, 0.f);
        box.body->SetLinearVelocity(c.velocity);
        box.isProjectile = c.projectile;
        box.ignoreForMotion = c.ignoreForMotion;
        m_host->update(0.f);
        EXPECT_EQ(m_host->getBoolean("hasMovingObjects"), c.moving) << c.name;
        EXPECT_EQ(m_host->getBoolean("hasMovingObjectsZeroTolerance"), c.movingAtAll) << c.name;
        EXPECT_TRUE(m_host->getBoolean("hasAwakeObjects")) << c.name;
        // Projectiles publish their velocity; other objects only when asked to.
        EXPECT_EQ(worldEntry(c.name).isNumber("xVel"), c.projectile) << c.name;
    }
}

TEST_F(FrameStepTest, AWorldWithoutObjectsHasNoMotion) {
    m_host->update(0.f);
    for (const char* flag :
         {"hasMovingObjects", "hasAwakeObjects", "hasMovingObjectsZeroTolerance"}) {
        // With physics on the flags are published as false even when there is nothing to look at,
        // unlike the nil they keep while physics is off.
        EXPECT_TRUE(m_host->isBoolean(flag)) << flag;
        EXPECT_FALSE(m_host->getBoolean(flag)) << flag;
    }
}

TEST_F(FrameStepTest, RecordedVelocityFlippingAndAnimationSeeTheBodysMotion) {
    // The host calls this function by name for animated objects. The replacement records its
    // arguments, so both the values and the number of calls can be checked.
    run("animations = {}\n"
        "function selectObjectAnimation(name, speed, direction, dt)\n"
        "  animations[#animations + 1] = {name = name, speed = speed, direction = direction, "
        "dt = dt}\n"
        "end\n");
    auto& runner = addBox("runner", 0.f, 0.f);
    runner.body->SetLinearVelocity(b2Vec2(4.f, 3.f));
    runner.recordVelocity = true;
    runner.flipByVelocity = true;
    runner.animated = true;
    // The two boxes start in opposite states: runner moves right unflipped and back moves left
    // flipped. Both must change, so a flag that was merely left alone fails the test.
    auto& back = addBox("back", 5.f, 0.f);
    back.body->SetLinearVelocity(b2Vec2(-4.f, 0.f));
    back.flipByVelocity = true;
    back.flipped = true;
    m_host->update(0.f);

    const lua::LuaTable entry = worldEntry("runner");
    EXPECT_EQ(entry.getNumber("xVel"), 4.f);
    EXPECT_EQ(entry.getNumber("yVel"), 3.f);
    EXPECT_TRUE(runner.flipped);
    EXPECT_FALSE(back.flipped);

    const lua::LuaTable calls = m_host->getTable("animations");
    // One call, from runner; back has a velocity too but is not marked as animated.
    ASSERT_EQ(calls.size(), 1);
    const lua::LuaTable call = calls.getTable(1);
    EXPECT_EQ(call.getString("name"), "runner");
    // The velocity (4, 3) has length 5, and its direction is atan2(3, 4), about 36.87 in degrees
    // rather than radians. The time is 0 because the frame was.
    EXPECT_EQ(call.getNumber("speed"), 5.f);
    EXPECT_NEAR(call.getNumber("direction"), 36.869898f, 1e-4f);
    EXPECT_EQ(call.getNumber("dt"), 0.f);
}

TEST_F(FrameStepTest, ProjectilesCountTheirFlightOnlyOnceLaunched) {
    auto& waiting = addBox("waiting", 0.f, 0.f);
    waiting.isProjectile = true;
    auto& flying = addBox("flying", 5.f, 0.f);
    flying.isProjectile = true;
    // A launch time of -1 means not launched yet and is left as it is. Zero starts the count,
    // which advances by physics steps: a frame of 0.1 runs two, so the result is 2 x kStep and not
    // 0.1.
    flying.launchTime = 0.f;
    m_host->update(0.1f);
    EXPECT_EQ(waiting.launchTime, -1.f);
    EXPECT_FLOAT_EQ(flying.launchTime, 2.f * kStep);
    EXPECT_TRUE(flying.body->IsBullet());
}

TEST_F(FrameStepTest, APendingVelocityIsImposedAfterTheNextStep) {
    auto& box = addBox("box", 0.f, 0.f);
    // The request is used once: the flag is cleared when the velocity has been imposed. Setting it
    // after the step allows the exact comparison, since nothing in the world gets to change it
    // again within this frame.
    box.velocityPending = true;
    box.pendingVelocityX = 2.f;
    box.pendingVelocityY = -1.f;
    m_host->update(0.05f);
    EXPECT_FALSE(box.velocityPending);
    EXPECT_EQ(box.body->GetLinearVelocity().x, 2.f);
    EXPECT_EQ(box.body->GetLinearVelocity().y, -1.f);
}

TEST_F(FrameStepTest, SensorsThatAreNoLongerObjectsLeaveTheGravityFields) {
    addBox("sensor", 10.f, 0.f);
    auto& box = addBox("box", 0.f, 0.f);
    // "gone" names no object, so it is dropped, while "sensor" still exists and stays in the list.
    box.gravityFields = {"gone", "sensor"};
    m_host->update(0.05f);
    EXPECT_EQ(box.gravityFields, std::vector<std::string>{"sensor"});
}

TEST_F(FrameStepTest, AFadedWobbleStopsAndARunningOneScalesTheObject) {
    auto& faded = addBox("faded", 0.f, 0.f);
    faded.wobbling = true;
    // An amplitude this small counts as faded: the wobble is switched off and its start amplitude
    // set to zero, not merely reduced further.
    faded.wobbleStartAmplitude = 0.001f;
    faded.wobbleDamping = 1.f;
    auto& lively = addBox("lively", 5.f, 0.f);
    lively.wobbling = true;
    lively.wobbleStartAmplitude = 0.5f;
    lively.wobbleDamping = 1.f;
    lively.wobbleFrequency = 1.f;
    m_host->update(0.02f);
    EXPECT_FALSE(faded.wobbling);
    EXPECT_EQ(faded.wobbleStartAmplitude, 0.f);
    EXPECT_TRUE(lively.wobbling);
    // 0.49 is 0.5 x (1 - 1 x 0.02), a linear loss over the frame; exponential damping would give
    // 0.4901 and miss the tolerance.
    EXPECT_NEAR(lively.wobbleAmplitude, 0.49f, 1e-6f);
    EXPECT_NE(lively.scaleX, 1.f);
}

TEST_F(FrameStepTest, AScriptThatRemovesTheObjectTablesEndsTheStep) {
    addBox("box", 0.f, 0.f);
    // The two changes break the lookup at different levels: first the whole world table is gone,
    // then the box's entry is there but is a number instead of a table.
    for (const char* change : {"objects.world = nil", "objects.world = {box = 1}"}) {
        run(std::string("saved = objects.world\n") + change);
        EXPECT_THROW(m_host->update(0.f), lua::LuaException) << change;
        // The saved table is put back after each failure, and the last update shows that the host
        // carries on normally once it is whole again.
        run("objects.world = saved");
    }
    EXPECT_NO_THROW(m_host->update(0.f));
}

TEST_F(FrameStepTest, AnErrorInAHookEndsTheStep) {
    run("function removeBlocks() _G.error('broken') end");
    // The frame has to be long enough for a step, because removeBlocks() runs within one; 0.05
    // gives exactly one.
    EXPECT_THROW(m_host->update(0.05f), lua::LuaException);
}

TEST_F(FrameStepTest, TheScriptsDrawRunsOnDraw) {
    run("drawn = 0\nfunction draw() drawn = drawn + 1 end");
    m_host->draw();
    EXPECT_EQ(m_host->getNumber("drawn"), 1.f);
}

} // namespace

namespace {

// Adds a working audio output and three rolling sounds to the physics fixture, so that playback
// can be followed while bodies turn.
class RollingSoundTest : public FrameStepTest {
protected:
    RollingSoundTest() {
        // OpenAL Soft reads this variable when it opens its device, so it must be set before
        // createAudioOutput(). The null driver lets the test run on a machine without sound
        // hardware.
        setenv("ALSOFT_DRIVERS", "null", 1);
        const std::vector<uint8_t> wav = testsupport::monoWav(22050);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before createAudio() reads it.
        std::ofstream(bundle() + "/roll.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()),
                   static_cast<std::streamsize>(wav.size()));
        m_resources.createAudioOutput({2, 16, 44100});
        m_resources.startAudioOutput();
        // The three names share one file, since the test asks which name is playing and not what
        // it sounds like.
        for (const char* name : {"wood_rolling", "rock_rolling", "light_rolling"})
            m_resources.createAudio("roll.wav", name, false);
    }
};

TEST_F(RollingSoundTest, EachMaterialsRollingSoundLoopsWhileACircleOfItRolls) {
    auto& wheel = addCircle("wheel", 0.f, 0.f, 0.5f);
    // Material 2 selects "rock_rolling". The box has material 1, which would mean "wood_rolling"
    // if its shape could roll.
    wheel.material = 2;
    auto& box = addBox("box", 5.f, 0.f);
    box.material = 1;
    // Without gravity the bodies do not fall, so their spin is the only motion in play.
    m_host->world()->SetGravity(b2Vec2(0.f, 0.f));
    wheel.body->SetAngularVelocity(50.f);
    box.body->SetAngularVelocity(50.f);
    m_host->update(kStep);
    EXPECT_TRUE(m_resources.isAudioPlaying("rock_rolling"));
    EXPECT_FALSE(m_resources.isAudioPlaying("wood_rolling")) << "boxes do not roll";
    EXPECT_FALSE(m_resources.isAudioPlaying("light_rolling"));
    // Playing on, the same instance only changes its volume.
    m_host->update(kStep);
    EXPECT_TRUE(m_resources.isAudioPlaying("rock_rolling"));
    // With the spin gone the loop has to stop within the next step, not play on to the end of the
    // sound.
    wheel.body->SetAngularVelocity(0.f);
    m_host->update(kStep);
    EXPECT_FALSE(m_resources.isAudioPlaying("rock_rolling"));
    // The sound is started again so that switching physics off has something to stop; the fatal
    // assertion makes sure that it really is playing.
    wheel.body->SetAngularVelocity(50.f);
    m_host->update(kStep);
    ASSERT_TRUE(m_resources.isAudioPlaying("rock_rolling"));
    m_host->setPhysicsEnabled(false);
    m_host->update(kStep);
    EXPECT_FALSE(m_resources.isAudioPlaying("rock_rolling"));
}

} // namespace
