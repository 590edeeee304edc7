/*
 * Drives the Lua natives that create, change and remove physics objects, and checks the result
 * wherever an object is kept: its table in objects.world, its render record, its Box2D body and
 * fixtures, and the draw batches. A test runs script text through run, or through failureOf when
 * it wants the error text, and reads back through worldEntry, record, body and batchesOf. Bodies
 * move only when m_host->update follows setPhysicsEnabled(true). Creating an object under a name
 * already in use replaces the earlier one, and many loops lean on this to start each case fresh.
 * The later parts add joints and links for removal, and a contact listener that calls natives from
 * inside a world step.
 */
#include "game/CompoSpriteSet.h"
#include "game/SpriteSheet.h"
#include "host/GameLua.h"
#include "lang/Math.h"
#include "lua/LuaException.h"
#include "tests/common/WorldFixtures.h"
#include "tests/game/ResourceTestSupport.h"
#include "tests/io/TestFiles.h"
#include "world/BodyRules.h"
#include "world/RenderObjectData.h"
#include "world/SpriteLookup.h"

#include <box2d/b2_contact.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_polygon_shape.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using worldtest::NamedSprites;

// Extends the shared host fixture with a short way to make unit boxes and with a sprite lookup
// that stays unused until a test hands it to the host.
class PhysicsObjectNativesTest : public worldtest::HostFixture {
protected:
    // The host holds only a pointer to the lookup. This body runs before m_sprites and the base
    // fixture are destroyed, so the pointer is cleared while its target still exists and the
    // host's own teardown cannot reach a dead member.
    ~PhysicsObjectNativesTest() override { m_host->setSpriteLookup(nullptr); }

    // Builds the createBox call as text: a 1 by 1 box with friction 0.5, restitution 0.1,
    // collisions on and z order 0. With the default density the mass is 1, which keeps expected
    // speeds simple; density 0 makes the body static. std::to_string writes six decimals, so finer
    // positions are lost, and a quote in the name would end the Lua string early.
    void box(const std::string& name, float x = 0.f, float y = 0.f, float density = 1.f,
             bool projectile = false) {
        run("createBox('" + name + "', '', " + std::to_string(x) + ", " + std::to_string(y) +
            ", 1, 1, " + std::to_string(density) + ", 0.5, 0.1, true, " +
            (projectile ? "true" : "false") + ", 0)");
    }

    // Lent to the host by address through setSpriteLookup, so it has to stay a member here and not
    // be a local of a test.
    NamedSprites m_sprites;
};

TEST_F(PhysicsObjectNativesTest, LevelLimitsAreStoredTruncatedTowardZero) {
    // The last row holds the edge cases. 1e20 does not fit an int, and a plain C++ cast of it
    // would be undefined, so the expected result is clamped to INT_MIN or INT_MAX. -0.5 and 0.99
    // both become 0, where rounding down would turn the first into -1.
    const struct {
        const char* call;
        GameLua::LevelLimits limits;
    } kCases[] = {
        {"setLevelLimits(-10.7, -3.2, 100.9, 20.5)", {-10, -3, 100, 20}},
        {"setLevelLimits(0, 0, 0, 0)", {0, 0, 0, 0}},
        {"setLevelLimits(-1e20, -0.5, 1e20, 0.99)", {INT_MIN, 0, INT_MAX, 0}},
    };
    // Read before the first call, to pin the values a new host starts with.
    const GameLua::LevelLimits before = m_host->levelLimits();
    EXPECT_EQ(before.left, 0);
    EXPECT_EQ(before.bottom, 0);
    for (const auto& c : kCases) {
        run(c.call);
        const GameLua::LevelLimits limits = m_host->levelLimits();
        EXPECT_EQ(limits.left, c.limits.left) << c.call;
        EXPECT_EQ(limits.top, c.limits.top) << c.call;
        EXPECT_EQ(limits.right, c.limits.right) << c.call;
        EXPECT_EQ(limits.bottom, c.limits.bottom) << c.call;
    }
}

TEST_F(PhysicsObjectNativesTest, RecordFlagsAreSetByName) {
    auto& box = addBox("box", 0.f, 0.f);
    run("setRecordVelocity('box', true)\nsetRevertGravity('box', true)");
    EXPECT_TRUE(box.recordVelocity);
    EXPECT_TRUE(box.revertGravity);
    // Clearing the flags again proves that the argument is stored, and not merely that a call
    // raises the flag.
    run("setRecordVelocity('box', false)\nsetRevertGravity('box', false)");
    EXPECT_FALSE(box.recordVelocity);
    EXPECT_FALSE(box.revertGravity);
}

TEST_F(PhysicsObjectNativesTest, AnUnknownNameIsAScriptErrorThatInsertsNothing) {
    addBox("box", 0.f, 0.f);
    // Names are matched with their case, so 'Box' is as unknown as 'nobody' although 'box' exists.
    // The size check guards against a map lookup that would insert an empty record for a missing
    // name.
    for (const char* call :
         {"setRecordVelocity('nobody', true)", "setRevertGravity('nobody', true)",
          "setRecordVelocity('Box', true)"}) {
        EXPECT_NE(failureOf(call).find("Body not found!"), std::string::npos) << call;
        EXPECT_EQ(m_host->renderObjects().size(), 1u) << call;
    }
}

TEST_F(PhysicsObjectNativesTest, WrongArgumentTypesAreRefused) {
    // Lua treats the number 1 as true in a condition, yet a native that wants a boolean refuses
    // it. Only the presence of an error is checked here, not its wording.
    for (const char* call : {"setPhysicsEnabled(1)", "setLevelLimits('a', 0, 0, 0)",
                             "setRecordVelocity('box', 'yes')"})
        EXPECT_FALSE(failureOf(call).empty()) << call;
}

TEST_F(PhysicsObjectNativesTest, SetPhysicsEnabledSwitchesTheFixedSteps) {
    run("setPhysicsEnabled(true)");
    m_host->update(0.05f);
    // The trace keeps growing across updates. The first update adds ARCU and the second only U, so
    // the first three letters come from work that runs while physics is enabled, and U from work
    // that runs in either state.
    EXPECT_EQ(trace(), "ARCU");
    run("setPhysicsEnabled(false)");
    m_host->update(0.05f);
    EXPECT_EQ(trace(), "ARCUU");
}

// Creating simple shapes.

TEST_F(PhysicsObjectNativesTest, DensityDecidesWhetherAShapeIsStaticAndGivesItsMass) {
    // Density 0 gives a static body for the box, circle and polygon here. Density 100 does so for
    // a box but not for a circle, and 99.5 is still dynamic. Dynamic mass is density times area:
    // 99.5 * 2 * 1 = 199 for the box, 3 * 2 = 6 for the triangle. The rows must stay in this
    // order, because the second polygon and the line use the vertices that the first polygon's row
    // put in the list.
    const struct {
        const char* call;
        b2BodyType type;
        float mass;
        float fixtureDensity;
    } kCases[] = {
        {"createBox('o', '', 0, 0, 2, 1, 1, 0.5, 0.1, true, false, 3)", b2_dynamicBody, 2.f, 1.f},
        {"createBox('o', '', 0, 0, 2, 1, 100, 0.5, 0.1, true, false, 3)", b2_staticBody, 0.f,
         100.f},
        {"createBox('o', '', 0, 0, 2, 1, 0, 0.5, 0.1, true, false, 3)", b2_staticBody, 0.f, 0.f},
        {"createBox('o', '', 0, 0, 2, 1, 99.5, 0.5, 0.1, true, false, 3)", b2_dynamicBody, 199.f,
         99.5f},
        {"createCircle('o', '', 0, 0, 1, 100, 0.5, 0.1, true, false, 3)", b2_dynamicBody,
         100.f * lang::Math::PI, 100.f},
        {"createCircle('o', '', 0, 0, 1, 0, 0.5, 0.1, true, false, 3)", b2_staticBody, 0.f, 0.f},
        {"clearVertices() addVertex(0, 0) addVertex(2, 0) addVertex(0, 2)\n"
         "createPolygon('o', '', 0, 0, 0, 0, 0, 0.5, 0.1, true, false, 3)",
         b2_staticBody, 0.f, 0.f},
        {"createPolygon('o', '', 0, 0, 0, 0, 3, 0.5, 0.1, true, false, 3)", b2_dynamicBody, 6.f,
         3.f},
        // Edges have no area; a dynamic body without mass weighs 1.
        {"createLineShape('o', '', 0, 0, 0, 0, 5, 0.5, 0.1, true, false, 3)", b2_dynamicBody, 1.f,
         5.f},
    };
    for (const auto& c : kCases) {
        run(c.call);
        EXPECT_EQ(body("o").GetType(), c.type) << c.call;
        EXPECT_FLOAT_EQ(body("o").GetMass(), c.mass) << c.call;
        // The script's table carries the same mass as the body, so it has to be written after the
        // fixtures are attached or worked out the same way.
        EXPECT_FLOAT_EQ(worldEntry("o").getNumber("mass"), c.mass) << c.call;
        // The fixture keeps the density it was given even on a static body: the box with density
        // 100 reports mass 0 but fixture density 100.
        EXPECT_EQ(body("o").GetFixtureList()->GetDensity(), c.fixtureDensity) << c.call;
        // Every row creates 'o' again. A count of 1 shows that the body of the previous row was
        // destroyed and not just dropped from the records.
        EXPECT_EQ(m_host->world()->GetBodyCount(), 1) << c.call;
    }
}

