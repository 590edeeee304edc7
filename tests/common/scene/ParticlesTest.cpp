/*
 * Checks the emission, motion, removal and drawing of particles, driven through Lua calls and read
 * back from the host's particle list. The fixture first defines a Lua table of systems, each
 * shaped for a certain behaviour, and a system is read from that table when it is first used. A
 * test then emits by script, steps time with update and inspects the particles, which appear in
 * the order they were emitted. Particles, sensors and systems already read last for the whole
 * test, so cases within one test clear what they must not inherit.
 */
#include "scene/Particles.h"
#include "gr/RenderState2D.h"
#include "host/GameLua.h"
#include "tests/common/WorldFixtures.h"
#include "tests/support/RecordingContext.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class ParticlesTest : public worldtest::HostFixture {
protected:
    // The systems differ in the fields they leave out as well as in those they set. "still" has no
    // velocity and stays where it is emitted, "dart" has equal limits and so a fixed speed of 2,
    // and "loose" gives ignoreLimits as a number where "filler" gives a boolean.
    ParticlesTest() {
        run("particleTable = { particles = {\n"
            "  spark = { sprites = {'s1', 's2'}, lifeTime = 10, minVel = 1, maxVel = 3,\n"
            "            minAngleEmitter = 0, maxAngleEmitter = 90, minScaleBegin = 1,\n"
            "            maxScaleBegin = 2, minScaleEnd = 0, maxScaleEnd = 0.5,\n"
            "            gravityY = 5, minAngleVel = -1, maxAngleVel = 1 },\n"
            "  filler = { sprites = {'f'}, lifeTime = 100, ignoreLimits = true },\n"
            "  still = { sprites = {'p'}, lifeTime = 0.5 },\n"
            "  dart = { sprites = {'d'}, lifeTime = 10, minVel = 2, maxVel = 2 },\n"
            "  film = { sprites = {'a', 'b', 'c', 'd'}, lifeTime = 1, animation = 'lifeTime' },\n"
            "  loose = { sprites = {'x'}, lifeTime = 10, ignoreLimits = 1 },\n"
            "} }\n");
    }

    Particles& particles() { return m_host->particles(); }
    std::size_t live() { return particles().particles().size(); }
    /// The positions after some frames of a burst among sensors, as text.
    std::string seededRun() {
        // The burst starts within the reach of the radial sensor, so both the random emission and
        // the pull shape the positions that are compared.
        run("particles.addGravitySensor(5, 5, 4, true, 20, 0, 0, 0)\n"
            "particles.addParticles('spark', 40, 3, 4, 6, 2, 0.3)");
        // Sixty frames make two seconds, well under the life time of 10, so no particle dies of
        // age during the run.
        for (int frame = 0; frame < 60; ++frame)
            particles().update(1.f / 30.f, true, m_context.ptr());
        std::string text;
        for (const Particles::ParticleData& p : particles().particles())
            text += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        return text;
    }
    // "filler" ignores the limits, so the live count reaches exactly the number asked for; a
    // limited system would be halved or capped on the way.
    void fill(int count) {
        if (count > 0)
            run("particles.addParticles('filler', " + std::to_string(count) + ", 0, 0, 0, 0, 0)");
    }
};

TEST_F(ParticlesTest, TheBudgetHalvesLargeBurstsAndCapsTheLiveCount) {
    // Halving comes before the cap of 225 live particles. With 220 live a request of 10 becomes 5
    // and just fits; with 224 live it also becomes 5, but only 1 place is left. "filler" escapes
    // both rules, while "loose" is halved from 80 to 40 because the number 1 does not count as
    // true. A request of 2.5 gives 3 particles, and zero or less gives none.
    const struct {
        int live;
        const char* system;
        float request;
        std::size_t emitted;
    } kCases[] = {
        {50, "spark", 20.f, 10},  {220, "spark", 10.f, 5},   {224, "spark", 10.f, 1},
        {50, "filler", 20.f, 20}, {220, "filler", 10.f, 10}, {0, "spark", 2.5f, 3},
        {0, "spark", 0.f, 0},     {0, "spark", -1.f, 0},     {225, "spark", 1.f, 0},
        {0, "loose", 80.f, 40},
    };
    for (const auto& c : kCases) {
        run("clearParticlesNative()");
        fill(c.live);
        ASSERT_EQ(live(), static_cast<std::size_t>(c.live));
        run(std::string("particles.addParticles('") + c.system + "', " + std::to_string(c.request) +
            ", 0, 0, 0, 0, 0)");
        EXPECT_EQ(live() - static_cast<std::size_t>(c.live), c.emitted)
            << c.live << " " << c.system << " " << c.request;
    }
    // The properties variant halves before it knows the system, then again.
    run("clearParticlesNative()");
    // The request of 20 becomes 10 and then 5, which makes 55 + 5 = 60.
    fill(55);
    run("particles.addParticlesWithProperties('spark', 20, 0, 0, 0, 0, 1, 1, 0, 0, 0, 'x')");
    EXPECT_EQ(live(), 60u);
}

