/*
 * Checks the joint natives from both sides: the Box2D joint that a script's description makes, and
 * the Lua table kept for it under objects.joints. Descriptions of types 1 to 4 give a distance,
 * weld, revolute or prismatic joint listed in joints(), while type 5 gives a link without a Box2D
 * joint, listed in links(). Later calls change or remove these by name, and the two sides have to
 * stay in step. Joints that break wait in jointsToDestroy() until the next update, because their
 * removal from the world is put off.
 */
#include "host/GameLua.h"
#include "lang/Math.h"
#include "tests/common/WorldFixtures.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_distance_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Two boxes of mass 1, a at (0, 0) and b at (3, 4), stand 5 apart, which gives the distance tests
// round numbers. Sensors and further boxes are made with the same box function, which gives them
// the crate definition unless a test replaces it.
class JointNativesTest : public worldtest::HostFixture {
protected:
    JointNativesTest() {
        run("objects.joints = {}\n"
            "blockTable.blocks.crate = {material = 'wood'}\n"
            "blockTable.blocks.bubble = {material = 'bubble'}\n"
            "function box(name, x, y, density)\n"
            "  createBox(name, '', x, y, 1, 1, density or 1, 0.5, 0, true, false, 0)\n"
            "  objects.world[name].definition = 'crate'\n"
            "end\n"
            "box('a', 0, 0) box('b', 3, 4)\n");
    }

    GameLua::RenderObjectData& record(const std::string& name) {
        return *m_host->renderObjects().at(name);
    }
    // The index follows the order of creation among the joints still listed; at throws if the
    // expected joint was not made. Links have no place in this list.
    b2Joint* joint(std::size_t i = 0) { return m_host->joints().at(i).joint; }
    lua::LuaTable jointTable(const std::string& name) {
        return m_host->getTable("objects").getTable("joints").getTable(name);
    }
};

// A hinge starts with motor and limit off, yet the torque and the limits from 0 to pi are already
// stored, so switching either on later needs no further numbers.
TEST_F(JointNativesTest, ARevoluteJointTakesTheDefaults) {
    run("createJoint{type = 3, name = 'j', end1 = 'a', end2 = 'b', x1 = 0, y1 = 0, x2 = 0, y2 = "
        "0}");
    ASSERT_EQ(m_host->joints().size(), 1u);
    ASSERT_EQ(joint()->GetType(), e_revoluteJoint);
    auto& hinge = *static_cast<b2RevoluteJoint*>(joint());
    EXPECT_FLOAT_EQ(hinge.GetAnchorA().x, 0.f);
    EXPECT_FLOAT_EQ(hinge.GetAnchorA().y, 0.f);
    EXPECT_FALSE(hinge.IsMotorEnabled());
    EXPECT_FLOAT_EQ(hinge.GetMaxMotorTorque(), 10000.f);
    EXPECT_FALSE(hinge.IsLimitEnabled());
    EXPECT_FLOAT_EQ(hinge.GetLowerLimit(), 0.f);
    EXPECT_FLOAT_EQ(hinge.GetUpperLimit(), lang::Math::PI);
    const lua::LuaTable t = jointTable("j");
    // The type is checked as well as the value, so a missing entry cannot pass for false.
    EXPECT_TRUE(t.isBoolean("backAndForth"));
    EXPECT_FALSE(t.getBoolean("backAndForth"));
    EXPECT_FALSE(t.getBoolean("motor"));
    EXPECT_FLOAT_EQ(t.getNumber("maxTorque"), 10000.f);
    EXPECT_FLOAT_EQ(t.getNumber("upperLimit"), 3.14159274f);
    EXPECT_EQ(t.getString("end2"), "b");
    EXPECT_FLOAT_EQ(t.getNumber("type"), 3.f);
    // Both ends are marked, not just the first.
    EXPECT_TRUE(record("a").ignoreForMotion);
    EXPECT_TRUE(record("b").ignoreForMotion);
}

