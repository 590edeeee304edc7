// The script face of creating, changing and removing physics objects.
#include "lang/Format.h"
#include "lang/Math.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "world/BodyRules.h"
#include "world/RenderObjectData.h"
#include "world/ShapeChecks.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using ShapeNative = void (GameLua::*)(const std::string&, const std::string&, float, float, float,
                                      float, float, float, float, bool, bool, float);

// In the order the host registers them.
constexpr HostNative kPhysicsObjectNatives[] = {
    typedNative<static_cast<ShapeNative>(&GameLua::createBox)>("createBox"),
    typedNative<&GameLua::createCircle>("createCircle"),
    typedNative<static_cast<ShapeNative>(&GameLua::createPolygon)>("createPolygon"),
    typedNative<static_cast<ShapeNative>(&GameLua::createLineShape)>("createLineShape"),
    typedNative<&GameLua::clearVertices>("clearVertices"),
    typedNative<&GameLua::addVertex>("addVertex"),
    rawNative<&GameLua::createCompoundBodyFromTable>("createCompoundBodyFromTable"),
    typedNative<&GameLua::clearShapesArray>("clearShapesArray"),
    typedNative<&GameLua::addBoxToCompoundList>("addBoxToCompoundList"),
    typedNative<&GameLua::addPolygonToCompoundList>("addPolygonToCompoundList"),
    typedNative<&GameLua::addLineToCompoundList>("addLineToCompoundList"),
    typedNative<&GameLua::addCircleToCompoundList>("addCircleToCompoundList"),
    typedNative<&GameLua::setCompoundShapeLinearDamping>("setCompoundShapeLinearDamping"),
    typedNative<&GameLua::setCompoundShapeParameter>("setCompoundShapeParameter"),
    typedNative<&GameLua::finalizeCompoundObject>("finalizeCompoundObject"),
    typedNative<&GameLua::applyImpulse>("applyImpulse"),
    typedNative<&GameLua::applyForceNative>("applyForceNative"),
    typedNative<&GameLua::setPosition>("setPosition"),
    typedNative<&GameLua::setRotation>("setRotation"),
    typedNative<&GameLua::setSpriteRotation>("setSpriteRotation"),
    typedNative<&GameLua::setDecorationObjects>("setDecorationObjects"),
    typedNative<&GameLua::setPivotOffset>("setPivotOffset"),
    typedNative<&GameLua::setScale>("setScale"),
    typedNative<&GameLua::setVelocity>("setVelocity"),
    typedNative<&GameLua::setAngularVelocity>("setAngularVelocity"),
    typedNative<&GameLua::getAngularVelocity>("getAngularVelocity"),
    typedNative<&GameLua::getVelocity>("getVelocity"),
    rawNative<&GameLua::getLinearVelocity>("getLinearVelocity"),
    typedNative<&GameLua::setFixedRotation>("setFixedRotation"),
    typedNative<&GameLua::setAngularDamping>("setAngularDamping"),
    typedNative<&GameLua::setLinearDamping>("setLinearDamping"),
    typedNative<&GameLua::setAsSensor>("setAsSensor"),
    typedNative<&GameLua::multiplyVelocity>("multiplyVelocity"),
    typedNative<&GameLua::setPhysicsSimulationScale>("setPhysicsSimulationScale"),
    typedNative<&GameLua::setPhysicsEnabled>("setPhysicsEnabled"),
    typedNative<&GameLua::isPhysicsEnabled>("isPhysicsEnabled"),
    typedNative<&GameLua::removeObject>("removeObject"),
    typedNative<&GameLua::setSprite>("setSprite"),
    typedNative<&GameLua::setVisible>("setVisible"),
    typedNative<&GameLua::setMaterial>("setMaterial"),
    typedNative<&GameLua::setTexture>("setTexture"),
    typedNative<&GameLua::setTextureScale>("setTextureScale"),
    typedNative<&GameLua::setSleeping>("setSleeping"),
    typedNative<&GameLua::setActive>("setActive"),
    typedNative<&GameLua::setObjectParameter>("setObjectParameter"),
    typedNative<&GameLua::setCollisionEnabled>("setCollisionEnabled"),
    typedNative<&GameLua::setLevelLimits>("setLevelLimits"),
    typedNative<&GameLua::setRecordVelocity>("setRecordVelocity"),
    typedNative<&GameLua::setRevertGravity>("setRevertGravity"),
};

