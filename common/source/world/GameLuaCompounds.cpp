// Building compound bodies: one rigid body made of the children that a description
// table lists, each a box, a circle, a chain of edges or a polygon split into convex
// pieces, with the children's sprites, offsets and angles kept for drawing.
#include "ConvexDecomposition/b2Polygon.h"
#include "host/GameLua.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "world/BodyRules.h"
#include "world/RenderObjectData.h"
#include "world/ShapeChecks.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <lua.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace {

// Prefixes every message raised through refuse and names the native to requireUnlockedWorld.
constexpr const char* kNative = "createCompoundBodyFromTable";
constexpr float kAngularDamping = 1.f;

// Throws a script error and never returns, so callers go on without an else. What has been made
// before the call must be undone by the caller, as the mass check in createCompoundBody does with
// its body.
[[noreturn]] void refuse(const std::string& fault) {
    lang::throwError(lua::LuaException(lang::Format("{0}: {1}", kNative, fault)));
}

/// The values of the table that are tables, in the table's iteration order.
std::vector<lua::LuaTable> tableValues(const lua::LuaTable& table) {
    lua::LuaState* lua = table.getLuaState();
    lua::LuaStackRestore restore(lua);
    lua_State* L = lua->getImpl();
    lua::LuaState::pushTable(L, &table);
    // An absolute position, because the key and value that lua_next pushes would shift a relative
    // one.
    const int at = lua_gettop(L);
    std::vector<lua::LuaTable> values;
    lua_pushnil(L);
    while (lua_next(L, at)) {
        // Entries that are not tables are skipped, so the result can be shorter than the table and
        // its indices need not match the Lua keys.
        if (lua_type(L, -1) == LUA_TTABLE)
            values.push_back(lua->toTable(-1));
        // Drops the value but leaves the key, from which lua_next finds the following entry.
        lua_pop(L, 1);
    }
    return values;
}

// None stands for a type that is not one of the four: such a child adds no fixture but still keeps
// its sprite, offset and angle for drawing.
enum class ChildKind { Polygon, Line, Box, Circle, None };

// Compares exactly, case included. An unknown or empty type gives None rather than an error.
ChildKind kindOf(const std::string& type) {
    if (type == "polygon")
        return ChildKind::Polygon;
    if (type == "line")
        return ChildKind::Line;
    if (type == "box")
        return ChildKind::Box;
    if (type == "circle")
        return ChildKind::Circle;
    return ChildKind::None;
}

/// One child, read and checked before anything is made.
struct Child {
    // Offset from the body's origin, in body coordinates.
    float x = 0.f;
    float y = 0.f;
    // Turns the fixture of a box only. Polygon and line points are taken as listed, merely shifted
    // by x and y; for them and for circles the angle just goes into the record.
    float angle = 0.f;
    std::string sprite;
    ChildKind kind = ChildKind::None;
    // Full width and height, halved wherever Box2D wants half extents. Only a box fills them, and
    // only a circle fills the radius.
    float width = 0.f;
    float height = 0.f;
    float radius = 0.f;
    /// Polygon outline or edge chain, in body coordinates.
    std::vector<b2Vec2> points;
};

/// The points (x + vx, y + vy) of the list's entries that are tables.
std::vector<b2Vec2> pointsOf(const lua::LuaTable& list, float x, float y) {
    // A child at (2, 1) with a vertex (0.5, -0.5) gives the body point (2.5, 0.5). The order of
    // the vertices is kept, as the edges of a chain join neighbours.
    std::vector<b2Vec2> points;
    for (const lua::LuaTable& point : tableValues(list))
        points.emplace_back(x + point.getNumber("x"), y + point.getNumber("y"));
    return points;
}

/// Why the child cannot be built, or empty when it can.
std::string childFault(const Child& child) {
    // Checked for each kind, None included, since the offset and angle are recorded even when no
    // fixture is built.
    if (!allFinite({child.x, child.y, child.angle}))
        return "a child's position and angle must be finite";
    switch (child.kind) {
    case ChildKind::Polygon:
        // These are the sums of offset and vertex, so two finite numbers that overflow when added
        // are caught here too.
        for (const b2Vec2& p : child.points)
            if (!allFinite({p.x, p.y}))
                return "a polygon child's vertices must be finite";
        return {};
    case ChildKind::Line:
        return lineFault(child.points);
    case ChildKind::Box:
        // Tests the same half extents that addChildFixtures later gives to SetAsBox.
        return boxFault(child.width / 2.f, child.height / 2.f);
    case ChildKind::Circle:
        return circleFault(child.radius);
    case ChildKind::None:
        return {};
    }
    return {};
}