// Unlike the revolute joint, a slider starts with limit, motor and backAndForth on.
TEST_F(JointNativesTest, APrismaticJointTakesTheDefaultsAndKeepsItsAxisAsGiven) {
    run("createJoint{type = 4, name = 'j', end1 = 'a', end2 = 'b', worldAxisX = 3, worldAxisY = "
        "4}");
    ASSERT_EQ(joint()->GetType(), e_prismaticJoint);
    auto& slider = *static_cast<b2PrismaticJoint*>(joint());
    EXPECT_TRUE(slider.IsLimitEnabled());
    EXPECT_TRUE(slider.IsMotorEnabled());
    EXPECT_FLOAT_EQ(slider.GetLowerLimit(), 0.f);
    EXPECT_FLOAT_EQ(slider.GetUpperLimit(), 5.f);
    EXPECT_FLOAT_EQ(slider.GetMaxMotorForce(), 10000.f);
    // Box2D keeps a unit axis; the table keeps the numbers given.
    EXPECT_FLOAT_EQ(slider.GetLocalAxisA().x, 0.6f);
    EXPECT_FLOAT_EQ(slider.GetLocalAxisA().y, 0.8f);
    const lua::LuaTable t = jointTable("j");
    EXPECT_FLOAT_EQ(t.getNumber("worldAxisX"), 3.f);
    EXPECT_FLOAT_EQ(t.getNumber("worldAxisY"), 4.f);
    EXPECT_TRUE(t.getBoolean("backAndForth"));
    EXPECT_TRUE(t.getBoolean("limit"));
}

TEST_F(JointNativesTest, DistanceJointAnchorsAndLengthsFollowTheCoordinateConvention) {
    // Type 0 puts the anchors at the bodies' positions and writes them into the table, while type
    // 2 takes the given numbers as offsets from each body. In the second case the anchors differ
    // by (2, 4), and 4 + 16 gives the root of 20. A coordType that fits no convention is kept as
    // given and leaves the anchors at 0 and the length at 1.
    const struct {
        const char* description;
        float length;
        float x1, y1, x2, y2;
        int coordType;
    } kCases[] = {
        {"coordType = 0", 5.f, 0.f, 0.f, 3.f, 4.f, 0},
        // From (0.5, 0) to (2.5, 4).
        {"coordType = 2, x1 = 0.5, y1 = 0, x2 = -0.5, y2 = 0", std::sqrt(20.f), 0.5f, 0.f, -0.5f,
         0.f, 2},
        {"coordType = 7", 1.f, 0.f, 0.f, 0.f, 0.f, 7},
    };
    for (const auto& c : kCases) {
        run(std::string("createJoint{type = 1, name = 'd', end1 = 'a', end2 = 'b', ") +
            c.description + "}");
        // Each round adds another joint named d, so back() picks the newest and the table read
        // below is the one written last.
        auto& spring = *static_cast<b2DistanceJoint*>(m_host->joints().back().joint);
        const lua::LuaTable t = jointTable("d");
        EXPECT_EQ(m_host->joints().back().coordType, c.coordType) << c.description;
        EXPECT_FLOAT_EQ(t.getNumber("coordType"), static_cast<float>(c.coordType));
        EXPECT_NEAR(spring.GetLength(), c.length, 1e-5f) << c.description;
        EXPECT_FLOAT_EQ(t.getNumber("x1"), c.x1) << c.description;
        EXPECT_FLOAT_EQ(t.getNumber("y1"), c.y1) << c.description;
        EXPECT_FLOAT_EQ(t.getNumber("x2"), c.x2) << c.description;
        EXPECT_FLOAT_EQ(t.getNumber("y2"), c.y2) << c.description;
        EXPECT_FLOAT_EQ(t.getNumber("frequency"), 4.f);
        EXPECT_FLOAT_EQ(t.getNumber("dampingRatio"), 0.5f);
        EXPECT_FLOAT_EQ(t.getNumber("collideConnected"), 0.f);
    }
    // With coordType 1 (1.5 is 2, 1.4 is 1) the anchors are the call's stack values 6 to 9.
    run("local d = {type = 1, name = 'w', end1 = 'a', end2 = 'b', coordType = 1.4}\n"
        "createJoint(0, 0, 0, 0, 0, 1, 1, 0, 4, d)");
    // Counting from 1, values 6 to 9 of the call are 1, 1, 0, 4, so the anchors are (1, 1) and (0,
    // 4). They differ by (-1, 3), and 1 + 9 gives the root of 10.
    auto& fromStack = *static_cast<b2DistanceJoint*>(m_host->joints().back().joint);
    EXPECT_FLOAT_EQ(fromStack.GetAnchorA().x, 1.f);
    EXPECT_FLOAT_EQ(fromStack.GetAnchorA().y, 1.f);
    EXPECT_FLOAT_EQ(fromStack.GetAnchorB().x, 0.f);
    EXPECT_FLOAT_EQ(fromStack.GetAnchorB().y, 4.f);
    EXPECT_FLOAT_EQ(fromStack.GetLength(), std::sqrt(10.f));
    EXPECT_FLOAT_EQ(jointTable("w").getNumber("y2"), 4.f);
    run("createJoint{type = 1, name = 'r', end1 = 'a', end2 = 'b', coordType = 1.5}");
    EXPECT_EQ(m_host->joints().back().coordType, 2);
    // Type 1 without the extra call arguments has nothing to read its anchors from, so the call
    // must fail. The wording of the message is left open.
    EXPECT_NE(failureOf("createJoint{type = 1, name = 'x', end1 = 'a', end2 = 'b', coordType = 1}"),
              "");
}

