/*
 * Measures the forces that sensor fields put on bodies and checks how sensors are recorded when
 * something touches them. The fixture sets world gravity and the body's damping to zero, so a
 * change of velocity comes from the field. One test calls applySensorForceToObject by hand and
 * steps the Box2D world itself, which isolates the force formula; others go through the host's
 * update, where touches found in one step take effect in the next. Results are read from the
 * native render records and from the script's world table, which have to agree.
 */
#include "host/GameLua.h"
#include "tests/common/WorldFixtures.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// One frame at 30 frames per second; forceAt divides by the same value to turn a velocity back
// into a force.
constexpr float kStep = 1.f / 30.f;

class GravitySensorNativesTest : public worldtest::HostFixture {
protected:
    GravitySensorNativesTest() {
        // The body is 1 x 1 with density 2, hence its mass of 2. It starts at x = 5, inside the
        // field, which reaches from -15 to 15.
        run("setWorldGravity(0, 0)\n"
            "blockTable.blocks.crate = {material = 'wood'}\n"
            // A static sensor field of 30 x 30 at the origin and a body of mass 2.
            "createBox('field', '', 0, 0, 30, 30, 0, 0.5, 0, true, false, 0)\n"
            "setAsSensor('field', true)\n"
            "objects.world.field.definition = 'crate'\n"
            "setObjectParameter('field', 21, 2)\n"
            "setSensorMinimumAndMaximumForces('field', 1, 5)\n"
            "setObjectParameter('field', 27, 10)\n"
            "createBox('body', '', 5, 0, 1, 1, 2, 0.5, 0, true, false, 0)\n"
            "setLinearDamping('body', 0)\n");
    }

    // Throws for an unknown name instead of adding an empty record, because at does not insert.
    GameLua::RenderObjectData& record(const std::string& name) {
        return *m_host->renderObjects().at(name);
    }

    /// The force the field puts on the body at (x, y), measured by a lone world step.
    b2Vec2 forceAt(float x, float y) {
        b2Body& body = *record("body").body;
        // Position and velocity are both reset, so nothing of the previous case's movement enters
        // this measurement.
        body.SetTransform(b2Vec2(x, y), 0.f);
        body.SetLinearVelocity(b2Vec2(0.f, 0.f));
        m_host->applySensorForceToObject(&record("field"), &record("body"));
        m_host->world()->Step(kStep, 8, 3);
        // Clears the accumulated force, so that the next measurement starts from zero whatever the
        // world's own clearing setting is.
        m_host->world()->ClearForces();
        // Starting at rest, one step gives v = F x dt / m, so F = m / dt x v. A velocity of -0.01
        // with mass 2 gives 2 x 30 x -0.01 = -0.6.
        return (body.GetMass() / kStep) * body.GetLinearVelocity();
    }
};

