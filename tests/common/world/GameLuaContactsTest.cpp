#include "host/GameLua.h"
#include "lua/LuaException.h"
#include "tests/common/WorldFixtures.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr float kStep = 1.f / 30.f;

/// Rules, callbacks and helpers of a game logic that records what the contact
/// handlers hand it: `calls` lists each callback with its arguments, numbers to four
/// places.
const char* const kGameRules =
    "setPhysicsEnabled(true)\n"
    "setWorldGravity(0, 0)\n"
    "blockTable.damageFactors = {\n"
    "  stone = {damageMultiplier = {wood = 2}, velocityMultiplier = {wood = 0.5}},\n"
    "  plain = {damageMultiplier = {}, velocityMultiplier = {}},\n"
    "}\n"
    "blockTable.blocks.ball = {material = 'rubber'}\n"
    "blockTable.blocks.homing = {material = 'rubber', specialty = 'HOMING'}\n"
    "blockTable.blocks.spikes = {damage = 3}\n"
    "blockTable.blocks.crate = {material = 'wood'}\n"
    "worldAttributes = {scoreDamageMultiplier = 2.9}\n"
    "scoreTable = {blocks = {score = 100}}\n"
    "deadBlocks = {}\n"
    "objects.joints = {}\n"
    "calls = ''\n"
    "function f(v)\n"
    "  if _G.type(v) == 'number' then return _G.string.format('%.4f', v) end\n"
    "  return _G.tostring(v)\n"
    "end\n"
    "function show(...)\n"
    "  local out = {}\n"
    "  for i = 1, _G.select('#', ...) do out[i] = f(_G.select(i, ...)) end\n"
    "  return _G.table.concat(out, ' ')\n"
    "end\n"
    "function projectileCollision(...) calls = calls .. 'P ' .. show(...) .. ';' end\n"
    "function blockCollision(...) calls = calls .. 'B ' .. show(...) .. ';' end\n"
    "function enterCollision(...) calls = calls .. 'E ' .. show(...) .. ';' end\n"
    "function exitCollision(...) calls = calls .. 'X ' .. show(...) .. ';' end\n"
    // A unit box of the density moving along x; projectiles are woken first.
    "function projectile(name, x, vx, density)\n"
    "  createBox(name, '', x, 0, 1, 1, density, 0.5, 0, true, true, 0)\n"
    "  setActive(name, true)\n"
    "  setLinearDamping(name, 0)\n"
    "  setVelocity(name, vx, 0)\n"
    "  objects.world[name].damageFactors = 'plain'\n"
    "  objects.world[name].definition = 'ball'\n"
    "end\n"
    "function block(name, x, vx, density)\n"
    "  createBox(name, '', x, 0, 1, 1, density, 0.5, 0, true, false, 0)\n"
    "  setVelocity(name, vx, 0)\n"
    "  objects.world[name].definition = 'crate'\n"
    "end\n";

class ContactsTest : public worldtest::HostFixture {
protected:
    ContactsTest() { run(kGameRules); }

    GameLua::RenderObjectData& record(const std::string& name) {
        return *m_host->renderObjects().at(name);
    }
    /// The value of a Lua expression, as text.
    std::string value(const std::string& expression) {
        run("result = show(" + expression + ")");
        return m_host->getString("result");
    }
    void step() { m_host->update(kStep); }
};

struct DamageCase {
    const char* what;
    /// Makes the objects and sets their tables; the step follows.
    const char* setup;
    /// Lua expressions read after the step, shown as show() shows them.
    const char* check;
    const char* expected;
};