TEST_F(JointNativesTest, ADistanceSpringGetsTheStiffnessOfItsFrequencyAndTheMasses) {
    // Masses 1 and 4 (a 2x2 box of density 1): the spring's mass is 1 x 4 / 5.
    run("createBox('heavy', '', 3, 4, 2, 2, 1, 0.5, 0, true, false, 0)\n"
        "createJoint{type = 1, name = 'd', end1 = 'a', end2 = 'heavy', frequency = 2,"
        " dampingRatio = 0.25}");
    auto& spring = *static_cast<b2DistanceJoint*>(joint());
    // The angular frequency is 2 pi times the 2 Hz of the description. Stiffness is mass x omega
    // squared and damping is 2 x mass x ratio x omega, both with the shared mass 0.8.
    const float omega = 2.f * b2_pi * 2.f;
    EXPECT_FLOAT_EQ(spring.GetStiffness(), 0.8f * omega * omega);
    EXPECT_FLOAT_EQ(spring.GetDamping(), 2.f * 0.8f * 0.25f * omega);
    EXPECT_FLOAT_EQ(spring.GetLength(), 5.f);
    // A spring stretches freely; only a frequency of 0 holds the length rigidly.
    EXPECT_LT(spring.GetMinLength(), 0.01f);
    EXPECT_GT(spring.GetMaxLength(), 1e9f);
    // Frequency 0 switches the spring off: without stiffness the length is held by equal minimum
    // and maximum lengths of 5 instead.
    run("setJointParameters{name = 'd', frequency = 0}");
    EXPECT_FLOAT_EQ(spring.GetStiffness(), 0.f);
    EXPECT_FLOAT_EQ(spring.GetMinLength(), 5.f);
    EXPECT_FLOAT_EQ(spring.GetMaxLength(), 5.f);
    EXPECT_FLOAT_EQ(jointTable("d").getNumber("frequency"), 0.f);
    // A field not named in the call keeps its value, so the ratio is there to use when the
    // frequency returns.
    EXPECT_FLOAT_EQ(jointTable("d").getNumber("dampingRatio"), 0.25f);
    run("setJointParameters{name = 'd', frequency = 1}");
    EXPECT_FLOAT_EQ(spring.GetStiffness(), 0.8f * (2.f * b2_pi) * (2.f * b2_pi));
    // Going back to a spring has to open the length limits again, or the joint would remain rigid
    // despite its stiffness.
    EXPECT_GT(spring.GetMaxLength(), 1e9f);
}

TEST_F(JointNativesTest, AWeldJointHoldsAtTheMidpointOfItsAnchors) {
    run("createJoint{type = 2, name = 'w', end1 = 'a', end2 = 'b', x1 = 1, y1 = 0, x2 = -1, y2 = 0,"
        " collideConnected = true}");
    ASSERT_EQ(joint()->GetType(), e_weldJoint);
    // The offsets put the anchors at (1, 0) and (2, 4), whose midpoint is (1.5, 2).
    EXPECT_FLOAT_EQ(joint()->GetAnchorA().x, 1.5f);
    EXPECT_FLOAT_EQ(joint()->GetAnchorA().y, 2.f);
    EXPECT_TRUE(joint()->GetCollideConnected());
    EXPECT_TRUE(jointTable("w").getBoolean("collideConnected"));
    // In Box2D a weld with stiffness 0 is rigid rather than springy.
    EXPECT_FLOAT_EQ(static_cast<b2WeldJoint*>(joint())->GetStiffness(), 0.f);
}