/// Refuses numbers Box2D cannot take: a body that reaches a NaN or an infinity stops
/// the process in a later step.
void requireFinite(const char* native, std::initializer_list<float> values) {
    if (!allFinite(values))
        lang::throwError(lua::LuaException(lang::Format("{0} needs finite numbers", native)));
}

/// The angle in [0, 2π).
float normalisedAngle(float angle) {
    const float turn = 2.f * lang::Math::PI;
    float a = std::fmod(angle, turn);
    if (a < 0.f)
        a += turn;
    return a;
}

bool flag(float value) {
    return lang::toInt32(static_cast<double>(value)) == 1;
}

int material(const std::string& keyword) {
    static const char* const kMaterials[] = {"wood", "rock", "light", "propeller", "immovable"};
    for (int i = 0; i < 5; ++i)
        if (keyword == kMaterials[i])
            return i + 1;
    return 0;
}

} // namespace

void registerPhysicsObjectNatives(GameLua& host) {
    host.addNatives(kPhysicsObjectNatives);
}

// Records and the world.

void GameLua::setLevelLimits(float left, float top, float right, float bottom) {
    m_levelLimitLeft = lang::toInt32(static_cast<double>(left));
    m_levelLimitTop = lang::toInt32(static_cast<double>(top));
    m_levelLimitRight = lang::toInt32(static_cast<double>(right));
    m_levelLimitBottom = lang::toInt32(static_cast<double>(bottom));
}

void GameLua::setRecordVelocity(const std::string& name, bool on) {
    findRecord(name).recordVelocity = on;
}

void GameLua::setRevertGravity(const std::string& name, bool on) {
    findRecord(name).revertGravity = on;
}

void GameLua::setPhysicsSimulationScale(float scale) {
    m_physicsSimulationScale = scale;
}

void GameLua::setPhysicsEnabled(bool on) {
    m_physicsEnabled = on;
}

bool GameLua::isPhysicsEnabled() {
    return m_physicsEnabled;
}

// Simple shapes.

void GameLua::createBox(const std::string& name, const std::string& sprite, float x, float y,
                        float width, float height, float density, float friction, float restitution,
                        bool collisionEnabled, bool isProjectile, float zOrder) {
    createSimpleShape({ShapeKind::Box, name, sprite, x, y, width, height, density, friction,
                       restitution, collisionEnabled, isProjectile, zOrder});
}

void GameLua::createCircle(const std::string& name, const std::string& sprite, float x, float y,
                           float radius, float density, float friction, float restitution,
                           bool collisionEnabled, bool isProjectile, float zOrder) {
    createSimpleShape({ShapeKind::Circle, name, sprite, x, y, radius, radius, density, friction,
                       restitution, collisionEnabled, isProjectile, zOrder});
}

void GameLua::createPolygon(const std::string& name, const std::string& sprite, float x, float y,
                            float width, float height, float density, float friction,
                            float restitution, bool collisionEnabled, bool isProjectile,
                            float zOrder) {
    createSimpleShape({ShapeKind::Polygon, name, sprite, x, y, width, height, density, friction,
                       restitution, collisionEnabled, isProjectile, zOrder});
}

void GameLua::createLineShape(const std::string& name, const std::string& sprite, float x, float y,
                              float width, float height, float density, float friction,
                              float restitution, bool collisionEnabled, bool isProjectile,
                              float zOrder) {
    createSimpleShape({ShapeKind::Line, name, sprite, x, y, width, height, density, friction,
                       restitution, collisionEnabled, isProjectile, zOrder});
}

void GameLua::clearVertices() {
    m_vertices.clear();
}

void GameLua::addVertex(float x, float y) {
    m_vertices.emplace_back(x, y);
}

// Compound bodies.

int GameLua::createCompoundBodyFromTable(lua::LuaState* lua) {
    createCompoundBody(lua->toTable(lua->top() > 0 ? lua->top() : 1));
    return 0;
}