// A projectile "p" of mass 2 at 10 m/s meets a resting block "o" of mass 1: impact
// |2 x 20| / 10 = 2 with the plain factors. Two blocks "a" (mass 2, 10 m/s) and "b"
// (mass 1, -5 m/s) meet with impact |20 + 5| / 10 = 2.5.
const DamageCase kDamageCases[] = {
    {"a block without strength takes no damage", "block('o', 0.95, 0, 1) projectile('p', 0, 10, 2)",
     "calls", "P p o 2.0000 0.0000;"},
    {"impact less defence comes off the strength",
     "block('o', 0.95, 0, 1) projectile('p', 0, 10, 2)\n"
     "objects.world.o.strength = 5 objects.world.o.defence = 0.5",
     "calls, objects.world.o.strength, deadBlocks.o == nil", "P p o 2.0000 1.0000; 3.5000 true"},
    {"the projectile's damage multiplier for the block's material scales the impact",
     "block('o', 0.95, 0, 1) projectile('p', 0, 10, 2)\n"
     "objects.world.p.damageFactors = 'stone' objects.world.o.material = 'wood'\n"
     "objects.world.o.strength = 10",
     "calls, objects.world.o.strength", "P p o 4.0000 4.0000; 6.0000"},
    {"a homing projectile that has not hit yet deals one fifth",
     "block('o', 0.95, 0, 1) projectile('p', 0, 10, 2)\n"
     "objects.world.p.definition = 'homing' objects.world.o.strength = 10",
     "calls, objects.world.o.strength", "P p o 2.0000 0.0000; 9.6000"},
    {"a homing projectile that has hit before deals all",
     "block('o', 0.95, 0, 1) projectile('p', 0, 10, 2)\n"
     "objects.world.p.definition = 'homing' objects.world.p.hasCollided = true\n"
     "objects.world.o.strength = 10",
     "calls, objects.world.o.strength", "P p o 2.0000 2.0000; 8.0000"},
    {"a destroyed block reports its strength and slows the projectile after the step",
     "block('o', 0.95, 0, 1) projectile('p', 0, 10, 2)\n"
     "objects.world.p.damageFactors = 'stone' objects.world.o.material = 'wood'\n"
     "objects.world.o.strength = 1.5",
     "calls, objects.world.o.strength, deadBlocks.o == objects.world.o, getLinearVelocity('p')",
     // k = min(1, 0.5 x (4 - 1.5) / 4) = 0.3125
     "P p o 4.0000 1.0000; -2.5000 true 3.1250 0.0000"},
    {"the legacy path slows the projectile at once",
     "block('o', 0.95, 0, 1) projectile('p', 0, 10, 2)\n"
     "objects.world.p.useLegacyCollisionPath = true objects.world.o.strength = 1.9\n"
     "function projectileCollision(...) calls = show(...) .. ' ' .. show(getLinearVelocity('p')) "
     "end",
     // k = -1.75 x 10 x -0.1 / (2 x 2) = 0.4375
     "calls, deadBlocks.o ~= nil", "p o 2.0000 1.0000 4.3750 0.0000 true"},
    {"two projectiles of one speed: the impact uses the second one's mass",
     "projectile('p1', 0, 5, 2) projectile('p2', 0.95, -5, 3)", "calls", "P p1 p2 1.5000 0.0000;"},
    {"blocks take impact less defence each, and the score counts it",
     "block('a', 0, 10, 2) block('b', 0.95, -5, 1)\n"
     "objects.world.a.strength = 10 objects.world.a.defence = 1\n"
     "objects.world.b.strength = 10",
     // A: 10 - floor(1.5); B: 10 - floor(2.5); score 100 + floor(1.5 + 2.5) x 2
     "calls, objects.world.a.strength, objects.world.b.strength, scoreTable.blocks.score",
     "B a b 2.5000 true false 2.0000; 9.0000 8.0000 108.0000"},
    {"defences above the impact stop the hit on both sides",
     "block('a', 0, 10, 2) block('b', 0.95, -5, 1)\n"
     "objects.world.a.strength = 10 objects.world.a.defence = 5\n"
     "objects.world.b.strength = 10 objects.world.b.defence = 5",
     "calls, objects.world.a.strength, scoreTable.blocks.score",
     "B a b 2.5000 false false 0.0000; 10.0000 100.0000"},
    {"a block without strength breaks through",
     "block('a', 0, 10, 2) block('b', 0.95, -5, 1)\n"
     "objects.world.b.strength = 10 objects.world.b.defence = 5",
     "calls, scoreTable.blocks.score", "B a b 2.5000 true false 0.0000; 100.0000"},
    {"a destroyed block scores its strength",
     "block('a', 0, 10, 2) block('b', 0.95, -5, 1) objects.world.b.strength = 2",
     "calls, objects.world.b.strength, deadBlocks.b == objects.world.b, scoreTable.blocks.score",
     "B a b 2.5000 true false 2.0000; 0.0000 true 104.0000"},
    {"a block's factors multiply the damage the other block takes",
     "block('a', 0, 10, 2) block('b', 0.95, -5, 1)\n"
     "objects.world.a.damageFactors = 'stone' objects.world.b.material = 'wood'\n"
     "objects.world.a.strength = 10 objects.world.b.strength = 10",
     // A takes 2.5, B 5; the score adds impact - defence for each: 100 + 5 x 2
     "calls, objects.world.a.strength, objects.world.b.strength, scoreTable.blocks.score",
     "B a b 2.5000 true false 5.0000; 8.0000 5.0000 110.0000"},
    {"the score multiplier is truncated toward zero",
     "block('a', 0, 10, 2) block('b', 0.95, -5, 1) objects.world.b.strength = 10\n"
     "worldAttributes.scoreDamageMultiplier = -1.9",
     // 100 + floor(2.5) x -1
     "scoreTable.blocks.score", "98.0000"},
    {"a damage zone's damage is the impact of the block pair",
     "block('z', 0, 0, 1) block('b', 0.95, 0, 1) setAsSensor('z', true)\n"
     "setObjectParameter('z', 21, 6) objects.world.z.definition = 'spikes'\n"
     "objects.world.b.strength = 10",
     "calls, objects.world.b.strength", "E z b;B z b 3.0000 true false 3.0000; 7.0000"},
    {"a special sensor of kind 5 stops a block pair after the sensor stage",
     "block('z', 0, 0, 1) block('b', 0.95, 0, 1) setAsSensor('z', true)\n"
     "setObjectParameter('z', 21, 5) objects.world.z.definition = 'spikes'\n"
     "setObjectParameter('b', 21, 6)\n"
     "objects.world.b.strength = 10",
     "calls, objects.world.b.strength", "E z b; 10.0000"},
};