TEST_F(PhysicsObjectNativesTest, AShapesTableHoldsExactlyItsKindsKeys) {
    // pairs visits keys in no fixed order, so keysOf sorts them before joining; only then can the
    // list be compared as one string. Comparing the whole list also catches a key too many, which
    // single lookups would miss.
    run("clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)\n"
        "createBox('b', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)\n"
        "createCircle('c', '', 3, 0, 0.5, 1, 0.5, 0, true, false, 0)\n"
        "createPolygon('p', '', 6, 0, 1, 1, 1, 0.5, 0, true, false, 0)\n"
        "createLineShape('l', '', 9, 0, 1, 1, 0, 0.5, 0, true, false, 0)\n"
        "function keysOf(name)\n"
        "  local keys = {}\n"
        "  for k in _G.pairs(objects.world[name]) do keys[#keys + 1] = k end\n"
        "  _G.table.sort(keys)\n"
        "  return _G.table.concat(keys, ' ')\n"
        "end\n"
        "boxKeys, circleKeys = keysOf('b'), keysOf('c')\n"
        "polygonKeys, lineKeys = keysOf('p'), keysOf('l')");
    const std::string common =
        "angle animFrame animThresholdTimer animTimer collisionEnabled density "
        "friction ";
    // The expected text has to follow the byte order of table.sort: x, xVel, y, yVel, z_order. A
    // circle has radius between name and restitution in place of height and width, so it gets its
    // own string further down.
    const std::string sized = common + "height mass name restitution sprite type width x xVel y "
                                       "yVel z_order";
    EXPECT_EQ(m_host->getString("boxKeys"), sized);
    EXPECT_EQ(m_host->getString("polygonKeys"), sized);
    EXPECT_EQ(m_host->getString("lineKeys"), sized);
    EXPECT_EQ(m_host->getString("circleKeys"),
              common + "mass name radius restitution sprite type x xVel y yVel z_order");
}

TEST_F(PhysicsObjectNativesTest, EachShapesTableIsItsOwnAndStartsFromItsKindsValues) {
    // A script's writes into one object's table never show in the next one's.
    const struct {
        const char* first;
        const char* second;
        const char* type;
    } kCases[] = {
        {"createBox('a', 'none', 1, 2, 1, 1, 1, 0.5, 0, true, false, 0)",
         "createBox('b', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)", "box"},
        {"createCircle('a', 'none', 1, 2, 0.5, 1, 0.5, 0, true, false, 0)",
         "createCircle('b', '', 0, 0, 0.5, 1, 0.5, 0, true, false, 0)", "circle"},
        {"createPolygon('a', '', 1, 2, 1, 1, 1, 0.5, 0, true, false, 0)",
         "createPolygon('b', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)", "polygon"},
        {"createLineShape('a', '', 1, 2, 1, 1, 0, 0.5, 0, true, false, 0)",
         "createLineShape('b', '', 0, 0, 1, 1, 0, 0.5, 0, true, false, 0)", "line"},
    };
    for (const auto& c : kCases) {
        // The script changes a between the two creations. If the tables of one kind shared a
        // common start table by reference, b would begin with angle 5, xVel 3 and animFrame 7.
        // Replacing objects.world first gives each kind an empty table to start from.
        run(std::string("objects.world = {}\n"
                        "clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)\n") +
            c.first +
            "\nlocal a = objects.world.a\n"
            "a.angle, a.xVel, a.animFrame, a.type, a.sprite, a.extra = 5, 3, 7, 'x', 'y', 1\n" +
            c.second);
        const lua::LuaTable a = worldEntry("a");
        const lua::LuaTable b = worldEntry("b");
        EXPECT_EQ(a.getNumber("angle"), 5.f) << c.type;
        EXPECT_EQ(a.getString("sprite"), "y") << c.type;
        EXPECT_EQ(b.getString("name"), "b") << c.type;
        EXPECT_EQ(b.getString("type"), c.type) << c.type;
        EXPECT_EQ(b.getString("sprite"), "") << c.type;
        EXPECT_EQ(b.getNumber("angle"), 0.f) << c.type;
        EXPECT_EQ(b.getNumber("xVel"), 0.f) << c.type;
        EXPECT_EQ(b.getNumber("animFrame"), 1.f) << c.type;
        EXPECT_EQ(b.getNumber("x"), 0.f) << c.type;
        // A key that the script added, and no native knows, must not reach the next object either.
        EXPECT_TRUE(b.isNil("extra")) << c.type;
        // The first object's own values, before the script changed some.
        EXPECT_EQ(a.getNumber("x"), 1.f) << c.type;
        EXPECT_EQ(a.getNumber("y"), 2.f) << c.type;
    }
}

TEST_F(PhysicsObjectNativesTest, AShapesTableKeepsTheSignOfZero) {
    // 0 and -0 compare equal, so the test divides by them: 1 / 0 is inf and 1 / -0 is -inf. The
    // negative zero is computed from a variable at run time. The arguments alternate minus and
    // zero, which gives the alternating signs expected below; storing a number through an integer
    // would lose them.
    run("local zero = 0\nlocal minus = -zero\n"
        "createBox('z', '', minus, zero, 1, 1, 1, minus, zero, true, false, minus)\n"
        "local t = objects.world.z\n"
        "signs = _G.table.concat({1 / t.x, 1 / t.y, 1 / t.friction, 1 / t.restitution, "
        "1 / t.z_order}, ' ')");
    EXPECT_EQ(m_host->getString("signs"), "-inf inf -inf inf -inf");
}

TEST_F(PhysicsObjectNativesTest, AShapeWithoutAWorldTableIsRefusedAndLeavesNothing) {
    // Covers a world that is missing, one that is a number and one that is a string, since each of
    // them fails the table check in a different way.
    for (const char* world : {"nil", "5", "'world'"}) {
        run(std::string("objects.world = ") + world);
        for (const char* call : {"createBox('b', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)",
                                 "createCircle('c', '', 0, 0, 1, 1, 0.5, 0, true, false, 0)"}) {
            EXPECT_NE(failureOf(call).find("Tried to get value world from table"),
                      std::string::npos)
                << world << ": " << call;
            // The body and the record are kept in separate places, so each is checked. A body left
            // without a record would go on taking part in the simulation with no name to remove it
            // by.
            EXPECT_EQ(m_host->world()->GetBodyCount(), 0) << world << ": " << call;
            EXPECT_TRUE(m_host->renderObjects().empty()) << world << ": " << call;
        }
    }
    // The interpreter's stack is as it was: the next object is made as usual.
    run("objects.world = {}\ncreateBox('b', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)");
    EXPECT_EQ(worldEntry("b").getString("type"), "box");
    // A native that raised its error with values still pushed would leave the stack higher with
    // each refusal; six refusals came before this line.
    EXPECT_EQ(m_lua->top(), 0);
}

TEST_F(PhysicsObjectNativesTest, AShapeGetsItsTableRecordBodyAndFixtures) {
    // The values are unlike the defaults and unlike each other, so swapped arguments would show.
    // The box has collisions off and the circle has them on, to compare both results.
    run("createBox('b', 'none', 1.5, -2, 2, 1, 1, 0.25, 0.75, false, false, 3.5)\n"
        "createCircle('c', '', 4, 5, 0.5, 2, 0.5, 0.1, true, false, 1)");
    const lua::LuaTable b = worldEntry("b");
    EXPECT_EQ(b.getString("name"), "b");
    EXPECT_EQ(b.getString("sprite"), "none");
    EXPECT_EQ(b.getString("type"), "box");
    EXPECT_EQ(b.getNumber("x"), 1.5f);
    EXPECT_EQ(b.getNumber("y"), -2.f);
    EXPECT_EQ(b.getNumber("width"), 2.f);
    EXPECT_EQ(b.getNumber("height"), 1.f);
    EXPECT_TRUE(b.isNil("radius"));
    EXPECT_EQ(b.getNumber("density"), 1.f);
    EXPECT_EQ(b.getNumber("friction"), 0.25f);
    EXPECT_EQ(b.getNumber("restitution"), 0.75f);
    EXPECT_EQ(b.getNumber("z_order"), 3.5f);
    EXPECT_EQ(b.getNumber("animFrame"), 1.f);
    // Each key is first checked to be a number, because a reader that falls back to 0 for a
    // missing key would let an absent entry pass.
    for (const char* zero :
         {"angle", "xVel", "yVel", "animTimer", "animThresholdTimer", "collisionEnabled"}) {
        EXPECT_TRUE(b.isNumber(zero)) << zero;
        EXPECT_EQ(b.getNumber(zero), 0.f) << zero;
    }
    const lua::LuaTable c = worldEntry("c");
    EXPECT_EQ(c.getString("type"), "circle");
    EXPECT_EQ(c.getNumber("radius"), 0.5f);
    EXPECT_TRUE(c.isNil("width"));
    EXPECT_EQ(c.getNumber("collisionEnabled"), 1.f);

    const GameLua::RenderObjectData& r = record("b");
    EXPECT_EQ(r.name, "b");
    // The name 'none' stays in the script's table as text but resolves to no sprite, so the record
    // has a null sprite and is no composite.
    EXPECT_EQ(r.sprite, nullptr);
    EXPECT_FALSE(r.isCompoSprite);
    // A box has no radius and is marked with -1; the circle below carries its real 0.5.
    EXPECT_EQ(r.radius, -1.f);
    EXPECT_FALSE(r.isCircle);
    EXPECT_EQ(r.drawX, 1.5f);
    EXPECT_EQ(r.drawY, -2.f);
    // Every stored pose starts at the creation point with angle 0. An entry left at the origin
    // would show the object somewhere it has never been.
    for (const auto& pose : r.poseHistory) {
        EXPECT_EQ(pose.x, 1.5f);
        EXPECT_EQ(pose.y, -2.f);
        EXPECT_EQ(pose.angle, 0.f);
    }
    EXPECT_TRUE(r.visible);
    // The same switch is kept in two forms: a bool in the record and the number 0 or 1 in the
    // script's table.
    EXPECT_FALSE(r.collisionEnabled);
    EXPECT_EQ(r.zOrder, 3.5f);
    EXPECT_EQ(r.objectType, -1);
    EXPECT_EQ(r.gravityMask, -1);
    EXPECT_EQ(r.gravityCategory, -1);
    EXPECT_EQ(r.sensorRadius, -1.f);
    EXPECT_EQ(r.launchTime, -1.f);
    EXPECT_EQ(r.scaleX, 1.f);
    EXPECT_EQ(r.textureScale, 1.f);
    EXPECT_EQ(record("c").radius, 0.5f);
    EXPECT_TRUE(record("c").isCircle);
    EXPECT_TRUE(record("c").collisionEnabled);

    // The table is the record's handle on world[name], the same Lua table.
    run("world_b = objects.world.b\nobjects.world.b.marker = 7");
    EXPECT_EQ(record("b").luaTable.getNumber("marker"), 7.f);

    const b2Body& bb = body("b");
    EXPECT_EQ(bb.GetPosition().x, 1.5f);
    EXPECT_EQ(bb.GetAngle(), 0.f);
    EXPECT_EQ(bb.GetAngularDamping(), 1.f);
    EXPECT_EQ(bb.GetLinearDamping(), 0.f);
    EXPECT_EQ(bb.GetGravityScale(), 1.f);
    EXPECT_TRUE(bb.IsAwake());
    EXPECT_TRUE(bb.IsEnabled());
    EXPECT_TRUE(bb.IsSleepingAllowed());
    EXPECT_FALSE(bb.IsBullet());
    EXPECT_FALSE(bb.IsFixedRotation());
    // Compares addresses, not contents: both the body and its fixture lead back to the very record
    // in the host's map. A contact reports only fixtures, so this link is how it can be traced to
    // an object.
    EXPECT_EQ(recordOf(&bb), &r);
    const b2Fixture& fixture = *bb.GetFixtureList();
    EXPECT_EQ(fixture.GetFriction(), 0.25f);
    EXPECT_EQ(fixture.GetRestitution(), 0.75f);
    EXPECT_FALSE(fixture.IsSensor());
    // These are Box2D's own default filter values: category 1, every mask bit and group 0. Turning
    // collisions off for an object therefore leaves no trace here.
    EXPECT_EQ(fixture.GetFilterData().categoryBits, 1);
    EXPECT_EQ(fixture.GetFilterData().maskBits, 0xFFFF);
    EXPECT_EQ(fixture.GetFilterData().groupIndex, 0);
    EXPECT_EQ(recordOf(&fixture), &r);
    // Collisions off still makes the fixtures; the contact filter keeps it out.
    EXPECT_EQ(fixtureCount("b"), 1);
}