void GameLua::clearShapesArray() {}
void GameLua::addBoxToCompoundList(const std::string&, float, float, float, float, float) {}
void GameLua::addPolygonToCompoundList(const std::string&, float, float, float, float, float) {}
void GameLua::addLineToCompoundList(const std::string&, float, float, float, float, float) {}
void GameLua::addCircleToCompoundList(const std::string&, float, float, float, float) {}
void GameLua::setCompoundShapeLinearDamping(const std::string&, float) {}
void GameLua::setCompoundShapeParameter(const std::string&, float, float) {}
void GameLua::finalizeCompoundObject(const std::string&, float, float, float, float, float, float,
                                     bool, bool, float) {}

// Motion and forces.

void GameLua::applyImpulse(const std::string& name, float ix, float iy, float px, float py) {
    b2Body* body = getBody(name);
    requireFinite("applyImpulse", {ix, iy, px, py});
    body->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

void GameLua::applyForceNative(const std::string& name, float fx, float fy, float px, float py) {
    b2Body* body = getBody(name);
    requireFinite("applyForceNative", {fx, fy, px, py});
    body->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void GameLua::setVelocity(const std::string& name, float vx, float vy) {
    b2Body* body = getBody(name);
    requireFinite("setVelocity", {vx, vy});
    body->SetLinearVelocity(b2Vec2(vx, vy));
}

void GameLua::setAngularVelocity(const std::string& name, float w) {
    b2Body* body = getBody(name);
    requireFinite("setAngularVelocity", {w});
    body->SetAngularVelocity(w);
}

void GameLua::multiplyVelocity(const std::string& name, float k) {
    b2Body* body = getBody(name);
    const b2Vec2 velocity = k * body->GetLinearVelocity();
    requireFinite("multiplyVelocity", {velocity.x, velocity.y});
    body->SetLinearVelocity(velocity);
}

float GameLua::getVelocity(const std::string& name) {
    const b2Body* body = getBody(name);
    return body ? body->GetLinearVelocity().Length() : 0.f;
}

float GameLua::getAngularVelocity(const std::string& name) {
    const b2Body* body = getBody(name);
    return body ? body->GetAngularVelocity() : 0.f;
}

int GameLua::getLinearVelocity(lua::LuaState* lua) {
    const b2Body* body = getBody(lua->toString(1));
    const b2Vec2 velocity = body ? body->GetLinearVelocity() : b2Vec2(0.f, 0.f);
    lua->pushNumber(velocity.x);
    lua->pushNumber(velocity.y);
    return 2;
}

void GameLua::setSleeping(const std::string& name, bool sleeping) {
    getBody(name)->SetAwake(!sleeping);
}

void GameLua::setActive(const std::string& name, bool active) {
    b2Body* body = getBody(name);
    requireUnlockedWorld("setActive");
    body->SetEnabled(active);
    raiseContactError();
}

// Placement.

void GameLua::setPosition(const std::string& name, float x, float y) {
    RenderObjectData& record = findRecord(name);
    requireFinite("setPosition", {x, y});
    requireUnlockedWorld("setPosition");
    lua::LuaTable entry = worldEntry(name);
    record.body->SetTransform(b2Vec2(x, y), record.body->GetAngle());
    entry.setNumber("x", x);
    entry.setNumber("y", y);
    record.drawX = x;
    record.drawY = y;
    for (RenderObjectData::Pose& pose : record.poseHistory) {
        pose.x = x;
        pose.y = y;
    }
}

void GameLua::setRotation(const std::string& name, float angle) {
    RenderObjectData& record = findRecord(name);
    requireFinite("setRotation", {angle});
    requireUnlockedWorld("setRotation");
    lua::LuaTable entry = worldEntry(name);
    const float a = normalisedAngle(angle);
    record.body->SetTransform(record.body->GetPosition(), a);
    entry.setNumber("angle", a);
    record.drawAngle = a;
    for (RenderObjectData::Pose& pose : record.poseHistory)
        pose.angle = a;
    if (!record.initialAngleSet) {
        record.initialAngle = a;
        record.initialAngleSet = true;
    }
}

void GameLua::setSpriteRotation(const std::string& name, float angle) {
    RenderObjectData& record = findRecord(name);
    lua::LuaTable entry = worldEntry(name);
    const float a = normalisedAngle(angle);
    entry.setNumber("spriteAngle", a);
    record.spriteAngle = a;
}

void GameLua::setPivotOffset(const std::string& name, float x, float y) {
    RenderObjectData& record = findRecord(name);
    lua::LuaTable entry = worldEntry(name);
    entry.setNumber("pivotOffsetX", x);
    entry.setNumber("pivotOffsetY", y);
    record.pivotOffsetX = x;
    record.pivotOffsetY = y;
}

void GameLua::setScale(const std::string& name, float sx, float sy) {
    RenderObjectData& record = findRecord(name);
    lua::LuaTable entry = worldEntry(name);
    entry.setNumber("scaleX", sx);
    entry.setNumber("scaleY", sy);
    record.scaleX = sx;
    record.scaleY = sy;
}

// Body settings.

void GameLua::setFixedRotation(const std::string& name, bool fixed) {
    setFixedRotationKeepingSpin(*getBody(name), fixed);
}

void GameLua::setAngularDamping(const std::string& name, float damping) {
    getBody(name)->SetAngularDamping(damping);
}

void GameLua::setLinearDamping(const std::string& name, float damping) {
    getBody(name)->SetLinearDamping(damping);
}

void GameLua::setAsSensor(const std::string& name, bool sensor) {
    for (b2Fixture* fixture = getBody(name)->GetFixtureList(); fixture;
         fixture = fixture->GetNext())
        fixture->SetSensor(sensor);
}

void GameLua::setCollisionEnabled(const std::string& name, bool on) {
    RenderObjectData& record = findRecord(name);
    requireUnlockedWorld("setCollisionEnabled");
    lua::LuaTable entry = worldEntry(name);
    // Disabling and enabling again makes Box2D build the body's contacts anew, through
    // the contact filter.
    record.body->SetEnabled(false);
    record.body->SetEnabled(true);
    record.collisionEnabled = on;
    entry.setNumber("collisionEnabled", on ? 1.f : 0.f);
    raiseContactError();
}

// Look.

void GameLua::setVisible(const std::string& name, bool visible) {
    findRecord(name).visible = visible;
}

void GameLua::setMaterial(const std::string& name, const std::string& keyword) {
    const int value = material(keyword);
    if (value != 0)
        findRecord(name).material = value;
}

void GameLua::setSprite(const std::string& name, const std::string& sprite) {
    RenderObjectData& record = findRecord(name);
    const DrawBatches::SheetKey sheet = assignSprite(record, sprite, &SpriteLookup::getSprite);
    m_drawBatches.moveToSheet(lang::toInt32(static_cast<double>(record.zOrder)), sheet, name);
}

void GameLua::setTexture(const std::string& name, const std::string& sheet) {
    RenderObjectData& record = findRecord(name);
    record.textureName = sheet;
    record.textureImage = m_sprites->sheetImage(sheet);
    prepareMaskedImage(sheet);
}

void GameLua::setTextureScale(const std::string& name, float scale) {
    findRecord(name).textureScale = scale;
}

void GameLua::setDecorationObjects(const std::string& name) {
    RenderObjectData& record = findRecord(name);
    const lua::LuaTable entry = worldEntry(name);
    const lua::LuaTable decorations = m_blockTable.getTable("blocks")
                                          .getTable(entry.getString("definition"))
                                          .getTable("decorations");
    decorations.getTable("objects");

    auto decoration = std::make_unique<DecorationData>();
    decoration->amount = lang::toInt32(static_cast<double>(decorations.getNumber("amount")));
    decoration->sprite = decorations.getString("sprite");
    decoration->angleIncrement = decorations.getNumber("angleIncrement");
    decoration->scale = decorations.getNumber("scale");
    record.decoration = std::move(decoration);
    record.hasDecoration = true;
}

// The numbered switchboard.

void GameLua::setObjectParameter(const std::string& name, float id, float value) {
    RenderObjectData& record = findRecord(name);
    b2Body& body = *record.body;
    switch (lang::toInt32(static_cast<double>(id))) {
    case 1:
        record.projectileLike = flag(value);
        if (record.projectileLike) {
            record.wobbleTime = 0.f;
            record.wobbleAmplitude = 0.f;
            record.wobbleStartAmplitude = 0.f;
        }
        break;
    case 2:
        requireUnlockedWorld("setObjectParameter");
        body.SetType(value == 0.f ? b2_staticBody : b2_dynamicBody);
        break;
    case 5:
        record.scaleX = record.scaleY = record.baseScaleX = record.baseScaleY = value;
        break;
    case 6:
        record.wobbleDamping = value;
        break;
    case 7:
        record.wobbleFrequency = value;
        break;
    case 8:
        record.flipped = flag(value);
        break;
    case 9:
        record.flipByVelocity = flag(value);
        break;
    case 10:
        record.fixedSpriteAngle = flag(value);
        break;
    case 11:
        record.noWobble = flag(value);
        break;
    case 12:
        record.ignoreForMotion = flag(value);
        break;
    case 13:
        record.animated = flag(value);
        break;
    case 15:
        record.passesImmovable = flag(value);
        break;
    case 16:
        body.SetGravityScale(flag(value) ? 0.f : 1.f);
        break;
    case 17:
        record.scaleX = record.baseScaleX = value;
        break;
    case 18:
        record.scaleY = record.baseScaleY = value;
        break;
    case 19:
        record.isKillingVolume = flag(value);
        break;
    case 20:
        record.ignoresSpecialSensors = flag(value);
        break;
    case 21:
        record.objectType = lang::toInt32(static_cast<double>(value));
        if (record.objectType == 5 || record.objectType == 7) {
            setFixedRotationKeepingSpin(body, true);
            body.SetBullet(true);
        }
        break;
    case 25:
        record.sensorMinForce = value;
        break;
    case 26:
        record.sensorMaxForce = value;
        break;
    case 27:
        record.sensorRadius = value;
        break;
    case 31:
        record.launchTime = value;
        break;
    case 32:
        if (lang::toInt32(static_cast<double>(value)) == 1)
            m_gravitySensors.push_back(name);
        break;
    case 33:
        record.visible = flag(value);
        break;
    case 34:
        record.dampedByKillingVolume = flag(value);
        break;
    case 35:
        record.sensorLength = value;
        break;
    default:
        break;
    }
}

// Removal.

void GameLua::removeObject(const std::string& name) {
    const auto names = [&](const jointData& joint) {
        return joint.end1 == name || joint.end2 == name;
    };
    const bool hasJoints = std::any_of(m_joints.begin(), m_joints.end(), names);
    const bool hasLinks = std::any_of(m_links.begin(), m_links.end(), names);
    auto found = m_renderObjects.find(name);
    RenderObjectData* record = found == m_renderObjects.end() ? nullptr : found->second;

    // Everything that can fail is read before anything changes.
    lua::LuaTable joints;
    if (hasJoints || (record && hasLinks))
        joints = m_objectsTable.getTable("joints");
    std::vector<lua::LuaTable> bubbleTargets;
    std::vector<std::pair<std::string, float>> linkPartners;
    if (record) {
        requireUnlockedWorld("removeObject");
        const lua::LuaTable& table = record->luaTable;
        const lua::LuaTable definition =
            m_blockTable.getTable("blocks").getTable(table.getString("definition"));
        if (definition.getString("material") == "bubble" && table.isTable("linkedTargets")) {
            const lua::LuaTable targets = table.getTable("linkedTargets");
            const lua::LuaTable world = m_objectsTable.getTable("world");
            for (int i = 1; i <= targets.size(); ++i) {
                const std::string target = targets.getString(i);
                if (world.isTable(target.c_str()))
                    bubbleTargets.push_back(world.getTable(target));
            }
        }
        for (const jointData& link : m_links) {
            if (!names(link))
                continue;
            const std::string& other = link.end1 == name ? link.end2 : link.end1;
            if (other != name)
                linkPartners.emplace_back(other,
                                          joints.getTable(link.name).getNumber("destroyTimer"));
        }
    }

    std::vector<std::string> jointNames;
    for (const jointData& joint : m_joints)
        if (names(joint))
            jointNames.push_back(joint.name);
    if (record) {
        for (lua::LuaTable& target : bubbleTargets)
            target.setString("linkedBubble", "");
        releaseObject(name);
        std::erase_if(m_links, names);
        for (const auto& [other, timer] : linkPartners) {
            auto partner = m_renderObjects.find(other);
            if (partner == m_renderObjects.end())
                continue;
            partner->second->removalPending = true;
            partner->second->removalTimer = timer;
        }
    }
    std::erase_if(m_joints, names);
    for (const std::string& joint : jointNames)
        joints.remove(joint);
    // The body's contacts ended through the listener.
    raiseContactError();
}