TEST_F(JointNativesTest, BadDescriptionsAreRefusedAndMakeNothing) {
    // A missing end is noticed in different places: a type 3 joint needs a Box2D body, while a
    // type 5 link fails on the missing entry in the script's world table. That is why the two
    // messages differ.
    const struct {
        const char* call;
        const char* message;
    } kCases[] = {
        {"createJoint{type = 3, name = 'j', end1 = 'a', end2 = 'nobody'}", "Body not found!"},
        {"createJoint{type = 3, name = 'j', end1 = 'a', end2 = 'a'}",
         "createJoint: A joint needs two different objects"},
        {"createJoint{type = 3, name = 'j', end1 = 'a', end2 = 'b', x1 = 0/0}",
         "createJoint needs finite numbers"},
        {"createJoint{type = 4, name = 'j', end1 = 'a', end2 = 'b', motorSpeed = 1/0}",
         "createJoint needs finite numbers"},
        {"createJoint{type = 5, name = 'j', end1 = 'a', end2 = 'ghost'}", "NIL instead of TABLE"},
        {"createJoints{{type = 5, name = 'j', end1 = 'a', end2 = 'b'}, 7}", "TABLE"},
    };
    for (const auto& c : kCases) {
        run("objects.joints = {}");
        // Links are emptied by hand because clearing the script's joint table does not touch the
        // host's own list.
        m_host->links().clear();
        const std::string message = failureOf(c.call);
        // Searched for as a part of the text, since the error may carry more around the message.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.call << ": " << message;
        EXPECT_TRUE(m_host->joints().empty()) << c.call;
        EXPECT_EQ(m_host->world()->GetJointCount(), 0) << c.call;
    }
    // Joints cannot be made or destroyed while the world steps.
    run("setPhysicsEnabled(true) createJoint{type = 3, name = 'j', end1 = 'a', end2 = 'b'}\n"
        "function enterCollision() createJoint{type = 3, name = 'k', end1 = 'a', end2 = 'b'} end\n"
        "box('s', 0, 0) setAsSensor('s', true)");
    std::string message;
    // The sensor s overlaps a, so the step calls enterCollision, which tries to make a joint. The
    // error leaves through the host's update and not through a script call, so it is caught here
    // by hand.
    try {
        m_host->update(1.f / 30.f);
    } catch (const lua::LuaException& e) {
        message = e.getMessage().format();
    }
    EXPECT_NE(message.find("createJoint cannot run while the physics world is stepping"),
              std::string::npos)
        << message;
    // Just the joint j, made before the step, exists; the refused k left no entry.
    EXPECT_EQ(m_host->joints().size(), 1u);
}

// An unknown type is not an error. The description is stored for the script, but the host makes
// neither joint nor link and does not mark the bodies.
TEST_F(JointNativesTest, AJointOfAnotherTypeGetsItsTableButNoEntry) {
    run("createJoint{type = 9, name = 'odd', end1 = 'a', end2 = 'b'}");
    EXPECT_TRUE(m_host->joints().empty());
    EXPECT_TRUE(m_host->links().empty());
    EXPECT_FLOAT_EQ(jointTable("odd").getNumber("type"), 9.f);
    EXPECT_FALSE(record("a").ignoreForMotion);
}

TEST_F(JointNativesTest, CreateJointsMakesEveryDescription) {
    run("createJoints{{type = 3, name = 'h', end1 = 'a', end2 = 'b'},"
        " {type = 5, name = 'l', end1 = 'a', end2 = 'b', destroyTimer = 2}}");
    ASSERT_EQ(m_host->joints().size(), 1u);
    ASSERT_EQ(m_host->links().size(), 1u);
    EXPECT_EQ(m_host->links()[0].name, "l");
    // A link carries no Box2D joint, so code that walks the links must not follow this pointer.
    EXPECT_EQ(m_host->links()[0].joint, nullptr);
    EXPECT_FLOAT_EQ(jointTable("l").getNumber("destroyTimer"), 2.f);
}