/// Whether Box2D would stop when it makes the body dynamic: the steps of
/// b2Body::ResetMassData, whose inertia about the centre of mass must stay positive.
/// Small pieces far from the body's origin lose it to float rounding.
bool massDataFails(b2Body& body) {
    // Sums mass and inertia about the body's origin, then moves the inertia to the centre of mass.
    // A circle of mass 1 and radius 0.1 at distance 1000 has an inertia of 1000000.005, which a
    // float rounds to 1000000; subtracting 1 * 1000 * 1000 leaves 0, so the check fails.
    float mass = 0.f;
    float inertia = 0.f;
    b2Vec2 centre(0.f, 0.f);
    for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
        if (f->GetDensity() == 0.f)
            continue;
        b2MassData data;
        f->GetMassData(&data);
        mass += data.mass;
        centre += data.mass * data.center;
        inertia += data.I;
    }
    // With no mass, as when all children are edges, the centre stays at the origin and the
    // division by zero is avoided.
    if (mass > 0.f)
        centre *= 1.f / mass;
    else
        mass = 1.f;
    // The negated comparison also counts NaN as a failure, for instance when both terms have
    // overflowed to infinity. Zero inertia passes, so a body of edges alone is accepted.
    return inertia > 0.f && !(inertia - mass * b2Dot(centre, centre) > 0.f);
}

// Adds the fixtures of one child to the body, all in body coordinates. It relies on childFault
// having accepted the child and does no checks of its own.
void addChildFixtures(b2Body& body, const Child& child, const b2FixtureDef& prototype) {
    // A copy for this child, so that setting its shape leaves the shared prototype untouched.
    b2FixtureDef def = prototype;
    switch (child.kind) {
    case ChildKind::Polygon: {
        const b2Polygon outline(child.points.data(), static_cast<int>(child.points.size()));
        DecomposeConvexAndAddTo(outline, &body, prototype);
        break;
    }
    case ChildKind::Line:
        // Joins each point to the one before: three points give two edges, and the chain is not
        // closed. Starting at 1 keeps i - 1 in range and makes no edge from fewer than two points.
        for (std::size_t i = 1; i < child.points.size(); ++i) {
            b2EdgeShape edge;
            edge.SetTwoSided(child.points[i - 1], child.points[i]);
            // The shape may live on the stack because CreateFixture clones it.
            def.shape = &edge;
            body.CreateFixture(&def);
        }
        break;
    case ChildKind::Box: {
        b2PolygonShape box;
        box.SetAsBox(child.width / 2.f, child.height / 2.f, b2Vec2(child.x, child.y), child.angle);
        def.shape = &box;
        body.CreateFixture(&def);
        break;
    }
    case ChildKind::Circle: {
        b2CircleShape circle;
        circle.m_p.Set(child.x, child.y);
        circle.m_radius = child.radius;
        def.shape = &circle;
        body.CreateFixture(&def);
        break;
    }
    case ChildKind::None:
        break;
    }
}

} // namespace