class DamageTest : public ContactsTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamageTest, TheContactGivesTheCallbacksAndTablesTheirNumbers) {
    run(GetParam().setup);
    step();
    EXPECT_EQ(value(GetParam().check), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, DamageTest, testing::ValuesIn(kDamageCases));

TEST_F(ContactsTest, AProjectileThatDestroysABlockGoesThroughIt) {
    run("block('o', 0.95, 0, 1) projectile('p', 0, 10, 2) objects.world.o.strength = 1");
    step();
    EXPECT_EQ(value("deadBlocks.o ~= nil"), "true");
    // Without the contact's response the block is not pushed.
    EXPECT_EQ(value("getLinearVelocity('o')"), "0.0000 0.0000");
    EXPECT_TRUE(record("p").launchTime >= 0.f);
}

TEST_F(ContactsTest, AHitStartsTheWobblesTheObjectsAllow) {
    // The frame animates the wobbles and ends those without damping, so the world is
    // stepped alone.
    run("block('o', 0.95, 0, 1) projectile('p', 0, 10, 2) setObjectParameter('o', 6, 1)");
    m_host->world()->Step(kStep, 8, 3);
    // a = min(0.1, 0.02 x 2)
    EXPECT_TRUE(record("p").wobbling);
    EXPECT_FLOAT_EQ(record("p").wobbleStartAmplitude, 0.04f);
    EXPECT_TRUE(record("o").wobbling);
    EXPECT_FLOAT_EQ(record("o").wobbleStartAmplitude, 0.04f);

    run("block('o2', 10.95, 0, 1) projectile('p2', 10, 10, 2)");
    m_host->world()->Step(kStep, 8, 3);
    EXPECT_FALSE(record("o2").wobbling) << "no damping, no wobble";
}

// Box2D hands the contacts that begin in one step over in an order of its own, so what
// two hits of one step leave behind must not depend on it.
class ContactOrderTest : public ContactsTest, public testing::WithParamInterface<bool> {};

TEST_P(ContactOrderTest, TheStrongestHitOfAStepDecidesTheWobbleAndTheSlowestTheProjectile) {
    // A weak and a strong projectile hit one wobbling block from both sides; a fast
    // projectile destroys two blocks in one step.
    const std::string weak = "projectile('weak', -0.95, 5, 1)";
    const std::string strong = "projectile('strong', 0.95, -20, 1)";
    const std::string target = "block('o', 0, 0, 1) setObjectParameter('o', 6, 1)";
    const std::string right = "block('right', 10.95, 0, 1) objects.world.right.strength = 1";
    const std::string left = "block('left', 9.05, 0, 1) objects.world.left.strength = 1.5";
    const std::string fast = "projectile('fast', 10, 10, 2)";
    // The creation order decides Box2D's order of the contacts.
    if (GetParam())
        run(target + "\n" + weak + "\n" + strong + "\n" + right + "\n" + left + "\n" + fast);
    else
        run(strong + "\n" + weak + "\n" + target + "\n" + fast + "\n" + left + "\n" + right);
    m_host->world()->Step(kStep, 8, 3);
    EXPECT_EQ(value("deadBlocks.right ~= nil, deadBlocks.left ~= nil"), "true true");
    // a = min(0.1, 0.02 x 20 x 1 / 10) beats 0.02 x 5 / 10.
    EXPECT_FLOAT_EQ(record("o").wobbleStartAmplitude, 0.04f);
    // Impact 2 on both: the right block leaves k = (2 - 1) / 2, the left one (2 - 1.5) / 2.
    EXPECT_TRUE(record("fast").velocityPending);
    EXPECT_FLOAT_EQ(record("fast").pendingVelocityX, 2.5f);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ContactOrderTest, testing::Bool());

TEST_F(ContactsTest, AnImpactBreaksOnlyTheJointsWhoseForceItExceeds) {
    run("block('o', 0.95, 0, 1) projectile('p', 0, 10, 2)\n"
        "block('far', 5, 0, 1)\n"
        // The impact is 2: the first joint breaks, the second holds at its threshold.
        "createJoint{type = 3, name = 'weak', end1 = 'o', end2 = 'far', breakable = true,"
        " breakForce = 1.99}\n"
        "createJoint{type = 3, name = 'even', end1 = 'o', end2 = 'far', breakable = true,"
        " breakForce = 2}\n");
    ASSERT_EQ(m_host->joints().size(), 2u);
    step();
    EXPECT_EQ(value("calls"), "P p o 2.0000 0.0000;");
    EXPECT_EQ(value("objects.joints.weak == nil, objects.joints.even ~= nil"), "true true");
    ASSERT_EQ(m_host->joints().size(), 1u);
    EXPECT_EQ(m_host->joints()[0].name, "even");
    EXPECT_TRUE(m_host->jointsToDestroy().empty()) << "the frame destroyed it";
    EXPECT_EQ(m_host->world()->GetJointCount(), 1);
}

TEST_F(ContactsTest, LeavingAKillingVolumeStopsAProjectileLikeObjectInOneStep) {
    // The volume is the second fixture of the pair, so the contact forms.
    run("block('mover', 0, 6, 1) setObjectParameter('mover', 1, 1)\n"
        "block('volume', 0.5, 0, 0) setAsSensor('volume', true)\n"
        "setObjectParameter('volume', 19, 1)\n"
        "block('damped', 20, 6, 1) setObjectParameter('damped', 34, 1)\n"
        "block('volume2', 20.5, 0, 0) setAsSensor('volume2', true)\n"
        "setObjectParameter('volume2', 19, 1)\n");
    step();
    // The two contacts begin in the same step, in an order that is Box2D's business.
    const std::string entered = value("calls");
    EXPECT_NE(entered.find("E mover volume;"), std::string::npos) << entered;
    EXPECT_NE(entered.find("E damped volume2;"), std::string::npos) << entered;
    run("calls = ''");
    // Out of the unit volume after a few steps at 6 m/s.
    for (int i = 0; i < 10 && value("calls").empty(); ++i)
        step();
    const std::string left = value("calls");
    EXPECT_NE(left.find("X mover volume;"), std::string::npos) << left;
    EXPECT_NE(left.find("X damped volume2;"), std::string::npos) << left;
    EXPECT_EQ(value("getLinearVelocity('mover')"), "0.0000 0.0000");
    EXPECT_FLOAT_EQ(record("mover").body->GetLinearDamping(), 100.f);
    // Marked for removal, which the frame carries out at once (no timer): no strength.
    EXPECT_EQ(value("objects.world.damped.strength, objects.world.mover.strength"), "0.0000 nil");
    EXPECT_FLOAT_EQ(record("damped").body->GetLinearDamping(), 100.f);
}

TEST_F(ContactsTest, AScriptErrorInAContactHandlerIsRaisedAfterTheStep) {
    run("block('a', 0, 10, 2) block('b', 0.95, -5, 1)\n"
        "block('c', 10, 10, 2) block('d', 10.95, -5, 1)\n"
        "function blockCollision(a, b) calls = calls .. a .. b; _G.error('broken rules') end");
    std::string message;
    try {
        step();
    } catch (const lua::LuaException& e) {
        message = e.getMessage().format();
    }
    EXPECT_NE(message.find("broken rules"), std::string::npos) << message;
    // The step finished and let go of the world; the second contact was not handed on.
    EXPECT_FALSE(m_host->world()->IsLocked());
    EXPECT_EQ(value("#calls"), "2.0000");
    // The world goes on: objects can be made and the next frame steps.
    run("function blockCollision() end block('e', 30, 0, 1)");
    step();
    EXPECT_EQ(m_host->world()->GetBodyCount(), 5);
}

TEST_F(ContactsTest, AScriptErrorWhileAnObjectIsRemovedIsRaisedByTheRemoval) {
    run("block('s', 0, 0, 1) setAsSensor('s', true) block('o', 0.5, 0, 1)");
    step();
    ASSERT_EQ(value("calls"), "E s o;");
    run("function exitCollision() _G.error('no exit') end");
    const std::string message = failureOf("removeObject('o')");
    EXPECT_NE(message.find("no exit"), std::string::npos) << message;
    EXPECT_EQ(m_host->renderObjects().count("o"), 0u);
    EXPECT_EQ(m_host->world()->GetBodyCount(), 1);
    EXPECT_EQ(m_host->world()->GetContactCount(), 0);
}

TEST_F(ContactsTest, EndingAContactWakesBothBodies) {
    run("block('s', 0, 0, 1) setAsSensor('s', true) block('o', 0.5, 0, 1)");
    step();
    record("o").body->SetAwake(false);
    run("removeObject('s')");
    EXPECT_TRUE(record("o").body->IsAwake());
}

/// A contact's records, from a fixture pair of two boxes made by the fixture.
struct FilterCase {
    const char* what;
    std::function<void(GameLua::RenderObjectData& a, GameLua::RenderObjectData& b)> set;
    bool collide;
};

TEST_F(ContactsTest, TheFilterAppliesTheFirstRuleThatFits) {
    using R = GameLua::RenderObjectData;
    const FilterCase kCases[] = {
        {"ordinary objects", [](R&, R&) {}, true},
        {"a killing volume meets a special sensor",
         [](R& a, R& b) {
             a.isKillingVolume = true;
             b.objectType = 7;
             b.collisionEnabled = false;
         },
         true},
        {"collisions disabled", [](R& a, R&) { a.collisionEnabled = false; }, false},
        {"kind 7 and a projectile",
         [](R& a, R& b) {
             a.isProjectile = true;
             b.objectType = 7;
         },
         false},
        {"a killing volume first", [](R& a, R&) { a.isKillingVolume = true; }, false},
        {"a killing volume second", [](R&, R& b) { b.isKillingVolume = true; }, true},
        {"a killing volume second and a side that ignores it",
         [](R& a, R& b) {
             b.isKillingVolume = true;
             a.ignoresSpecialSensors = true;
         },
         false},
        {"kinds 5 and 7",
         [](R& a, R& b) {
             a.objectType = 5;
             b.objectType = 7;
         },
         false},
        {"kind 6 and a projectile",
         [](R& a, R& b) {
             a.objectType = 6;
             b.isProjectile = true;
         },
         false},
        {"passes the immovable",
         [](R& a, R& b) {
             a.passesImmovable = true;
             b.material = 5;
             b.isProjectile = true;
         },
         false},
        {"a projectile and kind 5",
         [](R& a, R& b) {
             a.isProjectile = true;
             b.objectType = 5;
         },
         true},
        {"kind 6 and kind 5",
         [](R& a, R& b) {
             a.objectType = 6;
             b.objectType = 5;
         },
         true},
        {"one of kind 5", [](R&, R& b) { b.objectType = 5; }, false},
    };
    auto& a = addBox("fa", 0.f, 0.f);
    auto& b = addBox("fb", 5.f, 0.f);
    b2Fixture* fa = a.body->GetFixtureList();
    b2Fixture* fb = b.body->GetFixtureList();
    for (const auto& c : kCases) {
        for (R* r : {&a, &b}) {
            r->isKillingVolume = r->isProjectile = r->passesImmovable = false;
            r->ignoresSpecialSensors = false;
            r->collisionEnabled = true;
            r->objectType = -1;
            r->material = 0;
        }
        c.set(a, b);
        EXPECT_EQ(m_host->ShouldCollide(fa, fb), c.collide) << c.what;
    }
    // A fixture without a record always collides, and the listeners pass it by.
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* plain = m_host->world()->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2Fixture* bare = plain->CreateFixture(&box, 1.f);
    a.collisionEnabled = false;
    EXPECT_TRUE(m_host->ShouldCollide(fa, bare));
    EXPECT_TRUE(m_host->ShouldCollide(bare, fa));
}

TEST_F(ContactsTest, ARecordlessFixtureIsIgnoredByTheListeners) {
    run("block('a', 0, 0, 1) objects.world.a.strength = 1");
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0.9f, 0.f);
    def.linearVelocity.Set(-50.f, 0.f);
    b2Body* plain = m_host->world()->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    plain->CreateFixture(&box, 1.f);
    step();
    EXPECT_EQ(value("calls, objects.world.a.strength"), " 1.0000");
    EXPECT_GT(m_host->world()->GetContactCount(), 0);
}

} // namespace
