/*
 * Tests createCompoundBodyFromTable, which turns a Lua description with a list of children into
 * one Box2D body with a fixture or more for each usable child. Each test runs Lua text on the host
 * and then compares the places where the object leaves traces: the physics world, the host's
 * record, the Lua world table and the draw batches. Descriptions that must fail are checked in the
 * same places, since a refused compound may leave nothing in them. World positions are also tested
 * through area queries and ray casts.
 */
#include "host/GameLua.h"
#include "lang/Math.h"
#include "tests/common/WorldFixtures.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using worldtest::NamedSprites;

// Lends the host a sprite lookup that belongs to the fixture. The destructor takes it back,
// because m_sprites is destroyed before the base class and the host would otherwise keep a
// dangling pointer.
class CompoundTest : public worldtest::HostFixture {
protected:
    CompoundTest() { m_host->setSpriteLookup(&m_sprites); }
    ~CompoundTest() override { m_host->setSpriteLookup(nullptr); }

    /// The body's fixtures by shape type, in Box2D's list order.
    std::map<b2Shape::Type, std::vector<b2Fixture*>> fixtures(const std::string& name) {
        // Box2D puts each new fixture at the head of the body's list, so every vector here runs
        // from newest to oldest and back() is the first one created.
        std::map<b2Shape::Type, std::vector<b2Fixture*>> found;
        for (b2Fixture* f = body(name).GetFixtureList(); f; f = f->GetNext())
            found[f->GetType()].push_back(f);
        return found;
    }
    /// createCompoundBodyFromTable on a description named "c" with the material's
    /// density and the children's Lua text.
    void compound(const std::string& children, float density = 1.f,
                  const char* pose = "x = 3, y = 4, angle = 0") {
        // pose is a piece of Lua text pasted among the fields, so it must be valid there without a
        // trailing comma. children is likewise the inside of a Lua list.
        run("createCompoundBodyFromTable({type = 'compound', name = 'c', " + std::string(pose) +
            ", material = {density = " + std::to_string(density) +
            ", friction = 0.5, restitution = 0.25}, children = {" + children + "}})");
    }
    /// The names that a Lua query expression's result table lists.
    std::vector<std::string> names(const std::string& query) {
        // The result goes through the Lua global result, and Lua lists count from 1, so the loop
        // includes size().
        run("result = " + query);
        std::vector<std::string> listed;
        const lua::LuaTable result = m_host->getTable("result");
        for (int i = 1; i <= result.size(); ++i)
            listed.push_back(result.getString(i));
        return listed;
    }

    NamedSprites m_sprites;
};

// A 2 by 1 box whose centre lies one unit to the right of the body's origin, with an empty sprite
// name.
const char* const kBox = "{x = 1, y = 0, angle = 0, definition = 'brick', "
                         "blockData = {sprite = '', type = 'box', width = 2, height = 1}}";