// Reads and checks the whole description, builds the body with its record, then publishes the
// table in world[name] and lists the record. An error in the description therefore surfaces before
// a body exists; only the mass check comes later, and it removes the body again.
void GameLua::createCompoundBody(const lua::LuaTable& description) {
    requireUnlockedWorld(kNative);
    description.getString("type");
    const std::string name = description.getString("name");
    const float x = description.getNumber("x");
    const float y = description.getNumber("y");
    const float angle = description.getNumber("angle");
    const lua::LuaTable material = description.getTable("material");
    const float density = material.getNumber("density");
    const float friction = material.getNumber("friction");
    const float restitution = material.getNumber("restitution");
    // Must precede the sign test, because a NaN density would pass a comparison with zero.
    if (!allFinite({x, y, angle, density, friction, restitution}))
        refuse("the position, angle, density, friction and restitution must be finite");
    // Zero is allowed and means that the body stays static.
    if (density < 0.f)
        refuse("the density must not be negative");

    const lua::LuaTable children = description.getTable("children");
    const std::vector<lua::LuaTable> childTables = tableValues(children);

    // Every child's sprite first, then every child's shape; nothing is made before
    // the whole description has passed.
    std::vector<lua::LuaTable> blocks;
    for (const lua::LuaTable& childTable : childTables) {
        // Kept in step with childTables, so the second loop finds the block of child i at the same
        // index.
        blocks.push_back(childTable.getTable("blockData"));
        const std::string sprite = blocks.back().getString("sprite");
        // An empty name means a child without a sprite; any other must be known as a composite or
        // a sheet sprite.
        if (!sprite.empty() && !m_sprites->findCompoSprite(sprite) &&
            !m_sprites->findSheetSprite(sprite)) {
            lang::Debug::printf("Sprite not found: %s\n", sprite.c_str());
            lang::throwError(lua::LuaException(lang::Format("Sprite not found")));
        }
    }
    std::vector<Child> parts;
    for (std::size_t i = 0; i < childTables.size(); ++i) {
        const lua::LuaTable& childTable = childTables[i];
        const lua::LuaTable& block = blocks[i];
        Child child;
        child.x = childTable.getNumber("x");
        child.y = childTable.getNumber("y");
        child.angle = childTable.getNumber("angle");
        childTable.getString("definition");
        child.sprite = block.getString("sprite");
        child.kind = kindOf(block.getString("type"));
        switch (child.kind) {
        case ChildKind::Polygon:
            child.points = pointsOf(childTable.getTable("worldVertices"), child.x, child.y);
            break;
        case ChildKind::Line:
            child.points = pointsOf(block.getTable("vertices"), child.x, child.y);
            break;
        case ChildKind::Box:
            child.width = block.getNumber("width");
            child.height = block.getNumber("height");
            break;
        case ChildKind::Circle:
            child.radius = block.getNumber("radius");
            break;
        case ChildKind::None:
            break;
        }
        const std::string fault = childFault(child);
        // Children are numbered from 1 in messages, counting only the entries that are tables.
        if (!fault.empty())
            refuse(lang::Format("child {0}: {1}", static_cast<int>(i) + 1, fault).format());
        parts.push_back(std::move(child));
    }
    // Fetched before the body is made, so that an error here leaves no body behind.
    lua::LuaTable world = m_objectsTable.getTable("world");

    auto record = newRecord();
    // The fixtures need the record's address now, while the unique_ptr keeps ownership until
    // addRenderObject takes it, so an exception in between frees the record.
    RenderObjectData* owner = record.get();

    // The body is made static and turned dynamic once all its fixtures are there, so
    // that Box2D computes its mass once, after the check that it can.
    b2BodyDef bodyDef;
    bodyDef.type = b2_staticBody;
    bodyDef.position.Set(x, y);
    bodyDef.angle = angle;
    bodyDef.angularDamping = kAngularDamping;
    b2Body* body = m_world->CreateBody(&bodyDef);

    const b2FixtureDef prototype = objectFixtureDef(density, friction, restitution, owner);

    const std::size_t slots = static_cast<std::size_t>(children.size());
    // Replaces whatever the arrays held, since newRecord may hand out a spare record. Slots
    // without a sprite stay null.
    record->childSprites.assign(slots, nullptr);
    record->childCompoSprites.assign(slots, nullptr);
    record->childOffsets.assign(slots, b2Vec2(0.f, 0.f));
    record->childAngles.assign(slots, 0.f);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Child& child = parts[i];
        record->childOffsets[i].Set(child.x, child.y);
        record->childAngles[i] = child.angle;
        // A composite sprite wins over a sheet sprite of the same name, and at most one of the two
        // slots is filled.
        if (game::CompoSprite* compo = m_sprites->findCompoSprite(child.sprite))
            record->childCompoSprites[i] = compo;
        else if (!child.sprite.empty())
            record->childSprites[i] = m_sprites->findSheetSprite(child.sprite);
        addChildFixtures(*body, child, prototype);
    }
    if (density != 0.f) {
        if (massDataFails(*body)) {
            // The world owns the body, so it must be destroyed by hand; the record outlives it and
            // is freed as the exception unwinds.
            m_world->DestroyBody(body);
            refuse("its pieces are too small for their distance from the body's origin");
        }
        // Changing the type makes Box2D compute the mass, so the table's mass must be read after
        // this. A static body reports 0.
        body->SetType(b2_dynamicBody);
    }

    lua::LuaTable table(getLuaState());
    table.setString("name", name);
    table.setString("type", "compound");
    table.setNumber("x", x);
    table.setNumber("y", y);
    table.setNumber("angle", angle);
    table.setNumber("density", density);
    table.setNumber("friction", friction);
    table.setNumber("restitution", restitution);
    table.setNumber("mass", body->GetMass());
    table.setNumber("xVel", 0.f);
    table.setNumber("yVel", 0.f);
    table.setNumber("z_order", 0.f);
    table.setNumber("animTimer", 0.f);
    table.setNumber("animFrame", 1.f);
    table.setNumber("animThresholdTimer", 0.f);
    table.setNumber("collisionEnabled", 1.f);
    // Replaces the entry of an older object of that name before addRenderObject releases that
    // object, so scripts called during the release already see the new table.
    world.setTable(name, table);

    record->name = name;
    record->luaTable = table;
    record->body = body;
    record->isCompound = true;
    // Fills the whole history with the starting pose, leaving none from an earlier use of the
    // record.
    for (RenderObjectData::Pose& pose : record->poseHistory)
        pose = {x, y, angle};
    record->drawX = x;
    record->drawY = y;
    record->drawAngle = angle;
    record->initialAngle = angle;
    record->initialAngleSet = true;
    record->collisionEnabled = true;
    body->GetUserData().pointer = userDataOf(owner);
    // Ownership passes to the map of render objects. The name and body must be set by now: the
    // name is the key, and the body is asserted. An older object of the same name is released
    // here.
    addRenderObject(record.release());
    m_drawBatches.append(0, 0, name);
}
