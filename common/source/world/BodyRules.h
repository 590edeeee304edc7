#pragma once

// The ways the game reaches into Box2D bodies, where the game's rules differ from what
// a plain Box2D call does.

#include "host/GameLua.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>

#include <cstdint>

/// The object record that a body or fixture belongs to, or null.
inline GameLua::RenderObjectData* recordOf(const b2Body* body) {
    return reinterpret_cast<GameLua::RenderObjectData*>(
        const_cast<b2Body*>(body)->GetUserData().pointer);
}
inline GameLua::RenderObjectData* recordOf(const b2Fixture* fixture) {
    return reinterpret_cast<GameLua::RenderObjectData*>(
        const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}
inline uintptr_t userDataOf(GameLua::RenderObjectData* record) {
    return reinterpret_cast<uintptr_t>(record);
}

/// The definition every fixture of an object starts from: the material, not a sensor,
/// collision category 1, mask 0xFFFF, group 0, and the record as user data; no shape.
inline b2FixtureDef objectFixtureDef(float density, float friction, float restitution,
                                     GameLua::RenderObjectData* record) {
    b2FixtureDef def;
    def.density = density;
    def.friction = friction;
    def.restitution = restitution;
    def.isSensor = false;
    def.filter.categoryBits = 1;
    def.filter.maskBits = 0xFFFF;
    def.filter.groupIndex = 0;
    def.userData.pointer = userDataOf(record);
    return def;
}

/// Sets or clears fixed rotation and recomputes the mass data, keeping the body's
/// angular velocity (Box2D's own call zeroes it).
inline void setFixedRotationKeepingSpin(b2Body& body, bool fixed) {
    const float spin = body.GetAngularVelocity();
    body.SetFixedRotation(fixed);
    body.ResetMassData();
    body.SetAngularVelocity(spin);
}
