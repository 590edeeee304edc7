// Building the simple shapes: boxes, circles, polygons and chains of edges, each one
// body with its record, its table world[name] and its draw-batch entry.
#include "host/GameLua.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "world/BodyRules.h"
#include "world/RenderObjectData.h"
#include "world/ShapeChecks.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <cstddef>
#include <memory>
#include <string>

namespace {

/// Boxes of this density are static, like those of no density.
constexpr float kStaticBoxDensity = 100.f;
constexpr float kAngularDamping = 1.f;
constexpr float kProjectileAngularDamping = 2.f;

/// The native that makes each kind, and the kind's type key, in the kinds' order.
constexpr struct {
    const char* native;
    const char* type;
} kShapeNames[] = {
    {"createBox", "box"},
    {"createCircle", "circle"},
    {"createPolygon", "polygon"},
    {"createLineShape", "line"},
};

const char* nativeName(ShapeKind kind) {
    return kShapeNames[static_cast<int>(kind)].native;
}

const char* typeName(ShapeKind kind) {
    return kShapeNames[static_cast<int>(kind)].type;
}

[[noreturn]] void refuse(ShapeKind kind, const std::string& fault) {
    lang::throwError(lua::LuaException(lang::Format("{0}: {1}", nativeName(kind), fault)));
}

b2Body* createBodyAt(b2World& world, float x, float y, bool isStatic) {
    b2BodyDef def;
    def.type = isStatic ? b2_staticBody : b2_dynamicBody;
    def.position.Set(x, y);
    def.angularDamping = kAngularDamping;
    return world.CreateBody(&def);
}

void addFixture(b2Body& body, const b2Shape& shape, float density, float friction,
                float restitution, GameLua::RenderObjectData* record) {
    b2FixtureDef def = objectFixtureDef(density, friction, restitution, record);
    def.shape = &shape;
    body.CreateFixture(&def);
}

} // namespace

b2Body* GameLua::createPolygon(RenderObjectData* record, const std::string&, float x, float y,
                               float, float, float density, float friction, float restitution,
                               bool) {
    b2PolygonShape polygon;
    polygon.Set(m_vertices.data(), static_cast<int32>(m_vertices.size()));
    b2Body* body = createBodyAt(*m_world, x, y, density == 0.f);
    addFixture(*body, polygon, density, friction, restitution, record);
    return body;
}

b2Body* GameLua::createLineShape(RenderObjectData* record, const std::string&, float x, float y,
                                 float, float, float density, float friction, float restitution,
                                 bool) {
    b2Body* body = createBodyAt(*m_world, x, y, density == 0.f);
    for (std::size_t i = 1; i < m_vertices.size(); ++i) {
        b2EdgeShape edge;
        edge.SetTwoSided(m_vertices[i - 1], m_vertices[i]);
        addFixture(*body, edge, density, friction, restitution, record);
    }
    return body;
}

DrawBatches::SheetKey
GameLua::assignSprite(RenderObjectData& record, const std::string& sprite,
                      game::Sprite* (SpriteLookup::*lookup)(const std::string&)) {
    if (game::CompoSprite* compo = m_sprites->findCompoSprite(sprite)) {
        record.isCompoSprite = true;
        record.compoSprite = compo;
        return m_sprites->sheetKey(m_sprites->firstPartSprite(compo));
    }
    record.isCompoSprite = false;
    if (!sprite.empty())
        record.sprite = (m_sprites->*lookup)(sprite);
    return m_sprites->sheetKey(record.sprite);
}

