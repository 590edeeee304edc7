// The script face of gravity sensors and gravity settings, and the sensors' bookkeeping
// and forces.
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "world/BodyRules.h"
#include "world/RenderObjectData.h"
#include "world/ShapeChecks.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <string>

namespace {

// In the order the host registers them.
constexpr HostNative kGravitySensorNatives[] = {
    typedNative<&GameLua::setGravityForceMultiplier>("setGravityForceMultiplier"),
    typedNative<&GameLua::getGravityForceMultiplier>("getGravityForceMultiplier"),
    typedNative<&GameLua::setSensorMinimumAndMaximumForces>("setSensorMinimumAndMaximumForces"),
    typedNative<&GameLua::setSensorGravityMask>("setSensorGravityMask"),
    typedNative<&GameLua::setObjectGravityCategory>("setObjectGravityCategory"),
    typedNative<&GameLua::setWorldGravity>("setWorldGravity"),
};

// Setting an awake body awake again would restart its sleep timer in Box2D, so only sleeping
// bodies are touched.
void wake(b2Body& body) {
    if (!body.IsAwake())
        body.SetAwake(true);
}

} // namespace

void registerGravitySensorNatives(GameLua& host) {
    host.addNatives(kGravitySensorNatives);
}

// Takes effect in applySensorForceToObject, and there for projectiles only.
void GameLua::setGravityForceMultiplier(float multiplier) {
    m_gravityForceMultiplier = multiplier;
}

float GameLua::getGravityForceMultiplier() {
    return m_gravityForceMultiplier;
}

// The maximum acts at a radial field's centre and the minimum at its radius. The order is not
// checked: a minimum above the maximum makes the force grow with distance.
void GameLua::setSensorMinimumAndMaximumForces(const std::string& name, float min, float max) {
    RenderObjectData& record = findRecord(name);
    record.sensorMinForce = min;
    record.sensorMaxForce = max;
}

// The mask is compared bit by bit with an object's gravity category; a negative value switches the
// filter off for this field.
void GameLua::setSensorGravityMask(const std::string& name, int mask) {
    findRecord(name).gravityMask = mask;
}

void GameLua::setObjectGravityCategory(const std::string& name, int category) {
    findRecord(name).gravityCategory = category;
}

void GameLua::setWorldGravity(float x, float y) {
    // Box2D would carry a gravity that is no number into every body.
    if (!allFinite({x, y}))
        lang::throwError(lua::LuaException(lang::Format("setWorldGravity needs finite numbers")));
    m_world->SetGravity(b2Vec2(x, y));
}

// Records what touching a sensor means for the other object and returns true only for types 5 to 7
// when that object does not ignore them. Types 2 and 3 add the field's name to the object's list;
// type 2 also tells the script through insideGravity. Both fixtures need a record, as both are
// dereferenced unchecked.
bool GameLua::checkSensorContact(b2Fixture* sensor, b2Fixture* other) {
    if (!sensor->IsSensor())
        return false;
    RenderObjectData& s = *recordOf(sensor);
    RenderObjectData& o = *recordOf(other);
    const bool special = s.objectType >= 5 && s.objectType <= 7 && !o.ignoresSpecialSensors;
    switch (s.objectType) {
    case 2:
        wake(*other->GetBody());
        o.gravityFields.push_back(s.name);
        o.luaTable.setBoolean("insideGravity", true);
        break;
    case 3:
        wake(*other->GetBody());
        o.gravityFields.push_back(s.name);
        break;
    case 4:
        // The sensor is only marked here, not destroyed, and another sensor touching it does not
        // count.
        if (!other->IsSensor())
            s.removalPending = true;
        break;
    default:
        break;
    }
    return special;
}

// Applies the pull of one type 2 field to one object; other types leave it alone.
void GameLua::applySensorForceToObject(RenderObjectData* field, RenderObjectData* object) {
    const RenderObjectData& f = *field;
    RenderObjectData& o = *object;
    // The filter applies only if both numbers are non-negative. With mask 6, category 1 shares no
    // bit and is skipped, while category 2 is pulled.
    if (f.gravityMask >= 0 && o.gravityCategory >= 0 && (f.gravityMask & o.gravityCategory) == 0)
        return;
    if (f.objectType != 2)
        return;

    b2Body& body = *o.body;
    const b2Vec2 at = body.GetPosition();
    const b2Vec2 centre = f.body->GetPosition();
    b2Vec2 direction;
    float strength;
    // A radius above -1 means a radial field that pulls towards its centre. Strength falls in a
    // straight line: with maximum 10, minimum 2 and radius 4, an object at distance 2 gets 10 -
    // 0.5 * 8 = 6.
    if (f.sensorRadius > -1.f) {
        direction = centre - at;
        const float distance = direction.Length();
        strength =
            f.sensorMaxForce - distance / f.sensorRadius * (f.sensorMaxForce - f.sensorMinForce);
    } else {
        // Otherwise the field pushes along its body's local y axis; angle 0 gives (0, 1). Strength
        // is highest at the far end, half a length from the centre, and falls with the distance to
        // that point.
        const float angle = f.body->GetAngle();
        direction.Set(-std::sin(angle), std::cos(angle));
        const b2Vec2 end = centre + 0.5f * f.sensorLength * direction;
        const float distance = (at - end).Length();
        strength =
            f.sensorMaxForce - distance / f.sensorLength * (f.sensorMaxForce - f.sensorMinForce);
    }
    // Scaling by mass makes the acceleration independent of it: strength 6 gives 0.6 for a body of
    // any positive mass.
    float magnitude = strength * 0.1f * body.GetMass();
    if (direction.Length() >= 1.1920929e-7f)
        direction.Normalize();

    b2Vec2 force;
    if (o.isProjectile) {
        if (o.launchTime >= 0.f) {
            // The boost fades with launch time and is dropped once it would weaken the pull. With
            // multiplier 3, launch time 1 gives 1.7, while launch time 2 gives 0.4 and leaves the
            // magnitude unchanged.
            const float k = m_gravityForceMultiplier - 1.3f * o.launchTime;
            if (k > 1.f)
                magnitude *= k;
        } else {
            magnitude *= m_gravityForceMultiplier;
        }
        force = magnitude * direction;
    } else if (o.revertGravity) {
        // Pushes away from the field at a tenth of the strength. Projectiles never get here, since
        // their branch comes first.
        force = -0.1f * magnitude * direction;
    } else {
        force = magnitude * direction;
    }
    // A field without size or with forces that are no numbers gives a force that is no
    // number, which Box2D would spread to the body's position.
    if (!allFinite({force.x, force.y}))
        return;
    body.ApplyForce(force, at, true);
}