// The order of the ends does not matter: bub is the second end of l1 and the first of l2, yet both
// goals enter its list. The special fields are set before the joints are made, because createJoint
// reads them.
TEST_F(JointNativesTest, JointsFillTheCrossReferencesOfGoalsBubblesAndSensors) {
    run("box('goal', 10, 0) objects.world.goal.levelGoal = 1\n"
        "box('bub', 12, 0) objects.world.bub.definition = 'bubble'\n"
        "box('goal2', 14, 0) objects.world.goal2.levelGoal = 1\n"
        "createJoint{type = 5, name = 'l1', end1 = 'goal', end2 = 'bub'}\n"
        "createJoint{type = 5, name = 'l2', end1 = 'bub', end2 = 'goal2'}\n"
        "createJoint{type = 5, name = 'l3', end1 = 'goal', end2 = 'a'}\n"
        "box('sensor', 16, 0) objects.world.sensor.sensorType = 'zone'\n"
        "createJoint{type = 5, name = 'l4', end1 = 'b', end2 = 'sensor'}\n");
    const lua::LuaTable world = m_host->getTable("objects").getTable("world");
    EXPECT_EQ(world.getTable("goal2").getString("linkedBubble"), "bub");
    const lua::LuaTable targets = world.getTable("bub").getTable("linkedTargets");
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets.getString(1), "goal");
    EXPECT_EQ(targets.getString(2), "goal2");
    // A goal linked to an ordinary object notes that object under linkedObject, separate from its
    // link to the bubble.
    EXPECT_EQ(world.getTable("goal").getString("linkedObject"), "a");
    EXPECT_EQ(world.getTable("b").getString("linkedObject"), "sensor");
    // With a sensor the reference goes both ways, so either end can find the other.
    EXPECT_EQ(world.getTable("sensor").getString("linkedObject"), "b");
}

// The name is stored beside the joint tables, directly in objects, so a script can find the menu's
// joint without searching.
TEST_F(JointNativesTest, AMenuJointNamesItselfInObjects) {
    run("createJoint{type = 3, name = 'wheel', end1 = 'a', end2 = 'b', isMenuJoint = true}");
    EXPECT_EQ(m_host->getTable("objects").getString("rotatingMenuJoint"), "wheel");
    EXPECT_TRUE(jointTable("wheel").getBoolean("isMenuJoint"));
}

TEST_F(JointNativesTest, DestroyingAJointOrALinkTakesItsTableAway) {
    // An unknown name is passed over without an error, as the last call shows.
    run("createJoint{type = 3, name = 'h', end1 = 'a', end2 = 'b'}\n"
        "createJoint{type = 5, name = 'l', end1 = 'a', end2 = 'b'}\n"
        "destroyJoint('l') destroyJoint('nothing')");
    EXPECT_TRUE(m_host->links().empty());
    // Removing the link leaves the world's count at 1, because the hinge is the one real joint.
    EXPECT_EQ(m_host->world()->GetJointCount(), 1);
    EXPECT_TRUE(m_host->getTable("objects").getTable("joints").isNil("l"));
    run("destroyJoint('h')");
    EXPECT_TRUE(m_host->joints().empty());
    EXPECT_EQ(m_host->world()->GetJointCount(), 0);
    EXPECT_TRUE(m_host->getTable("objects").getTable("joints").isNil("h"));
}

// Links and joints of the object are treated differently: a link marks the object at its other end
// for removal, while a real joint just goes. The joint between b and c does not touch a and
// survives.
TEST_F(JointNativesTest, RemovingAnObjectsJointsMarksItsLinkPartners) {
    run("box('c', 6, 0)\n"
        "createJoint{type = 5, name = 'l', end1 = 'a', end2 = 'b'}\n"
        "createJoint{type = 5, name = 'l2', end1 = 'c', end2 = 'a', destroyTimer = 3}\n"
        "createJoint{type = 3, name = 'h', end1 = 'a', end2 = 'b'}\n"
        "createJoint{type = 3, name = 'keep', end1 = 'b', end2 = 'c'}\n"
        "removeJointsFromObject('a')");
    EXPECT_TRUE(m_host->links().empty());
    ASSERT_EQ(m_host->joints().size(), 1u);
    EXPECT_EQ(m_host->joints()[0].name, "keep");
    EXPECT_EQ(m_host->world()->GetJointCount(), 1);
    EXPECT_TRUE(record("b").removalPending);
    // Link l gives no destroyTimer, so b gets the default of 1 second; c takes the 3 from l2,
    // although there a is the second end.
    EXPECT_FLOAT_EQ(record("b").removalTimer, 1.f);
    EXPECT_TRUE(record("c").removalPending);
    EXPECT_FLOAT_EQ(record("c").removalTimer, 3.f);
    EXPECT_FALSE(record("a").removalPending);
    const lua::LuaTable joints = m_host->getTable("objects").getTable("joints");
    // This differs from destroyJoint, which takes the link's table away as well.
    EXPECT_TRUE(joints.isTable("l")) << "a link's table stays";
    EXPECT_TRUE(joints.isNil("h"));
}