TEST_F(GravitySensorNativesTest, TheFieldsForceFollowsDistanceKindAndFlight) {
    using R = GameLua::RenderObjectData;
    // The strength falls in a straight line from the maximum 5 at the centre to the minimum 1 at
    // radius 10, and is scaled by 0.1 and the mass. At distance 10 that is 0.2 x 1; at 15 it is
    // 0.2 x (5 - 1.5 x 4) = -0.2, and the negative sign turns the pull into a push.
    const struct {
        const char* what;
        // Changes just what the case is about; the loop has restored the defaults before it runs.
        std::function<void(R& field, R& body)> set;
        float x, y;
        b2Vec2 force;
    } kCases[] = {
        // 0.1 x 2 x (5 - 0.5 x 4)
        {"halfway to the rim", [](R&, R&) {}, 5.f, 0.f, {-0.6f, 0.f}},
        {"at the rim", [](R&, R&) {}, 0.f, 10.f, {0.f, -0.2f}},
        {"beyond the rim it pushes", [](R&, R&) {}, 15.f, 0.f, {0.2f, 0.f}},
        {"at the centre", [](R&, R&) {}, 0.f, 0.f, {0.f, 0.f}},
        {"reverted gravity pushes at a tenth",
         [](R&, R& b) { b.revertGravity = true; },
         5.f,
         0.f,
         {0.06f, 0.f}},
        {"a projectile before launch feels the multiplier",
         [](R&, R& b) {
             // The default multiplier 4 applies in full: 4 x 0.6 = 2.4.
             b.isProjectile = true;
             b.launchTime = -1.f;
         },
         5.f,
         0.f,
         {-2.4f, 0.f}},
        {"a projectile one second into flight",
         [](R&, R& b) {
             // The factor 2.7 lies between the 4 before launch and the 1 late in flight, so the
             // multiplier fades during the flight.
             b.isProjectile = true;
             b.launchTime = 1.f;
         },
         5.f,
         0.f,
         {-0.6f * 2.7f, 0.f}},
        {"a projectile late in flight feels the plain force",
         [](R&, R& b) {
             b.isProjectile = true;
             b.launchTime = 3.f;
         },
         5.f,
         0.f,
         {-0.6f, 0.f}},
        {"mask and category without a common bit",
         [](R& f, R& b) {
             // 2 and 1 share no bit, so the field ignores the body even though it lies within the
             // radius.
             f.gravityMask = 2;
             b.gravityCategory = 1;
         },
         5.f,
         0.f,
         {0.f, 0.f}},
        {"a category of -1 feels every mask",
         [](R& f, R&) { f.gravityMask = 2; },
         5.f,
         0.f,
         {-0.6f, 0.f}},
        {"a zone sensor applies no force",
         [](R& f, R&) { f.objectType = 3; },
         5.f,
         0.f,
         {0.f, 0.f}},
        // A directional field lying at angle 0 with length 4 pulls along +y; its end point
        // is 2 above its position: f = 5 - 0.5 x 4.
        {"a directional field",
         [](R& f, R&) {
             // Here the length takes the place of the radius: the distance 2 is half of the length
             // 4, so the force is 0.2 x 3 = 0.6.
             f.sensorRadius = -1.f;
             f.sensorLength = 4.f;
         },
         0.f,
         0.f,
         {0.f, 0.6f}},
        // A field without size gives no number: nothing is applied.
        {"a field of radius 0", [](R& f, R&) { f.sensorRadius = 0.f; }, 5.f, 0.f, {0.f, 0.f}},
        {"forces that are no numbers",
         [](R& f, R&) { f.sensorMaxForce = std::nanf(""); },
         5.f,
         0.f,
         {0.f, 0.f}},
    };
    for (const auto& c : kCases) {
        R& field = record("field");
        R& body = record("body");
        // Both records live through the whole table, so the fields that cases change are set back
        // here; a new case that changes another field needs a line here too.
        field.gravityMask = -1;
        field.objectType = 2;
        field.sensorRadius = 10.f;
        field.sensorLength = 0.f;
        field.sensorMinForce = 1.f;
        field.sensorMaxForce = 5.f;
        body.revertGravity = body.isProjectile = false;
        body.launchTime = -1.f;
        body.gravityCategory = -1;
        c.set(field, body);
        const b2Vec2 force = forceAt(c.x, c.y);
        EXPECT_NEAR(force.x, c.force.x, 1e-4f) << c.what;
        EXPECT_NEAR(force.y, c.force.y, 1e-4f) << c.what;
        // A force that is no number would stay in the body's position and spoil the cases after
        // it.
        EXPECT_TRUE(std::isfinite(body.body->GetPosition().x)) << c.what;
    }
}

TEST_F(GravitySensorNativesTest, AFieldPullsWhatTouchesItFromTheNextStepOn) {
    run("setPhysicsEnabled(true)");
    // Forces are applied before the world steps, so this update finds the touch but cannot act on
    // it yet; the velocity is still 0 afterwards.
    m_host->update(kStep);
    // The touch began inside that step; the field is listed once per fixture pair.
    ASSERT_EQ(record("body").gravityFields.size(), 1u);
    EXPECT_EQ(record("body").gravityFields[0], "field");
    EXPECT_TRUE(worldEntry("body").getBoolean("insideGravity"));
    const float before = record("body").body->GetLinearVelocity().x;
    EXPECT_FLOAT_EQ(before, 0.f);
    m_host->update(kStep);
    // -0.6 N on 2 kg for a thirtieth of a second.
    EXPECT_NEAR(record("body").body->GetLinearVelocity().x, -0.01f, 1e-6f);
    m_host->update(kStep);
    // The tolerance is wider here because the body has moved about 0.0003 towards the centre,
    // where the pull is slightly stronger.
    EXPECT_NEAR(record("body").body->GetLinearVelocity().x, -0.02f, 1e-5f);

    // A removed field leaves no name behind.
    run("removeObject('field')");
    // The list in the record and the flag in the script's table have to be cleared together when
    // the field goes.
    EXPECT_TRUE(record("body").gravityFields.empty());
    EXPECT_FALSE(worldEntry("body").getBoolean("insideGravity"));
}