TEST_F(CompoundTest, OneBoxChildIsTheBodysOnlyFixture) {
    compound(kBox);
    b2Body& b = body("c");
    EXPECT_EQ(b.GetType(), b2_dynamicBody);
    EXPECT_EQ(b.GetPosition(), b2Vec2(3.f, 4.f));
    EXPECT_EQ(b.GetAngularDamping(), 1.f);
    ASSERT_EQ(fixtureCount("c"), 1);
    const b2Fixture* f = b.GetFixtureList();
    EXPECT_EQ(f->GetDensity(), 1.f);
    EXPECT_EQ(f->GetFriction(), 0.5f);
    EXPECT_EQ(f->GetRestitution(), 0.25f);
    // Category 1 and mask 0xFFFF are Box2D's own defaults, which let the fixture collide with
    // everything that keeps them too.
    EXPECT_EQ(f->GetFilterData().categoryBits, 1u);
    EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFFu);
    // Fixture and body both carry the address of the host's record, which leads from a physics
    // object back to its game object. The record must therefore stay at that address while the
    // body exists. The cast is needed because GetUserData is not const.
    EXPECT_EQ(const_cast<b2Fixture*>(f)->GetUserData().pointer,
              reinterpret_cast<uintptr_t>(&record("c")));
    EXPECT_EQ(b.GetUserData().pointer, reinterpret_cast<uintptr_t>(&record("c")));
    const auto* box = static_cast<const b2PolygonShape*>(f->GetShape());
    EXPECT_EQ(box->m_centroid, b2Vec2(1.f, 0.f));
    // The body stands at (3, 4) and the box one unit further right, so it covers x from 3 to 5 and
    // y from 3.5 to 4.5. The first point is just inside the corner, the second just above the top
    // edge.
    EXPECT_TRUE(f->TestPoint(b2Vec2(4.9f, 4.4f)));
    EXPECT_FALSE(f->TestPoint(b2Vec2(3.9f, 4.6f)));

    const lua::LuaTable table = worldEntry("c");
    EXPECT_EQ(table.getString("name"), "c");
    EXPECT_EQ(table.getString("type"), "compound");
    // The area of 2 by 1 times the density of 1 gives a mass of 2.
    EXPECT_FLOAT_EQ(table.getNumber("mass"), 2.f);
    EXPECT_EQ(table.getNumber("x"), 3.f);
    EXPECT_EQ(table.getNumber("density"), 1.f);
    EXPECT_EQ(table.getNumber("z_order"), 0.f);
    EXPECT_EQ(table.getNumber("animFrame"), 1.f);
    EXPECT_EQ(table.getNumber("collisionEnabled"), 1.f);
    // A compound has no size or picture of its own, so these fields are missing from the Lua
    // table, and the record below holds a radius of -1 and null sprites.
    for (const char* absent : {"sprite", "width", "height", "radius"})
        EXPECT_TRUE(table.isNil(absent)) << absent;

    const GameLua::RenderObjectData& r = record("c");
    EXPECT_TRUE(r.isCompound);
    EXPECT_TRUE(r.initialAngleSet);
    EXPECT_TRUE(r.collisionEnabled);
    EXPECT_FALSE(r.isProjectile);
    EXPECT_EQ(r.radius, -1.f);
    EXPECT_EQ(r.sprite, nullptr);
    EXPECT_EQ(r.compoSprite, nullptr);
    EXPECT_EQ(r.drawX, 3.f);
    // The pose history already holds the starting pose, not only the current drawing position.
    EXPECT_EQ(r.poseHistory[1].y, 4.f);
    EXPECT_EQ(batchesOf("c"), (std::vector<std::pair<int, uintptr_t>>{{0, 0}}));
}

TEST_F(CompoundTest, NoDensityMakesAStaticBody) {
    compound(kBox, 0.f);
    // A density of 0 is how a description asks for an immovable body; Box2D gives static bodies no
    // mass.
    EXPECT_EQ(body("c").GetType(), b2_staticBody);
    EXPECT_EQ(worldEntry("c").getNumber("mass"), 0.f);
}