void GameLua::createSimpleShape(const ShapeRequest& r) {
    const ShapeKind kind = r.kind;
    requireUnlockedWorld(nativeName(kind));
    if (!allFinite({r.x, r.y, r.width, r.height, r.density, r.friction, r.restitution}))
        refuse(kind, "the position, size, density, friction and restitution must be finite");
    if (r.density < 0.f)
        refuse(kind, "the density must not be negative");

    // The box or circle is made here and checked as Box2D will use it; the polygon
    // builder makes its own from the vertex list.
    std::string fault;
    b2PolygonShape box;
    b2CircleShape circle;
    switch (kind) {
    case ShapeKind::Box:
        fault = boxFault(r.width / 2.f, r.height / 2.f);
        if (fault.empty()) {
            box.SetAsBox(r.width / 2.f, r.height / 2.f);
            fault = massFault(box, r.density);
        }
        break;
    case ShapeKind::Circle:
        fault = circleFault(r.width);
        if (fault.empty()) {
            circle.m_radius = r.width;
            fault = massFault(circle, r.density);
        }
        break;
    case ShapeKind::Polygon:
        fault = polygonFault(m_vertices);
        if (fault.empty()) {
            b2PolygonShape outline;
            outline.Set(m_vertices.data(), static_cast<int32>(m_vertices.size()));
            fault = massFault(outline, r.density);
        }
        break;
    case ShapeKind::Line:
        fault = lineFault(m_vertices);
        break;
    }
    if (!fault.empty())
        refuse(kind, fault);

    const bool sheetSpriteNeeded = kind == ShapeKind::Polygon || kind == ShapeKind::Line;
    if (sheetSpriteNeeded && !r.sprite.empty() && !m_sprites->findCompoSprite(r.sprite) &&
        !m_sprites->findSheetSprite(r.sprite)) {
        lang::Debug::printf("Sprite not found: %s\n", r.sprite.c_str());
        lang::throwError(lua::LuaException(lang::Format("Sprite not found")));
    }
    lua::LuaTable world = m_objectsTable.getTable("world");

    // Everything is checked: from here on nothing fails. An object of the same name goes
    // once the new one is built.
    auto record = std::make_unique<RenderObjectData>();
    RenderObjectData* owner = record.get();

    b2Body* body = nullptr;
    switch (kind) {
    case ShapeKind::Box: {
        const bool isStatic = r.density == 0.f || r.density == kStaticBoxDensity;
        body = createBodyAt(*m_world, r.x, r.y, isStatic);
        addFixture(*body, box, r.density, r.friction, r.restitution, owner);
        break;
    }
    case ShapeKind::Circle: {
        body = createBodyAt(*m_world, r.x, r.y, r.density == 0.f);
        addFixture(*body, circle, r.density, r.friction, r.restitution, owner);
        break;
    }
    case ShapeKind::Polygon:
        body = createPolygon(owner, r.name, r.x, r.y, r.width, r.height, r.density, r.friction,
                             r.restitution, r.collisionEnabled);
        break;
    case ShapeKind::Line:
        body = createLineShape(owner, r.name, r.x, r.y, r.width, r.height, r.density, r.friction,
                               r.restitution, r.collisionEnabled);
        break;
    }

    lua::LuaTable table(getLuaState());
    table.setString("name", r.name);
    table.setString("sprite", r.sprite);
    table.setString("type", typeName(kind));
    table.setNumber("x", r.x);
    table.setNumber("y", r.y);
    if (kind == ShapeKind::Circle) {
        table.setNumber("radius", r.width);
    } else {
        table.setNumber("width", r.width);
        table.setNumber("height", r.height);
    }
    table.setNumber("angle", 0.f);
    table.setNumber("density", r.density);
    table.setNumber("friction", r.friction);
    table.setNumber("restitution", r.restitution);
    table.setNumber("mass", body->GetMass());
    table.setNumber("xVel", 0.f);
    table.setNumber("yVel", 0.f);
    table.setNumber("z_order", r.zOrder);
    table.setNumber("animTimer", 0.f);
    table.setNumber("animFrame", 1.f);
    table.setNumber("animThresholdTimer", 0.f);
    table.setNumber("collisionEnabled", r.collisionEnabled ? 1.f : 0.f);
    world.setTable(r.name, table);

    record->name = r.name;
    record->luaTable = table;
    record->body = body;
    for (RenderObjectData::Pose& pose : record->poseHistory)
        pose = {r.x, r.y, 0.f};
    record->drawX = r.x;
    record->drawY = r.y;
    record->collisionEnabled = r.collisionEnabled;
    record->isProjectile = r.isProjectile;
    record->zOrder = r.zOrder;
    if (kind == ShapeKind::Circle) {
        record->radius = r.width;
        record->isCircle = true;
    }
    const DrawBatches::SheetKey sheet =
        assignSprite(*record, r.sprite,
                     sheetSpriteNeeded ? &SpriteLookup::findSheetSprite : &SpriteLookup::getSprite);

    const bool inactive = r.isProjectile && (kind == ShapeKind::Box || kind == ShapeKind::Circle);
    if (r.isProjectile)
        body->SetAngularDamping(kProjectileAngularDamping);
    if (inactive)
        body->SetEnabled(false);
    body->GetUserData().pointer = userDataOf(owner);
    addRenderObject(record.release());
    if (inactive)
        m_inactiveProjectiles.insert(r.name);

    if (!(kind == ShapeKind::Box && r.name == "ground"))
        m_drawBatches.append(lang::toInt32(static_cast<double>(r.zOrder)), sheet, r.name);
}