TEST_F(PhysicsObjectNativesTest, ProjectileBoxesAndCirclesStartInactive) {
    run("createBox('box', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, true, 0)\n"
        "createCircle('ball', '', 3, 0, 0.5, 1, 0.5, 0.1, true, true, 0)\n"
        "clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)\n"
        "createPolygon('shard', '', 6, 0, 0, 0, 1, 0.5, 0.1, true, true, 0)\n"
        "createBox('plain', '', 9, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n");
    // The projectile flag always raises the angular damping from 1 to 2, but only the box and the
    // circle are also disabled and listed as inactive. The polygon stays enabled and unlisted.
    const struct {
        const char* name;
        bool enabled;
        float damping;
        bool listed;
    } kCases[] = {
        {"box", false, 2.f, true},
        {"ball", false, 2.f, true},
        {"shard", true, 2.f, false},
        {"plain", true, 1.f, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(body(c.name).IsEnabled(), c.enabled) << c.name;
        EXPECT_EQ(body(c.name).GetAngularDamping(), c.damping) << c.name;
        EXPECT_EQ(m_host->inactiveProjectiles().count(c.name), c.listed ? 1u : 0u) << c.name;
        // The expected damping doubles as the expected flag: the cases with 2 are the projectiles,
        // and 'plain' with 1 is not.
        EXPECT_EQ(record(c.name).isProjectile, c.damping == 2.f) << c.name;
    }
    // Inactive bodies neither move nor collide until a script activates them.
    run("setVelocity('box', 3, 0)\nsetPhysicsEnabled(true)");
    m_host->update(0.1f);
    EXPECT_EQ(body("box").GetPosition().x, 0.f);
    run("setActive('box', true)");
    m_host->update(0.1f);
    EXPECT_GT(body("box").GetPosition().x, 0.f);
}

TEST_F(PhysicsObjectNativesTest, LineShapesAndPolygonsTakeTheVertexList) {
    run("clearVertices()\n"
        "addVertex(0, 0) addVertex(1, 0) addVertex(2, 1) addVertex(0, 1)\n"
        "createLineShape('line', '', 5, 5, 0, 0, 0, 0.5, 0.1, true, false, 0)\n"
        "createPolygon('poly', '', 5, 5, 0, 0, 1, 0.5, 0.1, true, false, 0)\n");
    // A line shape is an open chain: four vertices give three edges, with none from the last
    // vertex back to the first.
    EXPECT_EQ(fixtureCount("line"), 3);
    for (const b2Fixture* f = body("line").GetFixtureList(); f; f = f->GetNext()) {
        // Stops the test before the cast below, which would be undefined for any other shape. The
        // edges are two-sided, so things can hit the line from either side.
        ASSERT_EQ(f->GetType(), b2Shape::e_edge);
        EXPECT_FALSE(static_cast<const b2EdgeShape*>(f->GetShape())->m_oneSided);
    }
    EXPECT_EQ(worldEntry("line").getString("type"), "line");
    // The same four vertices, still in the list.
    ASSERT_EQ(fixtureCount("poly"), 1);
    const auto* polygon =
        static_cast<const b2PolygonShape*>(body("poly").GetFixtureList()->GetShape());
    EXPECT_EQ(polygon->m_count, 4);
    EXPECT_EQ(worldEntry("poly").getString("type"), "polygon");
    // Creating shapes reads the vertex list without emptying it, so a script has to call
    // clearVertices before it starts another outline.
    EXPECT_EQ(m_host->vertices().size(), 4u);

    run("clearVertices() addVertex(1, 1)\n"
        "createLineShape('dot', '', 0, 0, 0, 0, 0, 0.5, 0.1, true, false, 0)\n"
        "clearVertices()\n"
        "createLineShape('none', '', 0, 0, 0, 0, 0, 0.5, 0.1, true, false, 0)\n");
    // With one vertex or none there is no pair to join, so the object exists with no fixture at
    // all.
    EXPECT_EQ(fixtureCount("dot"), 0);
    EXPECT_EQ(fixtureCount("none"), 0);
}

TEST_F(PhysicsObjectNativesTest, OutlinesBox2DCannotUseAreRefusedBeforeAnythingChanges) {
    // Every refused call below reuses this name. A native that released the earlier object before
    // checking the new shape would destroy the box and then fail, leaving the name empty.
    box("keep");
    // Nine points at steps of 0.69 end at 6.21, just under a full turn of about 6.283, so they are
    // convex and only their number is wrong. In the flat triangle all points lie on one line. The
    // small one has an area of 0.00005 about 14 units from the origin. Line vertices are counted
    // from 1. 2e19 * 2e19 is 4e38, beyond the largest float of about 3.4e38, and a radius of 1e20
    // overflows when squared. 0/0 and 1/0 are Lua's NaN and infinity.
    const struct {
        const char* vertices;
        const char* call;
        const char* fault;
    } kCases[] = {
        {"addVertex(0, 0) addVertex(1, 0)",
         "createPolygon('keep', '', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 0)",
         "createPolygon: A polygon needs 3 to 8 vertices, not 2"},
        {"for i = 1, 9 do addVertex(_G.math.cos(i * 0.69), _G.math.sin(i * 0.69)) end",
         "createPolygon('keep', '', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 0)",
         "createPolygon: A polygon needs 3 to 8 vertices, not 9"},
        {"addVertex(0, 0) addVertex(2, 1) addVertex(0, 2) addVertex(1, 1)",
         "createPolygon('keep', '', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 0)",
         "createPolygon: A polygon is not convex"},
        {"addVertex(0, 0) addVertex(1, 0) addVertex(2, 0)",
         "createPolygon('keep', '', 0, 0, 0, 0, 0, 0.5, 0.1, true, false, 0)",
         "createPolygon: A polygon is too small or almost flat"},
        {"addVertex(10, 10) addVertex(10.01, 10) addVertex(10, 10.01)",
         "createPolygon('keep', '', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 0)",
         "createPolygon: A polygon is too small for its distance from the body's origin"},
        {"addVertex(0, 0) addVertex(1, 0) addVertex(1, 0)",
         "createLineShape('keep', '', 0, 0, 0, 0, 0, 0.5, 0.1, true, false, 0)",
         "createLineShape: Line vertices 2 and 3 are almost at the same place"},
        {"", "createBox('keep', '', 0, 0, 0, 1, 1, 0.5, 0.1, true, false, 0)",
         "createBox: A box needs a positive finite width and height"},
        {"", "createBox('keep', '', 0, 0, -2, 1, 0, 0.5, 0.1, true, false, 0)",
         "createBox: A box needs a positive finite width and height"},
        {"", "createCircle('keep', '', 0, 0, 0, 1, 0.5, 0.1, true, false, 0)",
         "createCircle: A circle needs a positive finite radius"},
        {"", "createBox('keep', '', 0/0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)",
         "createBox: the position, size, density, friction and restitution must be finite"},
        {"", "createCircle('keep', '', 0, 0, 1, 1, 1/0, 0.1, true, false, 0)",
         "createCircle: the position, size, density, friction and restitution must be finite"},
        {"", "createBox('keep', '', 0, 0, 1, 1, -1, 0.5, 0.1, true, false, 0)",
         "createBox: the density must not be negative"},
        {"", "createBox('keep', '', 0, 0, 2e19, 2e19, 100, 0.5, 0.1, true, false, 0)",
         "createBox: The shape is too large"},
        {"", "createCircle('keep', '', 0, 0, 1e20, 1, 0.5, 0.1, true, false, 0)",
         "createCircle: The shape is too large"},
    };
    for (const auto& c : kCases) {
        run(std::string("clearVertices() ") + c.vertices);
        // The whole message is compared, including the native's name in front, so a shape refused
        // for a different reason than the intended one fails the row.
        EXPECT_EQ(failureOf(c.call), c.fault) << c.call;
        EXPECT_EQ(m_host->world()->GetBodyCount(), 1) << c.call;
        EXPECT_EQ(worldEntry("keep").getString("type"), "box") << c.call;
        // The box must also still be in exactly one draw batch: neither taken out nor listed a
        // second time.
        EXPECT_EQ(batchesOf("keep").size(), 1u) << c.call;
    }
}

TEST_F(PhysicsObjectNativesTest, DrawKeysAreTheZOrderTruncatedTowardZero) {
    // Truncation goes toward zero, so 2.9 gives 2, -0.5 gives 0 and -1.5 gives -1. Rounding down
    // would give -1 and -2 for the last two and put the objects in other layers.
    const struct {
        const char* call;
        const char* name;
        int drawKey;
    } kCases[] = {
        {"createBox('a', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 2.9)", "a", 2},
        {"createBox('b', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, -0.5)", "b", 0},
        {"createCircle('c', '', 0, 0, 1, 1, 0.5, 0.1, true, false, -1.5)", "c", -1},
        {"createCircle('ground', '', 0, 0, 1, 1, 0.5, 0.1, true, false, 4)", "ground", 4},
    };
    for (const auto& c : kCases) {
        run(c.call);
        // Each pair is the draw key followed by the key of the sprite sheet. The sheet key is 0
        // because these objects have no sprite.
        EXPECT_EQ(batchesOf(c.name), (std::vector<std::pair<int, uintptr_t>>{{c.drawKey, 0}}))
            << c.call;
    }
    // A box named "ground" is an object in no draw batch.
    run("createBox('ground', '', 0, 0, 1, 1, 0, 0.5, 0.1, true, false, 4)");
    EXPECT_TRUE(batchesOf("ground").empty());
    EXPECT_EQ(m_host->renderObjects().count("ground"), 1u);
    EXPECT_TRUE(worldEntry("ground").isString("name"));
}

TEST_F(PhysicsObjectNativesTest, SpritesAndTheirSheetsChooseTheDrawBatch) {
    // Each sprite is paired with the key of its sheet: brick and moss share 11, stone has 22. The
    // composite tower is tied to stone and so is drawn with sheet 22.
    m_sprites.sprites = {{"brick", 11}, {"stone", 22}, {"moss", 11}};
    m_sprites.composites = {{"tower", "stone"}};
    m_host->setSpriteLookup(&m_sprites);
    run("createBox('a', 'brick', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 1)\n"
        "createCircle('b', 'tower', 0, 0, 1, 1, 0.5, 0.1, true, false, 1)\n"
        "createBox('c', 'unknown', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 1)\n"
        "clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)\n"
        "createPolygon('d', 'stone', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 1)\n");
    EXPECT_EQ(record("a").sprite, m_sprites.sprite("brick"));
    EXPECT_TRUE(record("b").isCompoSprite);
    EXPECT_NE(record("b").compoSprite, nullptr);
    EXPECT_EQ(record("b").sprite, nullptr);
    // For a box an unknown sprite name is no error: the sprite is null and the sheet key 0.
    EXPECT_EQ(record("c").sprite, nullptr);
    EXPECT_EQ(record("d").sprite, m_sprites.sprite("stone"));
    using Keys = std::vector<std::pair<int, uintptr_t>>;
    EXPECT_EQ(batchesOf("a"), (Keys{{1, 11}}));
    EXPECT_EQ(batchesOf("b"), (Keys{{1, 22}}));
    EXPECT_EQ(batchesOf("c"), (Keys{{1, 0}}));
    EXPECT_EQ(batchesOf("d"), (Keys{{1, 22}}));

    // Another sheet moves the name; the same sheet keeps the lists as they are.
    run("setSprite('a', 'stone')");
    EXPECT_EQ(batchesOf("a"), (Keys{{1, 22}}));
    // Within a layer and a sheet the names stay in the order they were added. b and d were created
    // there and a came last, through setSprite, so it stands at the end.
    EXPECT_EQ(m_host->drawBatches().keys().at(1).at(22), (std::vector<std::string>{"b", "d", "a"}));
    run("setSprite('b', 'stone')");
    // b changes from the composite tower to the plain sprite stone. Both are on sheet 22, so the
    // record changes while its place in the list does not.
    EXPECT_FALSE(record("b").isCompoSprite);
    EXPECT_EQ(m_host->drawBatches().keys().at(1).at(22), (std::vector<std::string>{"b", "d", "a"}));
    run("setSprite('c', 'moss')");
    EXPECT_EQ(batchesOf("c"), (Keys{{1, 11}}));
    // setSprite accepts an unknown name as well. The object then leaves the batch of sheet 11 and
    // goes back to the one with key 0.
    run("setSprite('c', 'nothing')");
    EXPECT_EQ(record("c").sprite, nullptr);
    EXPECT_EQ(batchesOf("c"), (Keys{{1, 0}}));
    // The sprite key of the table is the script's.
    EXPECT_EQ(worldEntry("c").getString("sprite"), "unknown");
}

TEST_F(PhysicsObjectNativesTest, PolygonsAndLinesNeedASpriteOfALoadedSheet) {
    m_sprites.sprites = {{"stone", 22}};
    m_host->setSpriteLookup(&m_sprites);
    run("clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)");
    for (const char* call :
         {"createPolygon('p', 'missing', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 1)",
          "createLineShape('p', 'missing', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 1)"}) {
        // A box with such a name is created without a sprite, but here creation fails. The raised
        // error does not say which sprite is meant; only the log does, so both are checked.
        EXPECT_EQ(failureOf(call), "Sprite not found") << call;
        EXPECT_NE(m_log.find("Sprite not found: missing\n"), std::string::npos) << call;
        EXPECT_EQ(m_host->renderObjects().count("p"), 0u) << call;
        EXPECT_EQ(m_host->world()->GetBodyCount(), 0) << call;
    }
    run("createLineShape('p', '', 0, 0, 0, 0, 1, 0.5, 0.1, true, false, 1)");
    EXPECT_EQ(fixtureCount("p"), 2);
}

TEST_F(PhysicsObjectNativesTest, ANameUsedAgainReleasesTheEarlierObject) {
    // The first twin is entered in every list that knows objects by name: it is an inactive
    // projectile, parameter 32 puts it among the gravity sensors, and other's gravityFields name
    // it. The circle that takes the name is neither projectile nor sensor, so a leftover entry
    // would wrongly apply to it.
    run("createBox('twin', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, true, 1)\n"
        "setObjectParameter('twin', 32, 1)\n"
        "createCircle('other', '', 5, 0, 1, 1, 0.5, 0.1, true, false, 1)\n");
    record("other").gravityFields = {"twin"};
    run("createCircle('twin', '', 3, 0, 1, 1, 0.5, 0.1, true, false, 2)");
    EXPECT_EQ(m_host->world()->GetBodyCount(), 2);
    EXPECT_EQ(body("twin").GetPosition().x, 3.f);
    // The new z order is 2. The entry under key 1 has to be gone, or the name would be drawn
    // twice.
    EXPECT_EQ(batchesOf("twin"), (std::vector<std::pair<int, uintptr_t>>{{2, 0}}));
    EXPECT_EQ(m_host->inactiveProjectiles().count("twin"), 0u);
    EXPECT_TRUE(m_host->gravitySensors().empty());
    EXPECT_TRUE(record("other").gravityFields.empty());
    EXPECT_EQ(worldEntry("twin").getString("type"), "circle");
}

// Properties.

TEST_F(PhysicsObjectNativesTest, RotationsAreNormalisedIntoOneTurn) {
    const float pi = lang::Math::PI;
    // Results lie in the range from 0 up to, but not including, one full turn. 7 becomes about
    // 0.717; -7 leaves a remainder of about -0.717, to which one turn is added, giving about
    // 5.566. A full turn becomes 0 and not itself.
    const struct {
        float angle;
        float expected;
    } kCases[] = {
        {-pi / 2.f, 4.71238899f},
        {7.f, std::fmod(7.f, 2.f * pi)},
        {1.f, 1.f},
        {0.f, 0.f},
        {2.f * pi, 0.f},
        {-7.f, std::fmod(-7.f, 2.f * pi) + 2.f * pi},
    };
    for (const auto& c : kCases) {
        // A new box for each angle, because initialAngle keeps only the first rotation and would
        // otherwise stay at the first row's value.
        box("b");
        // The angle travels as a number in a script variable; written into the script as decimal
        // text it could lose digits.
        m_host->setNumber("turn", c.angle);
        run("setRotation('b', turn)\nsetSpriteRotation('b', turn)");
        const GameLua::RenderObjectData& r = record("b");
        EXPECT_FLOAT_EQ(worldEntry("b").getNumber("angle"), c.expected) << c.angle;
        EXPECT_FLOAT_EQ(r.drawAngle, c.expected) << c.angle;
        EXPECT_FLOAT_EQ(r.poseHistory[0].angle, c.expected) << c.angle;
        EXPECT_FLOAT_EQ(r.poseHistory[1].angle, c.expected) << c.angle;
        EXPECT_FLOAT_EQ(r.body->GetAngle(), c.expected) << c.angle;
        EXPECT_FLOAT_EQ(r.initialAngle, c.expected) << c.angle;
        EXPECT_TRUE(r.initialAngleSet);
        EXPECT_FLOAT_EQ(r.spriteAngle, c.expected) << c.angle;
        EXPECT_FLOAT_EQ(worldEntry("b").getNumber("spriteAngle"), c.expected) << c.angle;
        EXPECT_GE(r.drawAngle, 0.f);
        EXPECT_LT(r.drawAngle, 2.f * pi);
    }
    box("b");
    // Only the first setRotation sets initialAngle. The second one moves the current angle to 2
    // and leaves the initial one at 1.
    run("setRotation('b', 1)\nsetRotation('b', 2)");
    EXPECT_FLOAT_EQ(record("b").initialAngle, 1.f);
    EXPECT_FLOAT_EQ(record("b").drawAngle, 2.f);
}

TEST_F(PhysicsObjectNativesTest, PlacementMovesTheBodyTheTableAndThePoses) {
    box("b", 1.f, 1.f);
    // The rotation comes first on purpose. Box2D's SetTransform takes position and angle together,
    // so setPosition has to pass the current 0.5 along, or the body and the stored poses would
    // turn back to 0.
    run("setRotation('b', 0.5)\nsetPosition('b', -3, 4)\n"
        "setPivotOffset('b', 0.25, -0.5)\nsetScale('b', 2, 3)");
    const GameLua::RenderObjectData& r = record("b");
    EXPECT_EQ(r.body->GetPosition().x, -3.f);
    EXPECT_EQ(r.body->GetPosition().y, 4.f);
    EXPECT_FLOAT_EQ(r.body->GetAngle(), 0.5f);
    EXPECT_EQ(worldEntry("b").getNumber("x"), -3.f);
    EXPECT_EQ(worldEntry("b").getNumber("y"), 4.f);
    EXPECT_EQ(r.drawX, -3.f);
    EXPECT_EQ(r.drawY, 4.f);
    for (const auto& pose : r.poseHistory) {
        EXPECT_EQ(pose.x, -3.f);
        EXPECT_EQ(pose.y, 4.f);
        EXPECT_FLOAT_EQ(pose.angle, 0.5f);
    }
    EXPECT_EQ(r.pivotOffsetX, 0.25f);
    EXPECT_EQ(worldEntry("b").getNumber("pivotOffsetY"), -0.5f);
    EXPECT_EQ(r.scaleX, 2.f);
    EXPECT_EQ(r.scaleY, 3.f);
    // setScale changes the current scale and leaves the base scale at 1, unlike object parameters
    // 5, 17 and 18, which write both.
    EXPECT_EQ(r.baseScaleX, 1.f);
    EXPECT_EQ(worldEntry("b").getNumber("scaleY"), 3.f);
}

TEST_F(PhysicsObjectNativesTest, NativesThatWriteWorldEntriesNeedThemToBeTables) {
    box("b", 1.f, 1.f);
    // The record and the body still exist; only the script's entry is no longer a table. Each
    // native therefore gets past its name lookup and fails at the table.
    run("objects.world.b = 5");
    for (const char* call :
         {"setPosition('b', 3, 3)", "setRotation('b', 1)", "setSpriteRotation('b', 1)",
          "setPivotOffset('b', 1, 1)", "setScale('b', 2, 2)", "setCollisionEnabled('b', false)",
          "setDecorationObjects('b')"})
        EXPECT_NE(failureOf(call), "") << call;
    // Nothing on the C++ side may have changed, so each native has to fetch the table before it
    // touches the body or the record. The other order would leave the script and the host with
    // different values.
    const GameLua::RenderObjectData& r = record("b");
    EXPECT_EQ(r.body->GetPosition().x, 1.f);
    EXPECT_EQ(r.body->GetAngle(), 0.f);
    EXPECT_EQ(r.spriteAngle, 0.f);
    EXPECT_EQ(r.scaleX, 1.f);
    EXPECT_TRUE(r.collisionEnabled);
    EXPECT_FALSE(r.initialAngleSet);
}

TEST_F(PhysicsObjectNativesTest, AnUnknownNameIsBodyNotFoundForEveryObjectNative) {
    box("b");
    // The last row pairs an unknown name with an id outside the known range: the name is looked up
    // first, so the error is about the body.
    for (const char* call : {"applyImpulse('x', 1, 0, 0, 0)",
                             "applyForceNative('x', 1, 0, 0, 0)",
                             "setVelocity('x', 1, 0)",
                             "setAngularVelocity('x', 1)",
                             "multiplyVelocity('x', 2)",
                             "getVelocity('x')",
                             "getAngularVelocity('x')",
                             "getLinearVelocity('x')",
                             "setSleeping('x', true)",
                             "setActive('x', true)",
                             "setPosition('x', 0, 0)",
                             "setRotation('x', 0)",
                             "setSpriteRotation('x', 0)",
                             "setPivotOffset('x', 0, 0)",
                             "setScale('x', 1, 1)",
                             "setFixedRotation('x', true)",
                             "setAngularDamping('x', 1)",
                             "setLinearDamping('x', 1)",
                             "setAsSensor('x', true)",
                             "setCollisionEnabled('x', true)",
                             "setVisible('x', true)",
                             "setMaterial('x', 'wood')",
                             "setSprite('x', '')",
                             "setTexture('x', 'sheet')",
                             "setTextureScale('x', 2)",
                             "setDecorationObjects('x')",
                             "setObjectParameter('x', 8, 1)",
                             "setObjectParameter('x', 99, 1)"}) {
        EXPECT_EQ(failureOf(call), "Body not found!") << call;
        // The raised error leaves out the name, so the log line is the only place that tells which
        // object was asked for.
        EXPECT_NE(m_log.find("Body name : x"), std::string::npos) << call;
        EXPECT_EQ(m_host->renderObjects().size(), 1u) << call;
    }
    // A text that is no material does nothing, whatever the name.
    EXPECT_EQ(failureOf("setMaterial('x', 'cheese')"), "");
}

TEST_F(PhysicsObjectNativesTest, VelocitiesWakeOnlyWhatTheyMove) {
    box("ground", 0.f, 0.f, 0.f);
    box("b", 5.f, 0.f);
    // The box has density 0 and is static. Box2D ignores a velocity set on a static body, and the
    // native raises no error for it.
    run("setVelocity('ground', 1, 0)");
    EXPECT_EQ(body("ground").GetLinearVelocity().x, 0.f);

    // Setting a zero velocity must not wake a sleeping body, while a velocity of 1 must, as
    // nothing would move otherwise.
    run("setSleeping('b', true)\nsetVelocity('b', 0, 0)");
    EXPECT_FALSE(body("b").IsAwake());
    run("setVelocity('b', 1, 0)");
    EXPECT_TRUE(body("b").IsAwake());
    // Only the linear velocity is multiplied: 1 becomes -3 while the spin stays 2. getVelocity
    // returns the length of the vector, 3, and getLinearVelocity its two signed parts.
    run("setAngularVelocity('b', 2)\nmultiplyVelocity('b', -3)\n"
        "speed = getVelocity('b')\nspin = getAngularVelocity('b')\n"
        "vx, vy = getLinearVelocity('b')");
    EXPECT_EQ(m_host->getNumber("speed"), 3.f);
    EXPECT_EQ(m_host->getNumber("spin"), 2.f);
    EXPECT_EQ(m_host->getNumber("vx"), -3.f);
    EXPECT_EQ(m_host->getNumber("vy"), 0.f);

    // A body put to sleep stops where it is.
    run("setSleeping('b', true)\nsetPhysicsEnabled(true)");
    // Box2D clears both velocities when a body is put to sleep, so the -3 and the spin of 2 are
    // lost for good and waking the body does not bring them back.
    EXPECT_EQ(body("b").GetLinearVelocity().x, 0.f);
    EXPECT_EQ(body("b").GetAngularVelocity(), 0.f);
    m_host->update(0.1f);
    EXPECT_EQ(body("b").GetPosition().x, 5.f);
    run("setSleeping('b', false)");
    EXPECT_TRUE(body("b").IsAwake());
}

TEST_F(PhysicsObjectNativesTest, ASlowBodyStillFallsAsleepWhileAScriptKeepsSettingItsSpeed) {
    box("b");
    // The callback sets the speed again while the simulation runs. Box2D's SetAwake(true) starts
    // the sleep timer over, so a setVelocity that woke an already awake body each time would keep
    // it from ever falling asleep.
    run("setPhysicsEnabled(true)\n"
        "function applyForcesAtPhysicsStep() setVelocity('b', 0.3, 0) end\n");
    bool slept = false;
    // Thirty frames make up one second at most, twice the half second of rest that Box2D asks for
    // by default. The loop ends at the first frame that finds the body asleep.
    for (int frame = 0; frame < 30 && !slept; ++frame) {
        m_host->update(1.f / 30.f);
        slept = !body("b").IsAwake();
    }
    EXPECT_TRUE(slept);
}

TEST_F(PhysicsObjectNativesTest, ImpulsesAndForcesPushDynamicBodies) {
    box("b");
    box("wall", 5.f, 0.f, 0.f);
    // The arguments are the impulse and then the world point where it acts. With mass 1 an impulse
    // of 2 gives a speed of 2. Acting 0.5 above the centre it also turns the box by -(0.5 * 2)
    // divided by the inertia; for a unit box of mass 1 that is 1/6, so the spin is -6.
    run("setSleeping('b', true)\napplyImpulse('b', 2, 0, 0, 0.5)\n"
        "applyImpulse('wall', 2, 0, 5, 0)\napplyForceNative('wall', 2, 0, 5, 0)");
    EXPECT_TRUE(body("b").IsAwake());
    EXPECT_FLOAT_EQ(body("b").GetLinearVelocity().x, 2.f);
    // (px - cx) * iy - (py - cy) * ix over the inertia.
    EXPECT_FLOAT_EQ(body("b").GetAngularVelocity(), -0.5f * 2.f / body("b").GetInertia());
    EXPECT_EQ(body("wall").GetLinearVelocity().x, 0.f);

    // A force works over time: 30 on a mass of 1 for 1/30 of a second adds 1 to the speed of 2
    // that the impulse left.
    run("applyForceNative('b', 30, 0, 0, 0)\nsetPhysicsEnabled(true)");
    m_host->update(1.f / 30.f);
    EXPECT_FLOAT_EQ(body("b").GetLinearVelocity().x, 3.f);
}

TEST_F(PhysicsObjectNativesTest, NumbersBox2DCannotTakeAreRefused) {
    // Starts from a position and a speed that are not zero, so the checks at the end can tell
    // values left alone from values reset.
    box("b", 1.f, 2.f);
    run("setVelocity('b', 1, 0)");
    const struct {
        const char* call;
        const char* message;
    } kCases[] = {
        {"setPosition('b', 0/0, 0)", "setPosition needs finite numbers"},
        {"setRotation('b', 1/0)", "setRotation needs finite numbers"},
        {"setVelocity('b', 0/0, 0)", "setVelocity needs finite numbers"},
        {"setAngularVelocity('b', -1/0)", "setAngularVelocity needs finite numbers"},
        {"multiplyVelocity('b', 1/0)", "multiplyVelocity needs finite numbers"},
        {"multiplyVelocity('b', 0/0)", "multiplyVelocity needs finite numbers"},
        {"applyImpulse('b', 0/0, 0, 0, 0)", "applyImpulse needs finite numbers"},
        {"applyForceNative('b', 0, 0, 1/0, 0)", "applyForceNative needs finite numbers"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(failureOf(c.call), c.message) << c.call;
    // A NaN or an infinity stored in a body would carry over into every later result computed from
    // it. All calls have to stop before the first write, so the values from the setup remain.
    EXPECT_EQ(body("b").GetPosition().x, 1.f);
    EXPECT_EQ(body("b").GetLinearVelocity().x, 1.f);
    EXPECT_EQ(body("b").GetAngularVelocity(), 0.f);
}

TEST_F(PhysicsObjectNativesTest, FixedRotationKeepsTheSpin) {
    box("b");
    run("setAngularVelocity('b', 2)\nsetFixedRotation('b', true)");
    EXPECT_TRUE(body("b").IsFixedRotation());
    // Box2D's SetFixedRotation sets the angular velocity to 0. A spin of 2 after each of the two
    // calls means that the native reads it beforehand and puts it back.
    EXPECT_EQ(body("b").GetAngularVelocity(), 2.f);
    // While rotation is fixed the body's inertia is 0, so impulses cannot turn it. Releasing it
    // computes the inertia again from the fixtures.
    EXPECT_EQ(body("b").GetInertia(), 0.f);
    run("setFixedRotation('b', false)");
    EXPECT_FALSE(body("b").IsFixedRotation());
    EXPECT_EQ(body("b").GetAngularVelocity(), 2.f);
    EXPECT_GT(body("b").GetInertia(), 0.f);
}

TEST_F(PhysicsObjectNativesTest, BodySettingsReachTheBody) {
    box("b");
    run("setAngularDamping('b', 0.3)\nsetLinearDamping('b', 0.7)\nsetAsSensor('b', true)");
    EXPECT_FLOAT_EQ(body("b").GetAngularDamping(), 0.3f);
    EXPECT_FLOAT_EQ(body("b").GetLinearDamping(), 0.7f);
    EXPECT_TRUE(body("b").GetFixtureList()->IsSensor());
    run("setAsSensor('b', false)\nsetActive('b', false)");
    EXPECT_FALSE(body("b").GetFixtureList()->IsSensor());
    EXPECT_FALSE(body("b").IsEnabled());
    // The body was disabled on the line before. setCollisionEnabled enables it again even when its
    // argument is false; the refusal to collide is kept in the record and the table, not in the
    // body's enabled state.
    run("setCollisionEnabled('b', false)");
    EXPECT_TRUE(body("b").IsEnabled());
    EXPECT_FALSE(record("b").collisionEnabled);
    EXPECT_EQ(worldEntry("b").getNumber("collisionEnabled"), 0.f);
    run("setCollisionEnabled('b', true)");
    EXPECT_TRUE(record("b").collisionEnabled);
    EXPECT_EQ(worldEntry("b").getNumber("collisionEnabled"), 1.f);
}

TEST_F(PhysicsObjectNativesTest, LookAndHostSwitches) {
    box("b");
    // The rows build on each other. 'Wood' expects 5 because names are matched with their case: it
    // is no material, so the value set by 'immovable' one row earlier stays.
    const struct {
        const char* material;
        int value;
    } kMaterials[] = {{"wood", 1},      {"rock", 2}, {"light", 3}, {"propeller", 4},
                      {"immovable", 5}, {"Wood", 5}, {"", 5}};
    for (const auto& c : kMaterials) {
        run(std::string("setMaterial('b', '") + c.material + "')");
        EXPECT_EQ(record("b").material, c.value) << c.material;
    }
    run("setVisible('b', false)\nsetTextureScale('b', 0.5)\nsetTexture('b', 'sheet')\n"
        "setPhysicsSimulationScale(2.5)\nenabledBefore = isPhysicsEnabled()\n"
        "setPhysicsEnabled(true)\nenabledAfter = isPhysicsEnabled()");
    EXPECT_FALSE(record("b").visible);
    EXPECT_EQ(record("b").textureScale, 0.5f);
    // The name is kept although no image was found for it, so the request is not lost when the
    // lookup fails.
    EXPECT_EQ(record("b").textureName, "sheet");
    // The registry has no sheet of that name.
    EXPECT_EQ(record("b").textureImage, nullptr);
    EXPECT_EQ(m_host->physicsSimulationScale(), 2.5f);
    EXPECT_FALSE(m_host->getBoolean("enabledBefore"));
    EXPECT_TRUE(m_host->getBoolean("enabledAfter"));
}

TEST_F(PhysicsObjectNativesTest, DecorationsComeFromTheBlockDefinition) {
    box("b");
    // The object's definition key names an entry in blockTable.blocks, and the decorations are
    // read from there. 'bare' has only an amount and lacks the other keys, so the call fails.
    run("blockTable.blocks.crate = {decorations = {objects = {}, amount = 3.7, sprite = 'leaf',"
        " angleIncrement = 0.5, scale = 2}}\n"
        "blockTable.blocks.bare = {decorations = {amount = 1}}\n"
        "objects.world.b.definition = 'bare'");
    EXPECT_NE(failureOf("setDecorationObjects('b')"), "");
    // A failed read leaves no half-filled decoration behind.
    EXPECT_FALSE(record("b").hasDecoration);
    run("objects.world.b.definition = 'crate'\nsetDecorationObjects('b')");
    const GameLua::RenderObjectData& r = record("b");
    ASSERT_TRUE(r.hasDecoration);
    ASSERT_NE(r.decoration, nullptr);
    // The amount is truncated to a whole number, 3.7 to 3, while the other numbers keep their
    // fractions.
    EXPECT_EQ(r.decoration->amount, 3);
    EXPECT_EQ(r.decoration->sprite, "leaf");
    EXPECT_EQ(r.decoration->angleIncrement, 0.5f);
    EXPECT_EQ(r.decoration->scale, 2.f);
    // A second call reads the definition again and replaces the earlier decoration, so a changed
    // amount takes effect on an object that already has one.
    run("blockTable.blocks.crate.decorations.amount = 1\nsetDecorationObjects('b')");
    EXPECT_EQ(record("b").decoration->amount, 1);
}

TEST_F(PhysicsObjectNativesTest, ObjectParametersSetTheirFields) {
    using Record = GameLua::RenderObjectData;
    // Switch values are truncated first and then count as on only at 1: for id 8, 1.7 is on while
    // 0.99 and 2 are off. Ids are truncated too, so 21.9 acts as 21. Type 5 fixes the rotation and
    // makes the body a bullet but keeps its spin of 1, type 7 only makes it a bullet, and type 3
    // does neither. Id 2 makes the body static for 0 and dynamic for 3. Id 5 scales both axes, 17
    // and 18 one each.
    const struct {
        float id;
        float value;
        std::function<bool(const Record&)> holds;
    } kCases[] = {
        {1, 1, [](const Record& r) { return r.projectileLike && r.wobbleAmplitude == 0.f; }},
        {1, 0, [](const Record& r) { return !r.projectileLike && r.wobbleAmplitude == 0.5f; }},
        {2, 0, [](const Record& r) { return r.body->GetType() == b2_staticBody; }},
        {2, 3, [](const Record& r) { return r.body->GetType() == b2_dynamicBody; }},
        {5, 1.5f, [](const Record& r) { return r.scaleX == 1.5f && r.baseScaleY == 1.5f; }},
        {6, 0.25f, [](const Record& r) { return r.wobbleDamping == 0.25f; }},
        {7, 3, [](const Record& r) { return r.wobbleFrequency == 3.f; }},
        {8, 1.7f, [](const Record& r) { return r.flipped; }},
        {8, 0.99f, [](const Record& r) { return !r.flipped; }},
        {8, 2, [](const Record& r) { return !r.flipped; }},
        {9, 1, [](const Record& r) { return r.flipByVelocity; }},
        {10, 1, [](const Record& r) { return r.fixedSpriteAngle; }},
        {11, 1, [](const Record& r) { return r.noWobble; }},
        {12, 1, [](const Record& r) { return r.ignoreForMotion; }},
        {13, 1, [](const Record& r) { return r.animated; }},
        {15, 1, [](const Record& r) { return r.passesImmovable; }},
        {16, 1, [](const Record& r) { return r.body->GetGravityScale() == 0.f; }},
        {16, 0, [](const Record& r) { return r.body->GetGravityScale() == 1.f; }},
        {17, 2,
         [](const Record& r) { return r.scaleX == 2.f && r.baseScaleX == 2.f && r.scaleY == 1.f; }},
        {18, 2,
         [](const Record& r) { return r.scaleY == 2.f && r.baseScaleY == 2.f && r.scaleX == 1.f; }},
        {19, 1, [](const Record& r) { return r.isKillingVolume; }},
        {20, 1, [](const Record& r) { return r.ignoresSpecialSensors; }},
        {21, 3, [](const Record& r) { return r.objectType == 3 && !r.body->IsBullet(); }},
        {21.9f, 5,
         [](const Record& r) {
             return r.objectType == 5 && r.body->IsFixedRotation() && r.body->IsBullet() &&
                    r.body->GetAngularVelocity() == 1.f;
         }},
        {21, 7, [](const Record& r) { return r.objectType == 7 && r.body->IsBullet(); }},
        {25, 4, [](const Record& r) { return r.sensorMinForce == 4.f; }},
        {26, 9, [](const Record& r) { return r.sensorMaxForce == 9.f; }},
        {27, 6, [](const Record& r) { return r.sensorRadius == 6.f; }},
        {31, 0, [](const Record& r) { return r.launchTime == 0.f; }},
        {33, 0, [](const Record& r) { return !r.visible; }},
        {34, 1, [](const Record& r) { return r.dampedByKillingVolume; }},
        {35, 8, [](const Record& r) { return r.sensorLength == 8.f; }},
    };
    for (const auto& c : kCases) {
        // A new object for each row, so one parameter's effect cannot satisfy the check of
        // another. The amplitude of 0.5 and the spin of 1 are set first, because some rows check
        // that they were cleared or kept.
        box("b");
        record("b").wobbleAmplitude = 0.5f;
        run("setAngularVelocity('b', 1)");
        m_host->setNumber("id", c.id);
        m_host->setNumber("value", c.value);
        run("setObjectParameter('b', id, value)");
        EXPECT_TRUE(c.holds(record("b"))) << c.id << " " << c.value;
    }
}

TEST_F(PhysicsObjectNativesTest, ObjectParametersOutsideTheTableChangeNothing) {
    box("b");
    // Some of these ids lie outside the range of 1 to 35 and others are gaps within it. The NaN id
    // needs care, since converting NaN to an integer is undefined in C++. All of them are accepted
    // in silence.
    for (const char* call : {"setObjectParameter('b', 36, 1)", "setObjectParameter('b', 0, 1)",
                             "setObjectParameter('b', -1, 1)", "setObjectParameter('b', 3, 1)",
                             "setObjectParameter('b', 14, 1)", "setObjectParameter('b', 22, 1)",
                             "setObjectParameter('b', 30, 1)", "setObjectParameter('b', 0/0, 1)"}) {
        run(call);
        const GameLua::RenderObjectData& r = record("b");
        EXPECT_EQ(r.objectType, -1) << call;
        EXPECT_TRUE(r.visible) << call;
        EXPECT_FALSE(r.projectileLike) << call;
        EXPECT_EQ(r.scaleX, 1.f) << call;
        EXPECT_EQ(r.body->GetType(), b2_dynamicBody) << call;
    }
    // The gravity sensors take the name each time, without a check for duplicates.
    run("setObjectParameter('b', 32, 1.5)\nsetObjectParameter('b', 32, 1)\n"
        "setObjectParameter('b', 32, 2)");
    EXPECT_EQ(m_host->gravitySensors(), (std::vector<std::string>{"b", "b"}));
}

TEST_F(PhysicsObjectNativesTest, ABodyChangingTypeKeepsItsContacts) {
    box("a", 0.f, 0.f);
    // The boxes are 1 wide and their centres 0.9 apart, so they overlap by 0.1 and touch from the
    // first step.
    box("b", 0.9f, 0.f);
    run("setPhysicsEnabled(true)");
    m_host->update(1.f / 30.f);
    b2Contact* contact = m_host->world()->GetContactList();
    ASSERT_NE(contact, nullptr);
    ASSERT_TRUE(contact->IsTouching());
    run("setObjectParameter('a', 2, 0)");
    m_host->update(1.f / 30.f);
    // Box2D's own SetType destroys the contacts of the body. Finding the same contact, still
    // touching, after the next step means that the type change kept it, so no end and new
    // beginning is reported for a pair that never parted.
    EXPECT_EQ(m_host->world()->GetContactList(), contact);
    EXPECT_TRUE(contact->IsTouching());
    EXPECT_EQ(body("a").GetType(), b2_staticBody);
}

// Removal.

class RemoveObjectTest : public PhysicsObjectNativesTest {
protected:
    /// Boxes a, b and c with a definition; a distance joint j between a and b, a link l
    /// from a to c, and their tables.
    RemoveObjectTest() {
        // removeObject looks up the object's block definition and fails without one, so every
        // object that is to be removed needs this entry.
        run("blockTable.blocks.plain = {material = 'wood'}");
        for (const char* name : {"a", "b", "c"}) {
            // The unit boxes stand at 0, 3 and 6, far enough apart not to touch, so no contact
            // takes part in these tests.
            box(name, name[0] == 'a' ? 0.f : name[0] == 'b' ? 3.f : 6.f);
            worldEntry(name).setString("definition", "plain");
        }
        b2DistanceJointDef def;
        def.Initialize(&body("a"), &body("b"), body("a").GetPosition(), body("b").GetPosition());
        m_joint = m_host->world()->CreateJoint(&def);
        // The host lists joints by name together with the names of both ends, next to the Box2D
        // joint itself. A removal has to keep the two in step.
        m_host->joints().push_back({"j", "a", "b", m_joint, 0});
        // The link has no Box2D joint behind it. Its entry holds c before a, so removing a has to
        // match the second end and reach c as the partner.
        m_host->links().push_back({"l", "c", "a", nullptr, 0});
        run("objects.joints = {j = {x1 = 0}, l = {destroyTimer = 2.5}}");
    }

    lua::LuaTable jointTables() { return m_host->getTable("objects").getTable("joints"); }

    // Owned by the world. Box2D destroys a joint together with either of its bodies, so this
    // pointer must not be used once a or b is removed.
    b2Joint* m_joint = nullptr;
};

TEST_F(RemoveObjectTest, TheObjectLeavesEveryListButItsTableStays) {
    // The name is entered twice, since the sensor list keeps duplicates. Removal has to take out
    // every entry, not just the first.
    run("setObjectParameter('a', 32, 1)\nsetObjectParameter('a', 32, 1)");
    record("b").gravityFields = {"a", "c"};
    run("removeObject('a')");
    EXPECT_EQ(m_host->renderObjects().count("a"), 0u);
    EXPECT_EQ(m_host->world()->GetBodyCount(), 2);
    EXPECT_EQ(m_host->world()->GetJointCount(), 0);
    EXPECT_TRUE(worldEntry("a").isString("name"));
    EXPECT_TRUE(batchesOf("a").empty());
    EXPECT_TRUE(m_host->gravitySensors().empty());
    // Only the removed name disappears from the fields of other objects; c stays in the list.
    EXPECT_EQ(record("b").gravityFields, std::vector<std::string>{"c"});
    EXPECT_TRUE(m_host->joints().empty());
    EXPECT_TRUE(jointTables().isNil("j"));
    EXPECT_TRUE(m_host->links().empty());
    // A joint's table is deleted with the joint, but the link's table stays. The partner c is
    // marked for removal and its timer takes the link's destroyTimer of 2.5. b was held by a joint
    // and not by a link, so it is not marked.
    EXPECT_FALSE(jointTables().isNil("l"));
    EXPECT_TRUE(record("c").removalPending);
    EXPECT_EQ(record("c").removalTimer, 2.5f);
    EXPECT_FALSE(record("b").removalPending);
    // The frame step has no stale joint or record to reach.
    run("setPhysicsEnabled(true)");
    m_host->update(0.1f);
}

TEST_F(RemoveObjectTest, AJointWaitingForTheFrameStepGoesWithItsBody) {
    // The entry is a copy that holds the same joint pointer. Box2D frees the joint along with b,
    // so a copy left in this queue would make the next frame step destroy it a second time.
    m_host->jointsToDestroy().push_back(m_host->joints().front());
    run("removeObject('b')");
    EXPECT_TRUE(m_host->jointsToDestroy().empty());
    m_host->update(0.05f);
    EXPECT_EQ(m_host->world()->GetJointCount(), 0);
}

TEST_F(RemoveObjectTest, ProjectilesLeaveTheInactiveListWhateverTheirFlags) {
    // The second pass also sets parameter 1, which turns on projectileLike. Leaving the inactive
    // list must not depend on that flag.
    for (const char* setup : {"", "setObjectParameter('p', 1, 1)"}) {
        box("p", 9.f, 0.f, 1.f, true);
        worldEntry("p").setString("definition", "plain");
        run(setup);
        ASSERT_EQ(m_host->inactiveProjectiles().count("p"), 1u) << setup;
        run("removeObject('p')");
        EXPECT_EQ(m_host->inactiveProjectiles().count("p"), 0u) << setup;
    }
}

TEST_F(RemoveObjectTest, ANameThatIsNoObjectStillLosesItsJoints) {
    // This entry names an object that was never created and has no Box2D joint. It can be found
    // only by comparing names, and the null pointer must not be passed on to the world.
    m_host->joints().push_back({"ghostly", "ghost", "c", nullptr, 0});
    run("objects.joints.ghostly = {}\nremoveObject('ghost')");
    EXPECT_EQ(m_host->joints().size(), 1u);
    EXPECT_EQ(m_host->joints().front().name, "j");
    EXPECT_TRUE(jointTables().isNil("ghostly"));
    EXPECT_EQ(m_host->links().size(), 1u);
    EXPECT_EQ(m_host->renderObjects().size(), 3u);
}

TEST_F(RemoveObjectTest, ABubbleLetsGoOfItsTargets) {
    run("blockTable.blocks.bubble = {material = 'bubble'}\n"
        "objects.world.a.definition = 'bubble'\n"
        "objects.world.a.linkedTargets = {'b', 'nobody', 'c'}\n"
        "objects.world.b.linkedBubble = 'a'\nobjects.world.c.linkedBubble = 'a'\n"
        "removeObject('a')");
    EXPECT_EQ(worldEntry("b").getString("linkedBubble"), "");
    // Makes sure that the key is still there as text, which reading the string alone might not
    // tell apart from a missing key.
    EXPECT_TRUE(worldEntry("c").isString("linkedBubble"));
    EXPECT_EQ(worldEntry("c").getString("linkedBubble"), "");
    EXPECT_TRUE(m_host->getTable("objects").getTable("world").isNil("nobody"));
}

TEST_F(RemoveObjectTest, AnObjectWithoutABlockDefinitionStaysAsItWas) {
    for (const char* definition :
         {"objects.world.a.definition = 'missing'", "objects.world.a.definition = nil",
          "blockTable.blocks.plain = 3"}) {
        run(definition);
        // The definition has to be read before the first list is touched. A failure halfway would
        // leave, for example, a joint entry without its body, so the checks below go through all
        // the lists.
        EXPECT_NE(failureOf("removeObject('a')"), "") << definition;
        EXPECT_EQ(m_host->renderObjects().count("a"), 1u) << definition;
        EXPECT_EQ(m_host->world()->GetBodyCount(), 3) << definition;
        EXPECT_EQ(m_host->joints().size(), 1u) << definition;
        EXPECT_EQ(m_host->links().size(), 1u) << definition;
        EXPECT_FALSE(record("c").removalPending) << definition;
    }
}

TEST_F(RemoveObjectTest, RemovingObjectsFromTheAnimationCallbackKeepsTheWalkWhole) {
    // The callback runs while the host walks over its animated objects, and on its first call it
    // removes the current object and the next one, adds a new name and replaces c. Since this
    // frees records that the walk may be holding, the walk has to look each object up again after
    // a callback.
    run("visited = ''\n"
        "function selectObjectAnimation(name)\n"
        "  visited = visited .. name .. ' '\n"
        "  if name == 'a' then\n"
        "    removeObject('a') removeObject('b')\n"
        "    createBox('aa', '', 20, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "    createBox('c', '', 30, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "    setObjectParameter('c', 13, 1)\n"
        "  end\n"
        "end\n"
        "for _, name in _G.ipairs({'a', 'b', 'c'}) do setObjectParameter(name, 13, 1) end\n"
        "setPhysicsEnabled(true)");
    m_host->update(1.f / 30.f);
    // b was removed before its turn, and aa never got parameter 13, so neither is visited. c is
    // visited once, as the new object.
    EXPECT_EQ(m_host->getString("visited"), "a c ");
    EXPECT_EQ(m_host->renderObjects().size(), 2u);
    // The position 30 belongs to the replacement; the first c stood at 6. The sleeping key in its
    // table shows that the frame also wrote to the new object.
    EXPECT_EQ(body("c").GetPosition().x, 30.f);
    EXPECT_TRUE(worldEntry("c").isBoolean("sleeping"));
}

// A world that is stepping.

/// Runs script text from inside the world's step or a body's destruction, keeping the
/// error it raises.
class ScriptingListener : public b2ContactListener {
public:
    explicit ScriptingListener(std::function<std::string(const std::string&)> run)
        : m_run(std::move(run)) {}
    // Each text is used once: the first matching contact event runs it and clears it, and further
    // events do nothing until it is set again.
    std::string onBegin;
    std::string onEnd;
    // Gets one entry per script that ran, and an empty one when the script raised no error.
    std::vector<std::string> errors;

    void BeginContact(b2Contact*) override { react(onBegin); }
    void EndContact(b2Contact*) override { react(onEnd); }

private:
    std::function<std::string(const std::string&)> m_run;
    void react(std::string& text) {
        if (text.empty())
            return;
        // The text is taken out before it runs. The script may itself cause contact events, and
        // these would otherwise start the same script again from within. The clear is needed
        // because a moved-from string has no specified content.
        const std::string script = std::move(text);
        text.clear();
        errors.push_back(m_run(script));
    }
};

TEST_F(PhysicsObjectNativesTest, NativesThatChangeBodiesAreRefusedWhileTheWorldSteps) {
    ScriptingListener listener([this](const std::string& text) { return failureOf(text); });
    // Takes the place of the host as the world's contact listener, so the host hears of no
    // contacts in this test. The listener is a local object, which is why the host is put back
    // before the end.
    m_host->world()->SetContactListener(&listener);
    run("clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)\n"
        "blockTable.blocks.plain = {}\nsetPhysicsEnabled(true)");
    // Box2D locks its world during a step and does not allow bodies to be created, destroyed,
    // moved or given another type then. One row creates a box under the used name 'a', where the
    // replacement would destroy a body. Loading a level is refused too.
    const struct {
        const char* call;
        const char* native;
    } kCases[] = {
        {"createBox('new', '', 9, 9, 1, 1, 1, 0.5, 0.1, true, false, 0)", "createBox"},
        {"createCircle('new', '', 9, 9, 1, 1, 0.5, 0.1, true, false, 0)", "createCircle"},
        {"createPolygon('new', '', 9, 9, 0, 0, 1, 0.5, 0.1, true, false, 0)", "createPolygon"},
        {"createLineShape('new', '', 9, 9, 0, 0, 1, 0.5, 0.1, true, false, 0)", "createLineShape"},
        {"createBox('a', '', 9, 9, 1, 1, 1, 0.5, 0.1, true, false, 0)", "createBox"},
        {"removeObject('a')", "removeObject"},
        {"setPosition('a', 5, 5)", "setPosition"},
        {"setRotation('a', 1)", "setRotation"},
        {"setActive('a', false)", "setActive"},
        {"setCollisionEnabled('a', false)", "setCollisionEnabled"},
        {"setObjectParameter('a', 2, 0)", "setObjectParameter"},
        {"loadLevel('levels/level1')", "loadLevel"},
        {"loadPreviousLevel('levels/level1')", "loadPreviousLevel"},
    };
    for (const auto& c : kCases) {
        // The two boxes overlap by 0.1, so the next step begins a contact and runs the script from
        // inside that step.
        box("a", 0.f, 0.f);
        box("b", 0.9f, 0.f);
        worldEntry("a").setString("definition", "plain");
        worldEntry("b").setString("definition", "plain");
        listener.errors.clear();
        listener.onBegin = c.call;
        m_host->update(1.f / 30.f);
        // Exactly one entry shows that the script really ran. Without this check a step with no
        // contact would pass all the later ones.
        ASSERT_EQ(listener.errors.size(), 1u) << c.call;
        EXPECT_EQ(listener.errors[0],
                  std::string(c.native) + " cannot run while the physics world is stepping")
            << c.call;
        EXPECT_EQ(m_host->world()->GetBodyCount(), 2) << c.call;
        EXPECT_EQ(m_host->renderObjects().count("new"), 0u) << c.call;
        EXPECT_EQ(worldEntry("a").getString("type"), "box") << c.call;
        EXPECT_TRUE(body("a").IsEnabled()) << c.call;
        EXPECT_TRUE(record("a").collisionEnabled) << c.call;
        EXPECT_EQ(body("a").GetType(), b2_dynamicBody) << c.call;
        // The step may push the overlapping boxes apart a little, so the position is not compared
        // exactly. Below 1 it is clear that the move to 5 did not happen.
        EXPECT_LT(body("a").GetPosition().x, 1.f) << c.call;
        // Takes both bodies and their contact away, so the next row begins a new contact and its
        // script gets to run.
        run("removeObject('a') removeObject('b')");
    }

    // What Box2D allows during a step still works.
    box("a", 0.f, 0.f);
    box("b", 0.9f, 0.f);
    listener.errors.clear();
    listener.onBegin = "setVelocity('a', -2, 0) setSleeping('b', false) setVisible('a', false)";
    m_host->update(1.f / 30.f);
    // One empty entry means that the script ran once and without error.
    EXPECT_EQ(listener.errors, std::vector<std::string>{""});
    EXPECT_FALSE(record("a").visible);
    // The world keeps only a pointer to its listener, and the local one ends with this test.
    m_host->world()->SetContactListener(m_host.ptr());
}

TEST_F(PhysicsObjectNativesTest, NothingIsMadeOrRemovedWhileABodyIsBeingDestroyed) {
    // Removing a ends its contact with b, and Box2D reports this from inside DestroyBody. The
    // world is not locked then as it is during a step, so the natives need a check of their own
    // for this moment, with its own message.
    ScriptingListener listener([this](const std::string& text) { return failureOf(text); });
    m_host->world()->SetContactListener(&listener);
    run("blockTable.blocks.plain = {}\nsetPhysicsEnabled(true)");
    box("a", 0.f, 0.f);
    box("b", 0.9f, 0.f);
    worldEntry("a").setString("definition", "plain");
    // One step is needed to begin the contact; without it, removing a would end nothing and the
    // script would never run.
    m_host->update(1.f / 30.f);
    // Set only after the step, so that no earlier end of a contact can use it up.
    listener.onEnd = "removeObject('b')";
    run("removeObject('a')");
    EXPECT_EQ(listener.errors,
              std::vector<std::string>{
                  "removeObject cannot run while an object's body is being destroyed"});
    EXPECT_EQ(m_host->renderObjects().count("b"), 1u);
    EXPECT_EQ(m_host->world()->GetBodyCount(), 1);
    m_host->world()->SetContactListener(m_host.ptr());
}

} // namespace

namespace {

// Without a lookup of the test's own the objects find their sprites in the registry:
// sheet sprites by name, composites through the set that holds them.
TEST_F(PhysicsObjectNativesTest, TheRegistryFindsSheetSpritesAndComposites) {
    using restest::Bytes;
    // The sheet lists the sprites brick and stone with a.png as their picture, and the set below
    // holds the composite tower, made from stone.
    Bytes sheet;
    sheet.s16(1).str("a.png").s16(2);
    sheet.append(restest::spriteRecord("brick", 0, 0, 8, 8, 4, 4));
    sheet.append(restest::spriteRecord("stone", 8, 0, 8, 8, 4, 4));
    Bytes compo;
    compo.s16(1).s16(1).str("tower").s16(1).str("stone").s16(0).s16(0);
    for (const auto& [name, bytes] :
         {std::pair{"ui.dat", Bytes::file(Bytes().chunk("SPRT", sheet))},
          std::pair{"towers.dat", Bytes::file(Bytes().chunk("COMP", compo))},
          std::pair{"a.png", Bytes()}})
        iotest::writeFile(bundle() + "/" + name, std::string(bytes.data.begin(), bytes.data.end()));
    // Both have to be loaded before the script runs, because an object looks up its sprite when it
    // is created.
    game::SpriteSheet* ui = m_resources.createSpriteSheet("ui.dat", false);
    m_resources.createCompoSpriteSet("towers.dat", false);
    run("createBox('a', 'brick', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 1)\n"
        "createCircle('b', 'tower', 0, 0, 1, 1, 0.5, 0.1, true, false, 1)\n"
        "createBox('c', 'unknown', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 1)\n");
    // The pointers are compared: the record refers to the very sprite that the sheet owns, and the
    // composite below is likewise the one the registry holds.
    EXPECT_EQ(record("a").sprite, ui->getSprite("brick"));
    EXPECT_EQ(record("b").compoSprite, m_resources.getCompoSprite("tower"));
    EXPECT_EQ(record("c").sprite, nullptr);
    // The sheet is the first the world met, so its key is 1; the tower's first part is
    // on it too.
    EXPECT_EQ(batchesOf("a"), (std::vector<std::pair<int, uintptr_t>>{{1, 1}}));
    EXPECT_EQ(batchesOf("b"), (std::vector<std::pair<int, uintptr_t>>{{1, 1}}));
}

} // namespace