TEST_F(ParticlesTest, ASystemIsReadOnceAndItsPropertiesStay) {
    // The line is printed when a system is read, so seeing it once for two calls shows that the
    // second call reused the first reading.
    testing::internal::CaptureStdout();
    run("particles.addParticlesWithProperties('dart', 1, 0, 0, 0, 0, 4, 4, 0, 0, 0, '_a')\n"
        "particles.addParticlesWithProperties('dart', 1, 0, 0, 0, 0, 9, 9, 0, 0, 0, '_a')\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "**** particles: ignoreLimits = false\n");
    ASSERT_EQ(live(), 2u);
    // The second call asked for a speed of 9, but the system keeps the 4 it was first read with.
    EXPECT_FLOAT_EQ(particles().particles()[1].vx, 4.f);
    EXPECT_EQ(particles().particles()[1].systemName, "dart");
    // The suffix is part of the key the system is stored under, but not of the name its particles
    // carry. Plain "dart" has not been read yet.
    ASSERT_NE(particles().system("dart_a"), nullptr);
    EXPECT_EQ(particles().system("dart"), nullptr);

    // The scales 3 and 7 of the first call stay with "spark", so the plain call after it, at index
    // 3, uses them in place of the table's own ranges.
    run("particles.addParticlesWithScale('spark', 1, 0, 0, 0, 0, 0, 3, 7)\n"
        "particles.addParticles('spark', 1, 0, 0, 0, 0, 0)");
    EXPECT_FLOAT_EQ(particles().particles()[3].scaleBegin, 3.f);
    EXPECT_FLOAT_EQ(particles().particles()[3].scaleEnd, 7.f);
    testing::internal::CaptureStdout();
    run("particles.addParticles('filler', 1, 0, 0, 0, 0, 0)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "**** particles: ignoreLimits = true\n");
}

TEST_F(ParticlesTest, EmissionFollowsTheCallsAreaAndTheSystemsRanges) {
    run("particles.addParticles('spark', 30, 10, 20, 4, 2, 0)");
    ASSERT_EQ(live(), 30u);
    // The position is the centre of the area: x = 10 with a width of 4 gives 8 to 12, and y = 20
    // with a height of 2 gives 19 to 21.
    for (const Particles::ParticleData& p : particles().particles()) {
        EXPECT_GE(p.x, 8.f);
        EXPECT_LE(p.x, 12.f);
        EXPECT_GE(p.y, 19.f);
        EXPECT_LE(p.y, 21.f);
        const float speed = std::sqrt(p.vx * p.vx + p.vy * p.vy);
        EXPECT_GE(speed, 1.f - 1e-5f);
        EXPECT_LE(speed, 3.f + 1e-5f);
        // Angles from 0 to 90 degrees give no negative component, but the cosine of 90 degrees may
        // round to slightly below zero.
        EXPECT_GE(p.vx, -1e-5f);
        EXPECT_GE(p.vy, -1e-5f);
        EXPECT_TRUE(p.spriteName == "s1" || p.spriteName == "s2") << p.spriteName;
        EXPECT_EQ(p.scale, p.scaleBegin);
        EXPECT_EQ(p.frame, 1);
        // The test registry has no sprites.
        EXPECT_EQ(p.sprite, nullptr);
    }
}

TEST_F(ParticlesTest, AParticleLivesUntilItsAgeExceedsItsLifeTime) {
    run("particles.addParticles('still', 1, 0, 0, 0, 0, 0)");
    particles().update(0.25f, true, m_context.ptr());
    particles().update(0.25f, true, m_context.ptr());
    // The age is now exactly 0.5, equal to the life time, which is not yet enough. Steps of 0.25
    // are exact in binary, so rounding cannot tip the comparison.
    EXPECT_EQ(live(), 1u);
    particles().update(0.25f, true, m_context.ptr());
    EXPECT_EQ(live(), 0u);
}

TEST_F(ParticlesTest, ARadialSensorAbsorbsWhatIsCloserThanHalfItsSpeed) {
    const struct {
        float sensorX;
        bool absorbed;
    } kCases[] = {{0.9f, true}, {1.f, false}, {5.f, false}};
    // The dart has speed 2, so the limit is a distance of 1: a sensor at 0.9 takes it and one at
    // exactly 1 does not.
    for (const auto& c : kCases) {
        run("clearParticlesNative()\n"
            "particles.addGravitySensor(" +
            std::to_string(c.sensorX) +
            ", 0, 3, true, 2, 0, 0, 0)\n"
            "particles.addParticles('dart', 1, 0, 0, 0, 0, 0)");
        particles().update(0.5f, true, m_context.ptr());
        ASSERT_EQ(live(), c.absorbed ? 0u : 1u) << c.sensorX;
        if (!c.absorbed) {
            // The pull changes the velocity before the particle moves. With the sensor at 1, vx
            // becomes 2 + 0.5 * 3 = 3.5 and x becomes 1.75; the sensor at 5 is outside its radius
            // of 2, so vx stays 2 and x is 1.
            const Particles::ParticleData& p = particles().particles()[0];
            // Pulled only when inside the radius.
            EXPECT_FLOAT_EQ(p.vx, c.sensorX < 2.f ? 2.f + 0.5f * 3.f : 2.f) << c.sensorX;
            EXPECT_FLOAT_EQ(p.x, 0.5f * p.vx);
        }
    }
    // A motionless particle on the centre is pulled by the tiny difference, not taken.
    run("clearParticlesNative()\n"
        "particles.addGravitySensor(0, 0, 3, true, 2, 0, 0, 0)\n"
        "particles.addGravitySensor(0, 0, 2, false, 0, 0, 0, -1)\n"
        "particles.addParticles('still', 1, 0, 0, 0, 0, 0)");
    particles().update(0.25f, true, m_context.ptr());
    ASSERT_EQ(live(), 1u);
    // This comes from the second sensor, which pulls along its direction: 0.25 * 2 * -1.
    EXPECT_FLOAT_EQ(particles().particles()[0].vy, -0.5f);
}

TEST_F(ParticlesTest, ALifeTimeAnimationShowsEachSpriteForAQuarter) {
    run("particles.addParticles('film', 1, 0, 0, 0, 0, 0)");
    std::string shown = particles().particles()[0].spriteName;
    // The string starts with the sprite at age 0 and gains one for each age from 0.125 to 0.875.
    // At 0.25, 0.5 and 0.75 the earlier sprite is still shown, which gives "a" three places and
    // "d" one.
    for (int i = 0; i < 7; ++i) {
        particles().update(0.125f, true, m_context.ptr());
        shown += particles().particles()[0].spriteName;
    }
    EXPECT_EQ(shown, "aaabbccd");
}

TEST_F(ParticlesTest, MenuParticlesMoveFartherOnATallerContext) {
    lang::Ptr<testsupport::RecordingContext> tall = new testsupport::RecordingContext(1024, 1536);
    run("particles.addParticles('dart', 2, 0, 0, 0, 0, 0)");
    particles().update(0.5f, false, m_context.ptr());
    const float onLow = particles().particles()[0].x;
    // Without the clearing, index 0 would still be a particle moved by the first update.
    run("clearParticlesNative() particles.addParticles('dart', 1, 0, 0, 0, 0, 0)");
    particles().update(0.5f, false, tall.ptr());
    EXPECT_FLOAT_EQ(onLow, 1.f);
    EXPECT_FLOAT_EQ(particles().particles()[0].x, 2.f);
}

TEST_F(ParticlesTest, ASeededRunGivesTheSamePositionsEveryTime) {
    int channel[2];
    // The fork copies the whole process, random generator included, so parent and child begin the
    // same run from the same state. Neither may run it before the fork.
    ASSERT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(channel[0]);
        const std::string text = seededRun();
        const ssize_t written = write(channel[1], text.data(), text.size());
        // Leaving by _exit keeps the child from returning into the test runner and reporting
        // results of its own.
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    // The parent has to close its own writing end, or read would never see the end of the data.
    close(channel[1]);
    std::string fromChild;
    char buffer[4096];
    // The pipe is emptied before the wait: a child blocked on a full pipe could not exit, and both
    // would hang.
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        fromChild.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string here = seededRun();
    EXPECT_FALSE(here.empty());
    EXPECT_EQ(here, fromChild);
}

TEST_F(ParticlesTest, AParticleWithoutASpriteFailsItsDrawing) {
    run("particles.addParticles('spark', 1, 0, 0, 0, 0, 0)");
    m_context->getRenderState2D().alpha = 0.5f;
    EXPECT_EQ(failureOf("drawParticlesNative()"), "Particle sprite is missing");
    EXPECT_NE(m_log.find("Particle sprite is missing for spark"), std::string::npos) << m_log;
    // The state is left as the failed particle set it.
    EXPECT_EQ(m_context->getRenderState2D().alpha, 0.5f);
    // The menu drawing fails on the same particle, so both natives try to draw it.
    EXPECT_EQ(failureOf("drawMenuParticlesNative()"), "Particle sprite is missing");
    // Background particles are not drawn by either, and switched-off ones not at all.
    EXPECT_EQ(failureOf("enableInGameParticlesNative(false) drawParticlesNative()"), "");
}

TEST_F(ParticlesTest, TheMenuScaleMustLieBetweenZeroAndAHundred) {
    run("setMenuParticlesScale(2)");
    // Both bounds are excluded, and 0/0 is refused because a NaN fails each comparison.
    for (const char* bad : {"0", "100", "-1", "0/0"})
        EXPECT_EQ(failureOf(std::string("setMenuParticlesScale(") + bad + ")"),
                  "scale > 0 && scale < 100.f")
            << bad;
    // The refused calls leave the earlier value in place.
    EXPECT_EQ(particles().menuScale(), 2.f);
}

TEST_F(ParticlesTest, BadCallsAndUnknownSystemsEmitNothing) {
    // The calls fail in different ways: an unknown system, text for a number, one argument too
    // few, and text for a boolean.
    for (const char* call : {"particles.addParticles('nothing', 1, 0, 0, 0, 0, 0)",
                             "particles.addParticles('spark', 'many', 0, 0, 0, 0, 0)",
                             "particles.addParticles('spark', 1, 0, 0, 0, 0)",
                             "particles.addGravitySensor(0, 0, 1, 'yes', 1, 0, 0, 0)"})
        EXPECT_NE(failureOf(call), "") << call;
    EXPECT_EQ(live(), 0u);
    EXPECT_TRUE(particles().sensors().empty());
}

TEST_F(ParticlesTest, ForgettingTheSystemsDropsTheirParticles) {
    run("particles.addParticles('spark', 3, 0, 0, 0, 0, 0)\n"
        "particles.addGravitySensor(0, 0, 1, false, 0, 0, 1, 0)");
    // This forgets the systems along with their particles, so "spark" is read again at its next
    // use. The native clearing further down removes particles and sensors but keeps the system.
    particles().clearParticleCache();
    EXPECT_EQ(live(), 0u);
    EXPECT_EQ(particles().system("spark"), nullptr);
    particles().update(0.1f, true, m_context.ptr());
    run("particles.addParticles('spark', 1, 0, 0, 0, 0, 0) clearParticlesNative()");
    EXPECT_EQ(live(), 0u);
    EXPECT_TRUE(particles().sensors().empty());
    EXPECT_NE(particles().system("spark"), nullptr);
}

} // namespace

namespace {

TEST_F(ParticlesTest, TheLibraryIsAGlobalAndAnEntryOfTheHostTable) {
    ASSERT_TRUE(m_lua->globals().isTable("particles"));
    // Writing through the global and reading through the host shows that both names lead to one
    // table and not to two copies.
    m_lua->globals().getTable("particles").setNumber("marker", 7.f);
    EXPECT_EQ(m_host->getTable("particles").getNumber("marker"), 7.f);
}

} // namespace