TEST_F(GravitySensorNativesTest, ZoneSensorsListAndTriggersRemoveThemselves) {
    run("setPhysicsEnabled(true)\n"
        "createBox('zone', '', 20, 0, 4, 4, 0, 0.5, 0, true, false, 0)\n"
        "setAsSensor('zone', true) setObjectParameter('zone', 21, 3)\n"
        "createBox('trigger', '', 40, 0, 4, 4, 0, 0.5, 0, true, false, 0)\n"
        "setAsSensor('trigger', true) setObjectParameter('trigger', 21, 4)\n"
        "createBox('visitor', '', 20, 0, 1, 1, 1, 0.5, 0, true, false, 0)\n"
        "createBox('other', '', 40, 0, 1, 1, 1, 0.5, 0, true, false, 0)\n");
    // Zone and trigger lie at 20 and 40, outside the field's reach of 15, so each visitor touches
    // one sensor.
    m_host->update(kStep);
    EXPECT_EQ(record("visitor").gravityFields, std::vector<std::string>{"zone"});
    // A zone is listed under the same gravityFields as a pulling field, but does not set the
    // script's insideGravity flag.
    EXPECT_TRUE(worldEntry("visitor").isNil("insideGravity"));
    // The trigger was handed to the script in the same frame: no strength left.
    EXPECT_FLOAT_EQ(worldEntry("trigger").getNumber("strength"), 0.f);
    EXPECT_TRUE(worldEntry("zone").isNil("strength"));
}

TEST_F(GravitySensorNativesTest, TheSettingsNativesSetTheRecordsAndTheWorld) {
    // Reading an unset number gives 0, so the 4 found later must come from the native.
    EXPECT_FLOAT_EQ(m_host->getNumber("startMultiplier"), 0.f);
    run("startMultiplier = getGravityForceMultiplier()\n"
        "setGravityForceMultiplier(2.5)\n"
        "setSensorGravityMask('field', 6.9)\n"
        "setObjectGravityCategory('body', -1.5)\n"
        "setSensorMinimumAndMaximumForces('field', -2, 3)\n"
        "setWorldGravity(1, -9)\n"
        "multiplier = getGravityForceMultiplier()\n");
    EXPECT_FLOAT_EQ(m_host->getNumber("startMultiplier"), 4.f);
    EXPECT_FLOAT_EQ(m_host->getNumber("multiplier"), 2.5f);
    // Fractions are cut towards zero: 6.9 becomes 6 and -1.5 becomes -1, where rounding down would
    // give -2.
    EXPECT_EQ(record("field").gravityMask, 6);
    EXPECT_EQ(record("body").gravityCategory, -1);
    EXPECT_FLOAT_EQ(record("field").sensorMinForce, -2.f);
    EXPECT_FLOAT_EQ(record("field").sensorMaxForce, 3.f);
    EXPECT_FLOAT_EQ(m_host->world()->GetGravity().x, 1.f);
    EXPECT_FLOAT_EQ(m_host->world()->GetGravity().y, -9.f);

    for (const char* call :
         {"setSensorGravityMask('nobody', 1)", "setObjectGravityCategory('nobody', 1)",
          "setSensorMinimumAndMaximumForces('nobody', 1, 2)"}) {
        EXPECT_EQ(failureOf(call), "Body not found!") << call;
        // rfind with position 0 matches only at the start, so the log has to begin with the name
        // of the missing body.
        EXPECT_EQ(m_log.rfind("Body name : nobody", 0), 0u) << call;
    }
    // A refused call must not leave an empty record under the unknown name.
    EXPECT_EQ(m_host->renderObjects().count("nobody"), 0u);
    EXPECT_EQ(failureOf("setWorldGravity(0, 0/0)"), "setWorldGravity needs finite numbers");
    // The call is refused before the world is touched, so the gravity set above remains.
    EXPECT_FLOAT_EQ(m_host->world()->GetGravity().y, -9.f);
}

} // namespace