TEST_F(CompoundTest, ChildrenOfEveryKindSitAtTheirOffsetsAndAngles) {
    // "tower" exists only as a composite, so the circle that names it must get a null plain sprite
    // and an entry among the composite ones.
    m_sprites.sprites = {{"brick", 11}, {"stone", 22}};
    m_sprites.composites = {{"tower", "stone"}};
    // The body stands at (10, 5) turned a quarter turn: a body point (px, py) is at
    // (10 - py, 5 + px) in the world.
    compound("{x = 2, y = 0, angle = 0.3, blockData = {sprite = 'brick', type = 'box', "
             "width = 1, height = 0.5}},"
             "{x = -2, y = 0, angle = 0.7, blockData = {sprite = 'tower', type = 'circle', "
             "radius = 0.5}},"
             "'not a child',"
             "{x = 0, y = 3, angle = 1.1, blockData = {sprite = '', type = 'polygon'}, "
             "worldVertices = {{x = 0, y = 0}, {x = 2, y = 0}, {x = 2, y = 1}, {x = 1, y = 1}, "
             "{x = 1, y = 2}, {x = 0, y = 2}}},"
             "{x = 0, y = -4, angle = 0, blockData = {sprite = 'stone', type = 'line', "
             "vertices = {{x = 0, y = 0}, {x = 1, y = 0}, {x = 2, y = 0}}}},"
             "{x = 5, y = 5, angle = 2, blockData = {sprite = '', type = 'triangle'}}",
             1.f, "x = 10, y = 5, angle = 1.5707963705062866");

    const GameLua::RenderObjectData& r = record("c");
    ASSERT_EQ(r.childOffsets.size(), 6u);
    // The list has six entries, and one of them is a string. The arrays are sized for all six, but
    // the real children are packed from the front: the polygon follows the circle at once, and the
    // spare last slot stays zero. The triangle keeps its slot and offset although it gets no
    // fixture.
    const std::vector<b2Vec2> offsets = {{2.f, 0.f},  {-2.f, 0.f}, {0.f, 3.f},
                                         {0.f, -4.f}, {5.f, 5.f},  {0.f, 0.f}};
    EXPECT_EQ(r.childOffsets, offsets);
    EXPECT_EQ(r.childAngles, (std::vector<float>{0.3f, 0.7f, 1.1f, 0.f, 2.f, 0.f}));
    EXPECT_EQ(r.childSprites,
              (std::vector<game::Sprite*>{m_sprites.sprite("brick"), nullptr, nullptr,
                                          m_sprites.sprite("stone"), nullptr, nullptr}));
    EXPECT_EQ(r.childCompoSprites[0], nullptr);
    EXPECT_EQ(r.childCompoSprites[1], m_sprites.findCompoSprite("tower"));
    EXPECT_EQ(batchesOf("c"), (std::vector<std::pair<int, uintptr_t>>{{0, 0}}));
    EXPECT_FLOAT_EQ(r.drawAngle, lang::Math::PI / 2.f);

    auto byType = fixtures("c");
    ASSERT_EQ(byType[b2Shape::e_circle].size(), 1u);
    // A chain of three vertices gives two edges, one for each neighbouring pair.
    EXPECT_EQ(byType[b2Shape::e_edge].size(), 2u);
    // The box and at least two convex pieces of the L, which together cover it.
    ASSERT_GE(byType[b2Shape::e_polygon].size(), 3u);
    b2MassData massData;
    body("c").GetFixtureList()->GetMassData(&massData);
    // With a density of 1 the mass equals the area. The box adds 1 * 0.5 = 0.5, and the L adds 2 *
    // 1 for its foot and 1 * 1 for its upright, 3.5 in all. Pieces that overlapped or left a gap
    // would change the sum.
    float polygonArea = 0.f;
    for (b2Fixture* f : byType[b2Shape::e_polygon]) {
        f->GetMassData(&massData);
        polygonArea += massData.mass;
    }
    EXPECT_FLOAT_EQ(polygonArea, 0.5f + 3.f);
    // The box was the first child, so it is the oldest polygon and stands last. SetAsBox takes
    // half sizes, hence 0.5 and 0.25 for a box of 1 by 0.5, turned by the child's own angle of
    // 0.3.
    const auto* box =
        static_cast<const b2PolygonShape*>(byType[b2Shape::e_polygon].back()->GetShape());
    b2PolygonShape expected;
    expected.SetAsBox(0.5f, 0.25f, b2Vec2(2.f, 0.f), 0.3f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(box->m_vertices[i], expected.m_vertices[i]) << i;

    // The box's centre (2, 0) lands at (10 - 0, 5 + 2) = (10, 7) by the quarter turn described
    // above.
    run("wx, wy = getWorldPoint('c', 2, 0)");
    EXPECT_NEAR(m_host->getNumber("wx"), 10.f, 1e-5f);
    EXPECT_NEAR(m_host->getNumber("wy"), 7.f, 1e-5f);
    // The box and the circle, each found alone at its place.
    const std::vector<std::string> justC = {"c"};
    EXPECT_EQ(names("getIntersectingObjects({x = 10, y = 7, left = -0.05, right = 0.05, "
                    "down = -0.05, up = 0.05})"),
              justC);
    EXPECT_EQ(names("getIntersectingObjects({x = 10, y = 3, left = -0.05, right = 0.05, "
                    "down = -0.05, up = 0.05})"),
              justC);
    // The place (12, 0) is the body point (-5, -2), where no child lies, so a query that ignored
    // its bounds would fail here.
    EXPECT_TRUE(names("getIntersectingObjects({x = 12, y = 0, left = -0.05, right = 0.05, "
                      "down = -0.05, up = 0.05})")
                    .empty());
    // A ray up to the circle meets it half a unit below its centre (10, 3).
    run("hits = getRayCastedObjects({x1 = 10, y1 = 0, x2 = 10, y2 = 3})");
    lua::LuaTable hits = m_host->getTable("hits");
    // The hit is a flat run of six values, with the object's name first and the point's x and y
    // next.
    ASSERT_EQ(hits.size(), 6);
    EXPECT_EQ(hits.getString(1), "c");
    EXPECT_NEAR(hits.getNumber(2), 10.f, 1e-4f);
    EXPECT_NEAR(hits.getNumber(3), 2.5f, 1e-4f);
    EXPECT_NEAR(hits.getNumber(5), -1.f, 1e-4f);
    // The edges run along world x = 14 from y = 5 to y = 7.
    run("hits = getRayCastedObjects({x1 = 13, y1 = 6.5, x2 = 15, y2 = 6.5})");
    hits = m_host->getTable("hits");
    ASSERT_EQ(hits.size(), 6);
    EXPECT_NEAR(hits.getNumber(2), 14.f, 1e-4f);
    // The L covers world (6.5, 5.5) and leaves its notch (5.5, 6.5) empty.
    int holding = 0;
    int notch = 0;
    // World (6.5, 5.5) is (0.5, 0.5) in the L's own coordinates, and (5.5, 6.5) is (1.5, 1.5).
    // These only fit an outline moved by the child's offset but not turned by its angle of 1.1, so
    // worldVertices must not be rotated again. Exactly one piece may hold the first point, as the
    // pieces do not overlap.
    for (b2Fixture* f : byType[b2Shape::e_polygon]) {
        holding += f->TestPoint(b2Vec2(6.5f, 5.5f)) ? 1 : 0;
        notch += f->TestPoint(b2Vec2(5.5f, 6.5f)) ? 1 : 0;
    }
    EXPECT_EQ(holding, 1);
    EXPECT_EQ(notch, 0);
}

TEST_F(CompoundTest, ShortChainsAndOutlinesGiveNoFixture) {
    struct Case {
        const char* child;
        int fixtures;
    };
    // An edge needs two vertices and a polygon needs an area, so a single point, a two-point
    // outline and three points in a row give nothing. An unknown type such as triangle gives
    // nothing either, and none of these is an error.
    const Case cases[] = {
        {"{blockData = {type = 'line', vertices = {{x = 0, y = 0}, {x = 1, y = 0}, "
         "{x = 1, y = 1}}}}",
         2},
        {"{blockData = {type = 'line', vertices = {{x = 0, y = 0}}}}", 0},
        {"{blockData = {type = 'polygon'}, worldVertices = {{x = 0, y = 0}, {x = 1, y = 0}}}", 0},
        {"{blockData = {type = 'polygon'}, worldVertices = {{x = 0, y = 0}, {x = 1, y = 0}, "
         "{x = 2, y = 0}}}",
         0},
        {"{blockData = {type = 'triangle'}}", 0},
    };
    for (const Case& c : cases) {
        compound(c.child);
        EXPECT_EQ(fixtureCount("c"), c.fixtures) << c.child;
        // A child without a fixture still keeps its slot in the record.
        EXPECT_EQ(record("c").childOffsets.size(), 1u) << c.child;
    }
}

TEST_F(CompoundTest, ABadChildLeavesNothingBehind) {
    struct Case {
        std::string children;
        const char* error;
    };
    // A valid child comes first, so the failure happens with one good piece already read. The
    // messages count children from 1, hence "child 2".
    const std::string good = std::string(kBox) + ", ";
    // In the last case the box weighs 0.0001. At a distance of 3000 its inertia about the origin
    // is 0.0001 * 3000 * 3000 = 900, while its inertia about its own centre is only about
    // 0.0000000017. That is far below what a float can resolve next to 900, so it is lost when
    // Box2D subtracts the offset part.
    const Case cases[] = {
        {good + "{blockData = {sprite = 'missing', type = 'box', width = 1, height = 1}}",
         "Sprite not found"},
        {good + "{blockData = 7}", "Tried to get value blockData from table"},
        {good + "{blockData = {type = 'polygon'}}", "Tried to get value worldVertices from table"},
        {good + "{blockData = {type = 'line', vertices = 'none'}}",
         "Tried to get value vertices from table"},
        {good + "{blockData = {type = 'box', width = 0, height = 1}}",
         "createCompoundBodyFromTable: child 2: A box needs a positive finite width and height"},
        {good + "{blockData = {type = 'circle', radius = -1}}",
         "createCompoundBodyFromTable: child 2: A circle needs a positive finite radius"},
        {good + "{x = 1 / 0, blockData = {type = 'circle', radius = 1}}",
         "createCompoundBodyFromTable: child 2: a child's position and angle must be finite"},
        {good + "{blockData = {type = 'polygon'}, worldVertices = {{x = 0, y = 0}, {x = 0 / 0, "
                "y = 1}, {x = 1, y = 1}}}",
         "createCompoundBodyFromTable: child 2: a polygon child's vertices must be finite"},
        {good + "{blockData = {type = 'line', vertices = {{x = 0, y = 0}, {x = 0, y = 0}}}}",
         "createCompoundBodyFromTable: child 2: Line vertices 1 and 2 are almost at the same "
         "place"},
        // Box2D could not give this body an inertia.
        {"{x = 3000, blockData = {type = 'box', width = 0.01, height = 0.01}}",
         "createCompoundBodyFromTable: its pieces are too small"},
    };
    const int bodies = m_host->world()->GetBodyCount();
    for (const Case& c : cases) {
        const std::string error = failureOf(
            "createCompoundBodyFromTable({name = 'c', x = 0, y = 0, material = {density = 1}, "
            "children = {" +
            c.children + "}})");
        EXPECT_NE(error.find(c.error), std::string::npos) << c.children << "\n" << error;
        // The four checks cover the physics world, the host's records, the draw batches and the
        // Lua world table. A leftover in one of them would be an object that the others do not
        // know.
        EXPECT_EQ(m_host->world()->GetBodyCount(), bodies) << c.children;
        EXPECT_EQ(m_host->renderObjects().count("c"), 0u) << c.children;
        EXPECT_TRUE(batchesOf("c").empty()) << c.children;
        EXPECT_TRUE(m_host->getTable("objects").getTable("world").isNil("c")) << c.children;
        if (error == "Sprite not found") {
            // rfind with position 0 tests whether the log starts with this line. The error text
            // itself does not name the sprite, so the log has to.
            EXPECT_EQ(m_log.rfind("Sprite not found: missing\n", 0), 0u) << m_log;
        }
    }
}

TEST_F(CompoundTest, ABadDescriptionLeavesNothingBehind) {
    // The descriptions with a negative density or a NaN position have an empty list of children,
    // so their errors can only come from the body's own values.
    const std::pair<const char*, const char*> cases[] = {
        {"{name = 'c', children = {}}", "Tried to get value material from table"},
        {"{name = 'c', material = {density = 1}}", "Tried to get value children from table"},
        {"{name = 'c', material = {density = -1}, children = {}}",
         "createCompoundBodyFromTable: the density must not be negative"},
        {"{name = 'c', x = 0 / 0, material = {density = 1}, children = {}}",
         "createCompoundBodyFromTable: the position, angle, density, friction and restitution "
         "must be finite"},
    };
    for (const auto& [description, expected] : cases) {
        const std::string error =
            failureOf(std::string("createCompoundBodyFromTable(") + description + ")");
        EXPECT_NE(error.find(expected), std::string::npos) << description << "\n" << error;
        // Nothing valid is built in this test, so the world must stay completely empty.
        EXPECT_EQ(m_host->world()->GetBodyCount(), 0) << description;
        EXPECT_EQ(m_host->renderObjects().count("c"), 0u) << description;
    }
}

TEST_F(CompoundTest, TheListNativesChangeNothing) {
    compound(kBox);
    // These functions must stay callable from Lua without an error and yet have no effect. They
    // all name the existing compound, so any effect would show in its body, fixtures, damping or
    // batches: the damping stays 0 although 3 is passed.
    run("clearShapesArray()\n"
        "addBoxToCompoundList('c', 0, 0, 0, 1, 1)\n"
        "addPolygonToCompoundList('c', 0, 0, 0, 0, 0)\n"
        "addLineToCompoundList('c', 0, 0, 0, 0, 0)\n"
        "addCircleToCompoundList('c', 0, 0, 0, 0)\n"
        "setCompoundShapeLinearDamping('c', 3)\n"
        "setCompoundShapeParameter('c', 1, 1)\n"
        "finalizeCompoundObject('c', 0, 0, 1, 1, 1, 1, true, false, 2)\n");
    EXPECT_EQ(m_host->world()->GetBodyCount(), 1);
    EXPECT_EQ(fixtureCount("c"), 1);
    EXPECT_EQ(body("c").GetLinearDamping(), 0.f);
    EXPECT_EQ(m_host->renderObjects().size(), 1u);
    EXPECT_EQ(batchesOf("c").size(), 1u);
}

} // namespace
