// Building the simple shapes: boxes, circles, polygons and chains of edges, each one
// body with its record, its table world[name] and its draw-batch entry.
#include "host/GameLua.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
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

#include <cmath>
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

/// The keys of an object's table, in the order they are written.
enum ObjectKey {
    kName,
    kSprite,
    kType,
    kX,
    kY,
    kRadius,
    kWidth,
    kHeight,
    kAngle,
    kDensity,
    kFriction,
    kRestitution,
    kMass,
    kXVel,
    kYVel,
    kZOrder,
    kAnimTimer,
    kAnimFrame,
    kAnimThresholdTimer,
    kCollisionEnabled,
    kObjectKeyCount
};

constexpr const char* kObjectKeys[kObjectKeyCount] = {
    "name",
    "sprite",
    "type",
    "x",
    "y",
    "radius",
    "width",
    "height",
    "angle",
    "density",
    "friction",
    "restitution",
    "mass",
    "xVel",
    "yVel",
    "z_order",
    "animTimer",
    "animFrame",
    "animThresholdTimer",
    "collisionEnabled",
};

/// The registry's entry for the interned keys of object tables, a template table of
/// each shape kind and the key "world".
char g_objectKeysEntry;

constexpr int kShapeKindCount = sizeof(kShapeNames) / sizeof(kShapeNames[0]);
/// Where the array of the registry's entry holds a kind's template and the key "world".
constexpr int templateSlot(ShapeKind kind) {
    return kObjectKeyCount + static_cast<int>(kind) + 1;
}
constexpr int kWorldKeySlot = kObjectKeyCount + kShapeKindCount + 1;

/// The template of a kind: every key of its objects, written in the order of the keys
/// into a table with room for them all, with the values that are the same for every
/// object of the kind. The varying ones are stand-ins until a copy is filled.
void pushObjectTemplate(lua_State* L, int keys, ShapeKind kind) {
    const bool circle = kind == ShapeKind::Circle;
    lua_createtable(L, 0, circle ? kObjectKeyCount - 2 : kObjectKeyCount - 1);
    const int table = lua_gettop(L);
    for (int key = 0; key < kObjectKeyCount; ++key) {
        if (circle ? key == kWidth || key == kHeight : key == kRadius)
            continue;
        lua_rawgeti(L, keys, key + 1);
        switch (key) {
        case kName:
        case kSprite:
            lua_pushliteral(L, "");
            break;
        case kType:
            lua_pushstring(L, typeName(kind));
            break;
        case kAnimFrame:
            lua_pushnumber(L, 1.f);
            break;
        default:
            lua_pushnumber(L, 0.f);
            break;
        }
        lua_rawset(L, table);
    }
}

/// Pushes the interpreter's array of interned object keys, followed by the templates of
/// the kinds and the key "world", made on first use, so that making an object's table
/// neither hashes key texts nor rehashes the table while it fills. Returns its position.
int pushObjectKeys(lua_State* L) {
    lua_pushlightuserdata(L, &g_objectKeysEntry);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return lua_gettop(L);
    lua_pop(L, 1);
    lua_createtable(L, kWorldKeySlot, 0);
    const int keys = lua_gettop(L);
    for (int i = 0; i < kObjectKeyCount; ++i) {
        lua_pushstring(L, kObjectKeys[i]);
        lua_rawseti(L, keys, i + 1);
    }
    for (int kind = 0; kind < kShapeKindCount; ++kind) {
        pushObjectTemplate(L, keys, static_cast<ShapeKind>(kind));
        lua_rawseti(L, keys, templateSlot(static_cast<ShapeKind>(kind)));
    }
    lua_pushliteral(L, "world");
    lua_rawseti(L, keys, kWorldKeySlot);
    lua_pushlightuserdata(L, &g_objectKeysEntry);
    lua_pushvalue(L, keys);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return keys;
}

/// Pushes objects.world, which must be a table, and returns its stack position; keys is
/// the position of the interned keys.
int pushWorldTable(lua_State* L, int keys, const lua::LuaTable& objects) {
    lua::LuaState::pushTable(L, &objects);
    lua_rawgeti(L, keys, kWorldKeySlot);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (!lua_istable(L, -1))
        objects.getTable("world"); // raises the script error
    return lua_gettop(L);
}

/// Makes the object's table, a copy of its kind's template with the object's own values
/// written over the stand-ins, and stores it as world[name], for the world table at its
/// stack position, with the interned keys at theirs. A level creates hundreds of these
/// in a row.
template <class ShapeRequest>
lua::LuaTable objectTable(lua::LuaState* lua, int keys, int world, const ShapeRequest& r,
                          float mass) {
    lua::LuaStackRestore restore(lua);
    lua_State* L = lua->getImpl();
    lua_rawgeti(L, keys, templateSlot(r.kind));
    lua_copytable(L, -1);
    const int table = lua_gettop(L);
    lua_pushlstring(L, r.name.data(), r.name.size());
    const int name = lua_gettop(L);
    // The template holds +0 for every number written here.
    const auto setNumber = [L, keys, table](ObjectKey key, float value) {
        if (value == 0.f && !std::signbit(value))
            return;
        lua_rawgeti(L, keys, key + 1);
        lua_pushnumber(L, value);
        lua_rawset(L, table);
    };
    lua_rawgeti(L, keys, kName + 1);
    lua_pushvalue(L, name);
    lua_rawset(L, table);
    if (!r.sprite.empty()) {
        lua_rawgeti(L, keys, kSprite + 1);
        lua_pushlstring(L, r.sprite.data(), r.sprite.size());
        lua_rawset(L, table);
    }
    setNumber(kX, r.x);
    setNumber(kY, r.y);
    if (r.kind == ShapeKind::Circle) {
        setNumber(kRadius, r.width);
    } else {
        setNumber(kWidth, r.width);
        setNumber(kHeight, r.height);
    }
    setNumber(kDensity, r.density);
    setNumber(kFriction, r.friction);
    setNumber(kRestitution, r.restitution);
    setNumber(kMass, mass);
    setNumber(kZOrder, r.zOrder);
    setNumber(kCollisionEnabled, r.collisionEnabled ? 1.f : 0.f);
    lua_pushvalue(L, name);
    lua_pushvalue(L, table);
    lua_rawset(L, world);
    return lua->toTable(table);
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
        fault = boxBodyFault(r.width / 2.f, r.height / 2.f, r.density);
        if (fault.empty())
            box.SetAsBox(r.width / 2.f, r.height / 2.f);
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
    // objects.world stays on the stack until the object's table is stored in it.
    lua::LuaStackRestore restore(getLuaState());
    lua_State* L = getLuaState()->getImpl();
    const int keys = pushObjectKeys(L);
    const int world = pushWorldTable(L, keys, m_objectsTable);

    // Everything is checked: from here on nothing fails. An object of the same name goes
    // once the new one is built.
    auto record = newRecord();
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

    record->name = r.name;
    record->luaTable = objectTable(getLuaState(), keys, world, r, body->GetMass());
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