// The force has to be greater than the joint's own: 50 breaks 49.9 but not 50. The joint named
// fixed has a breakForce of 1 and holds, because it is not marked breakable.
TEST_F(JointNativesTest, BreakableJointsGoAtTheNextFrameWhenTheForceExceedsTheirs) {
    run("createJoint{type = 3, name = 'weak', end1 = 'a', end2 = 'b', breakable = true,"
        " breakForce = 49.9}\n"
        "createJoint{type = 3, name = 'even', end1 = 'a', end2 = 'b', breakable = true,"
        " breakForce = 50}\n"
        "createJoint{type = 3, name = 'fixed', end1 = 'a', end2 = 'b', breakForce = 1}\n"
        "removeBreakableJointsFromObject('a', 50)");
    ASSERT_EQ(m_host->joints().size(), 2u);
    EXPECT_EQ(m_host->joints()[0].name, "even");
    EXPECT_EQ(m_host->joints()[1].name, "fixed");
    ASSERT_EQ(m_host->jointsToDestroy().size(), 1u);
    EXPECT_EQ(m_host->jointsToDestroy()[0].name, "weak");
    EXPECT_TRUE(m_host->getTable("objects").getTable("joints").isNil("weak"));
    // The joint has left the list and the script's table at once, but the world still owns it, so
    // the count stays 3 until the next update.
    EXPECT_EQ(m_host->world()->GetJointCount(), 3);
    // The queue is worked off even when no time passes.
    m_host->update(0.f);
    EXPECT_TRUE(m_host->jointsToDestroy().empty());
    EXPECT_EQ(m_host->world()->GetJointCount(), 2);
}

// Box2D destroys the joints of a body together with the body. The queue therefore has to drop its
// entry when the object is removed, or the next update would destroy a joint that no longer
// exists.
TEST_F(JointNativesTest, AQueuedJointWhoseBodyGoesIsNotDestroyedTwice) {
    run("createJoint{type = 3, name = 'weak', end1 = 'a', end2 = 'b', breakable = true,"
        " breakForce = 1}\n"
        "removeBreakableJointsFromObject('b', 2)\n"
        "removeObject('a')");
    EXPECT_TRUE(m_host->jointsToDestroy().empty());
    m_host->update(0.f);
    EXPECT_EQ(m_host->world()->GetJointCount(), 0);
}

