/*
 * Checks the Box2D world that a host owns: what a reset leaves behind, how long an applied force
 * lasts, and how bodies are found and replaced by name. The tests act through the fixture's host,
 * then compare Box2D's own state with the host's map of records. Body and record counts are read
 * side by side because the two are stored separately and can drift apart.
 */
#include "host/GameLua.h"
#include "lua/LuaException.h"
#include "tests/common/WorldFixtures.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_contact_manager.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PhysicsWorldTest : public worldtest::HostFixture {};

TEST_F(PhysicsWorldTest, ANewWorldIsEmptyWithoutGravityAndListensThroughTheHost) {
    addBox("box", 0.f, 0.f);
    m_host->resetPhysicsWorld(b2Vec2(0.f, 0.f), true);
    b2World& world = *m_host->world();
    EXPECT_EQ(world.GetBodyCount(), 0);
    EXPECT_EQ(world.GetGravity().x, 0.f);
    EXPECT_EQ(world.GetGravity().y, 0.f);
    EXPECT_TRUE(world.GetAllowSleeping());
    // With automatic clearing off, Box2D keeps applied forces from one Step to the next until
    // ClearForces is called, so whoever steps the world must clear them.
    EXPECT_FALSE(world.GetAutoClearForces());
    EXPECT_EQ(world.GetContactManager().m_contactListener, m_host.ptr());
    EXPECT_EQ(world.GetContactManager().m_contactFilter, m_host.ptr());

    m_host->resetPhysicsWorld(b2Vec2(1.f, 2.f), false);
    EXPECT_FALSE(m_host->world()->GetAllowSleeping());
    EXPECT_EQ(m_host->world()->GetGravity().y, 2.f);
    // The old world's records are left for the level loaders; the host still frees
    // them when it goes.
    EXPECT_EQ(m_host->renderObjects().size(), 1u);
    m_host->getTable("objects").setTable("world", lua::LuaTable(m_lua.ptr()));
}

TEST_F(PhysicsWorldTest, AForceThatAScriptAppliesActsForOneFixedStepOnly) {
    m_host->setPhysicsEnabled(true);
    auto& box = addBox("box", 0.f, 0.f);
    const float mass = box.body->GetMass();
    // A force of 30 x mass accelerates the box by 30 m/s², so one step of 1/30 s adds 1 m/s. If
    // the force survived into the second step, the speed would be 2.
    box.body->ApplyForceToCenter(b2Vec2(30.f * mass, 0.f), true);
    m_host->update(0.1f); // two steps
    EXPECT_NEAR(box.body->GetLinearVelocity().x, 1.f, 1e-5f);
}

TEST_F(PhysicsWorldTest, BodiesAreFoundByTheirExactName) {
    auto& box = addBox("Box", 0.f, 0.f);
    addBox("box", 5.f, 0.f);
    EXPECT_EQ(m_host->getBody("Box"), box.body);

    std::vector<std::string> order;
    for (const auto& [name, record] : m_host->renderObjects())
        order.push_back(name);
    // Names sort by character code, so the capital B comes first and the two spellings stay
    // separate keys.
    EXPECT_EQ(order, (std::vector<std::string>{"Box", "box"}));

    // The exception text does not say which name was missing; the name goes to standard output, so
    // that is captured too.
    testing::internal::CaptureStdout();
    try {
        m_host->getBody("BOX");
        ADD_FAILURE() << "an unknown name was found";
    } catch (const lua::LuaException& e) {
        EXPECT_EQ(e.getMessage().format(), "Body not found!");
    }
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Body name : BOX"), std::string::npos);
    // A failed lookup must not leave an empty record under the unknown name.
    EXPECT_EQ(m_host->renderObjects().size(), 2u);
}

TEST_F(PhysicsWorldTest, ANameUsedAgainReleasesTheOldBodyAndRecord) {
    addBox("twin", 0.f, 0.f);
    auto& second = addBox("twin", 5.f, 0.f);
    EXPECT_EQ(m_host->getBody("twin"), second.body);
    // The count shows that the first body was destroyed and not merely dropped from the map.
    EXPECT_EQ(m_host->world()->GetBodyCount(), 1);
    EXPECT_EQ(m_host->world()->GetBodyList(), second.body);
    EXPECT_EQ(m_host->renderObjects().size(), 1u);
}

} // namespace