TEST_F(JointNativesTest, JointParametersChangeTheJointAndItsTable) {
    run("createJoint{type = 3, name = 'h', end1 = 'a', end2 = 'b'}\n"
        "setJointParameters{name = 'h', motor = true, motorSpeed = 2, maxTorque = 50,"
        " limit = true, lowerLimit = -1, upperLimit = 'no'}");
    auto& hinge = *static_cast<b2RevoluteJoint*>(joint());
    EXPECT_TRUE(hinge.IsMotorEnabled());
    EXPECT_FLOAT_EQ(hinge.GetMotorSpeed(), 2.f);
    EXPECT_FLOAT_EQ(hinge.GetMaxMotorTorque(), 50.f);
    EXPECT_TRUE(hinge.IsLimitEnabled());
    EXPECT_FLOAT_EQ(hinge.GetLowerLimit(), -1.f);
    // The text 'no' is not a number, so the upper limit keeps its default of pi while the other
    // fields of the same call take effect.
    EXPECT_FLOAT_EQ(hinge.GetUpperLimit(), lang::Math::PI);
    const lua::LuaTable t = jointTable("h");
    EXPECT_FLOAT_EQ(t.getNumber("lowerLimit"), -1.f);
    EXPECT_FLOAT_EQ(t.getNumber("maxTorque"), 50.f);
    EXPECT_TRUE(t.getBoolean("limit"));

    // Limits the wrong way round and numbers that are none are refused whole.
    EXPECT_EQ(failureOf("setJointParameters{name = 'h', motorSpeed = 5, lowerLimit = 4}"),
              "setJointParameters: The lower limit lies above the upper limit");
    EXPECT_EQ(failureOf("setJointParameters{name = 'h', motorSpeed = 0/0}"),
              "setJointParameters needs finite numbers");
    EXPECT_FLOAT_EQ(hinge.GetMotorSpeed(), 2.f);
    EXPECT_FLOAT_EQ(hinge.GetLowerLimit(), -1.f);

    run("createJoint{type = 4, name = 'p', end1 = 'a', end2 = 'b', worldAxisX = 1}\n"
        "setJointParameters{name = 'p', maxTorque = 7, upperLimit = 2}\n"
        "setJointParameters{name = 'nothing', motorSpeed = 1}");
    auto& slider = *static_cast<b2PrismaticJoint*>(joint(1));
    // A slider has no torque, so maxTorque sets its greatest motor force. The call for an unknown
    // joint name changes nothing and raises no error.
    EXPECT_FLOAT_EQ(slider.GetMaxMotorForce(), 7.f);
    EXPECT_FLOAT_EQ(slider.GetUpperLimit(), 2.f);
    EXPECT_FLOAT_EQ(slider.GetLowerLimit(), 0.f);
}

// A slider's translation counts from where the joint was made, so it is 0 here although a and c
// stand 5 apart. No step runs in this test, so position and angle stay 0 and just the limits and
// speeds change.
TEST_F(JointNativesTest, MotorSpeedsTurnRoundAtTheLimits) {
    run("box('c', 0, 5)\n"
        "createJoint{type = 3, name = 'r', end1 = 'a', end2 = 'b'}\n"
        "createJoint{type = 4, name = 'p', end1 = 'a', end2 = 'c', worldAxisY = 1, lowerLimit = 6,"
        " upperLimit = 8}\n"
        "setRevoluteJointSpeed('r', -1) setRevoluteJointSpeed('p', 9)");
    auto& hinge = *static_cast<b2RevoluteJoint*>(joint(0));
    auto& slider = *static_cast<b2PrismaticJoint*>(joint(1));
    EXPECT_FLOAT_EQ(hinge.GetMotorSpeed(), -1.f);
    EXPECT_FLOAT_EQ(slider.GetMotorSpeed(), 0.f) << "only revolute joints";

    // Translation 0 lies below the lower limit 6: with limit and motor off the prismatic
    // motor turns round all the same; the revolute one (angle 0 at its lower limit 0)
    // does not.
    run("setJointParameters{name = 'p', motor = false, limit = false, motorSpeed = -1}\n"
        "checkJointLimits('p') checkJointLimits('r')");
    EXPECT_FLOAT_EQ(slider.GetMotorSpeed(), 1.f);
    EXPECT_FLOAT_EQ(hinge.GetMotorSpeed(), -1.f);
    // Above its upper limit with both on, a positive speed turns round.
    run("setJointParameters{name = 'p', motor = true, limit = true, lowerLimit = -3,"
        " upperLimit = -2}\n"
        "checkJointLimits('p')");
    // The speed was left at 1 by the first turn; translation 0 lies above the new upper limit -2,
    // so it becomes -1.
    EXPECT_FLOAT_EQ(slider.GetMotorSpeed(), -1.f);
    run("setJointParameters{name = 'r', motor = true, limit = true}\n"
        "checkJointLimits('r')");
    // The hinge stands exactly on its lower limit 0 with speed -1. With motor and limit now on,
    // touching the limit is enough to turn it round.
    EXPECT_FLOAT_EQ(hinge.GetMotorSpeed(), 1.f);
    EXPECT_EQ(failureOf("setRevoluteJointSpeed('r', 1/0)"),
              "setRevoluteJointSpeed needs finite numbers");
    // Passes if the call raises no error; nothing else about it is checked.
    run("linkSensor('r')");
}

} // namespace
