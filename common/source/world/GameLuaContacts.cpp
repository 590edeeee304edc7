// The host as the physics world's contact filter and listener: which fixtures touch,
// and what a touch does to sensors, strength, score and the scripts.
#include "host/GameLua.h"
#include "lang/Numeric.h"
#include "world/BodyRules.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

namespace {

using Record = GameLua::RenderObjectData;

bool isSpecialSensor(int objectType) {
    return objectType == 5 || objectType == 7;
}

/// The contact's two fixtures and their records; false when either has none.
bool contactRecords(b2Contact* contact, b2Fixture*& fixtureA, b2Fixture*& fixtureB, Record*& a,
                    Record*& b) {
    // Both fixtures are written even when the result is false; only a true result lets the caller
    // dereference the two records.
    fixtureA = contact->GetFixtureA();
    fixtureB = contact->GetFixtureB();
    a = recordOf(fixtureA);
    b = recordOf(fixtureB);
    return a && b;
}

// Grows by 0.02 per unit of impact up to 0.1: an impact of 3 gives 0.06, and from 5 upwards it
// stays at 0.1.
float wobbleFor(float impact) {
    return std::min(0.1f, 0.02f * impact);
}

// A static body has no mass in Box2D, so it contributes nothing to an impact.
b2Vec2 momentum(const b2Body& body) {
    return body.GetMass() * body.GetLinearVelocity();
}

// A body already awake is left alone, because SetAwake would restart its sleep timer.
void wake(b2Body& body) {
    if (!body.IsAwake())
        body.SetAwake(true);
}

/// The multiplier that the table's damage factors give for the material, or 1.
float factorFor(const lua::LuaTable& factors, const char* kind, const std::string& material) {
    const lua::LuaTable table = factors.getTable(kind);
    return table.isNumber(material) ? table.getNumber(material) : 1.f;
}

} // namespace

// Wraps the work of BeginContact and EndContact, which Box2D calls from inside its own loops. An
// exception passing through b2World::Step would leave the world locked, so it is stored here and
// thrown later by raiseContactError.
template <class Work>
void GameLua::guardContact(Work&& work) {
    // After a failure the step goes on for Box2D only; the game sees no more of it.
    if (m_contactError)
        return;
    try {
        work();
    } catch (...) {
        // Only the first failure is kept, since the test above turns away all work after it.
        m_contactError = std::current_exception();
    }
}

// To be called once Box2D has returned, as addRenderObject does after a release. The stored error
// is cleared before it is thrown, so later contacts are handled again.
void GameLua::raiseContactError() {
    if (m_contactError)
        std::rethrow_exception(std::exchange(m_contactError, nullptr));
}

// Keeps the strongest amplitude noted for each name in m_stepWobbles. After 0.04, a hit of 0.02 or
// another 0.04 changes nothing, while 0.06 restarts the wobble with the larger value. Callers
// compare with the record's current wobbleAmplitude first.
void GameLua::startWobble(RenderObjectData& record, float amplitude) {
    auto [strongest, first] = m_stepWobbles.try_emplace(record.name, amplitude);
    if (!first) {
        if (amplitude <= strongest->second)
            return;
        strongest->second = amplitude;
    }
    record.wobbling = true;
    record.wobbleStartAmplitude = amplitude;
}

// Uses the stored table once it is bound to an interpreter, and otherwise looks it up by name.
lua::LuaTable GameLua::deadBlocks() {
    return m_deadBlocks.getLuaState() ? m_deadBlocks : getTable("deadBlocks");
}

// The tests run in order and the first that matches decides, so moving one changes the outcome for
// pairs that fit several.
bool GameLua::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
    const Record* a = recordOf(fixtureA);
    const Record* b = recordOf(fixtureB);
    if (!a || !b)
        return true;
    const bool special = isSpecialSensor(a->objectType) || isSpecialSensor(b->objectType);
    // Comes before the collisionEnabled test, so a killing volume and a special sensor meet even
    // when either has collisions turned off.
    if ((a->isKillingVolume || b->isKillingVolume) && special)
        return true;
    if (!a->collisionEnabled || !b->collisionEnabled)
        return false;
    if ((a->objectType == 7 && b->isProjectile) || (b->objectType == 7 && a->isProjectile))
        return false;
    if (a->isKillingVolume)
        return false;
    if (b->isKillingVolume && (a->ignoresSpecialSensors || b->ignoresSpecialSensors))
        return false;
    if (isSpecialSensor(a->objectType) && isSpecialSensor(b->objectType))
        return false;
    const bool projectile = a->isProjectile || b->isProjectile;
    const bool zone = a->objectType == 6 || b->objectType == 6;
    if (zone && projectile)
        return false;
    // Tested both ways round, because Box2D may report the pair in either order. It must stay
    // above the next return, which would let a projectile with passesImmovable collide.
    if ((a->passesImmovable && b->material == 5) || (b->passesImmovable && a->material == 5))
        return false;
    if (projectile || zone)
        return true;
    // Two objects of type 5 have already been turned away, so here type 5 against another type
    // gives false, and a pair without type 5 gives true.
    return (a->objectType == 5) == (b->objectType == 5);
}

// Sorts each new touch: sensors are reported to the scripts first, then the pair goes to
// projectilePair, projectileHit or blockPair. It runs before the solver answers the contact, so
// those methods see the velocities of the approach.
void GameLua::BeginContact(b2Contact* contact) {
    guardContact([&] {
        b2Fixture *fixtureA, *fixtureB;
        Record *a, *b;
        if (m_levelLoading || !contactRecords(contact, fixtureA, fixtureB, a, b))
            return;

        float sensorDamage = 0.f;
        bool specialKind = false;
        bool sensorStage = false;
        if (fixtureA->IsSensor() || fixtureB->IsSensor()) {
            call("enterCollision", a->name, b->name);
            // Takes the damage from the sensor's block definition. If both fixtures pass the
            // check, the second call overwrites the first and B's values count.
            const auto fromSensor = [&](const Record& sensor) {
                sensorDamage = m_blockTable.getTable("blocks")
                                   .getTable(sensor.luaTable.getString("definition"))
                                   .getNumber("damage");
                specialKind = isSpecialSensor(sensor.objectType);
                sensorStage = true;
            };
            if (checkSensorContact(fixtureA, fixtureB))
                fromSensor(*a);
            if (checkSensorContact(fixtureB, fixtureA))
                fromSensor(*b);
            // A sensor touch that neither check accepts ends after enterCollision, while a solid
            // contact never enters this branch.
            if (!sensorStage)
                return;
        }
        // While editing, scripts still hear of sensors, but there is no damage, wobble or score.
        if (m_editing)
            return;

        if (a->isProjectile && b->isProjectile) {
            projectilePair(*a, *b);
        } else if (a->isProjectile || b->isProjectile) {
            // The projectile goes first whichever fixture it came from, as projectileHit treats
            // its two records differently.
            projectileHit(contact, a->isProjectile ? *a : *b, a->isProjectile ? *b : *a);
        } else if (!specialKind) {
            blockPair(*a, *b, sensorStage, sensorDamage);
        }
    });
}

void GameLua::projectilePair(RenderObjectData& a, RenderObjectData& b) {
    const b2Body& bodyA = *a.body;
    const b2Body& bodyB = *b.body;
    // Only the faster body, by speed and not momentum, sets the impact; at equal speed it is B.
    // With mass 2, speed 10 and a scale of 10 the impact is 2 and the wobble 0.04.
    const b2Body& faster =
        bodyA.GetLinearVelocity().LengthSquared() > bodyB.GetLinearVelocity().LengthSquared()
            ? bodyA
            : bodyB;
    const float impact = faster.GetMass() * faster.GetLinearVelocity().Length() / m_impactScale;
    const float amplitude = wobbleFor(impact);
    for (Record* record : {&a, &b})
        if (!record->noWobble && amplitude > record->wobbleAmplitude)
            startWobble(*record, amplitude);
    call("projectileCollision", a.name, b.name, impact, 0.f);
}

// Applies a projectile's hit on another object: joints, strength, the speed left after breaking
// through, wobble and the script call, in that order.
void GameLua::projectileHit(b2Contact* contact, RenderObjectData& p, RenderObjectData& o) {
    const lua::LuaTable& projectile = p.luaTable;
    const std::string material = o.luaTable.getString("material");
    const lua::LuaTable factors =
        m_blockTable.getTable("damageFactors").getTable(projectile.getString("damageFactors"));
    const float damageMultiplier = factorFor(factors, "damageMultiplier", material);
    const float velocityMultiplier = factorFor(factors, "velocityMultiplier", material);
    const bool legacy = projectile.isBoolean("useLegacyCollisionPath") &&
                        projectile.getBoolean("useLegacyCollisionPath");

    const float massP = p.body->GetMass();
    const b2Vec2 velocityP = p.body->GetLinearVelocity();
    // The multiplier scales the projectile's momentum only. A multiplier of 1.5, mass 2 and speed
    // 10 against a static object with a scale of 10 give an impact of 3.
    const float impact =
        (damageMultiplier * massP * velocityP - momentum(*o.body)).Length() / m_impactScale;
    removeBreakableJointsFromObject(o.name, impact);

    float damage = 0.f;
    const lua::LuaTable world = m_objectsTable.getTable("world");
    // Objects without a numeric strength cannot be destroyed here, and their reported damage stays
    // 0.
    if (world.isTable(o.name) && world.getTable(o.name).isNumber("strength")) {
        lua::LuaTable target = world.getTable(o.name);
        const float defence = target.isNumber("defence") ? target.getNumber("defence") : 0.f;
        damage = impact - defence;
        const lua::LuaTable definition =
            m_blockTable.getTable("blocks").getTable(projectile.getString("definition"));
        // A homing projectile does a fifth of its damage as long as hasCollided is not set.
        if (definition.getString("specialty") == "HOMING" && !projectile.getBoolean("hasCollided"))
            damage *= 0.2f;
        if (damage > 0.f) {
            const float strength = target.getNumber("strength");
            // Strength 10, impact 16 and defence 1 give damage 15 and leave -5, so the block is
            // destroyed. Exactly 0 counts as destroyed too.
            const float left = strength - damage;
            target.setNumber("strength", left);
            if (left <= 0.f) {
                deadBlocks().setTable(o.name, target);
                if (legacy) {
                    // The overshoot below zero decides how much speed survives. With left at -2,
                    // mass 4 and impact 13, k is 35 / 52, about 0.67; with left at 0 the
                    // projectile stops.
                    const float k = std::min(1.f, -1.75f * 10.f * left / (massP * impact));
                    auto found = m_renderObjects.find(p.name);
                    if (found != m_renderObjects.end() &&
                        found->second->body->GetType() != b2_staticBody) {
                        b2Body& body = *found->second->body;
                        body.SetLinearVelocity(k * velocityP);
                        if ((k * velocityP).LengthSquared() != 0.f)
                            wake(body);
                    }
                } else {
                    // Keeps the share of the impact that the strength did not use up: impact 16
                    // against strength 10 with a multiplier of 1 gives 6 / 16 = 0.375. The cap of
                    // 1 prevents a gain in speed.
                    const float k =
                        std::min(1.f, velocityMultiplier * (impact - strength) / impact);
                    // Of several blocks destroyed in one step the one that slows the
                    // projectile most decides, whichever Box2D reports first.
                    const b2Vec2 pending = k * velocityP;
                    // The first result is taken as it is, because the pending fields mean nothing
                    // until velocityPending is set.
                    if (!p.velocityPending ||
                        pending.LengthSquared() <
                            b2Vec2(p.pendingVelocityX, p.pendingVelocityY).LengthSquared()) {
                        p.pendingVelocityX = pending.x;
                        p.pendingVelocityY = pending.y;
                    }
                    p.velocityPending = true;
                }
                // The projectile goes through what it destroyed.
                contact->SetEnabled(false);
                // The reported damage is capped at the strength the block had, 10 rather than 15
                // in the case above.
                damage = strength;
            }
        }
    }

    const float amplitude = wobbleFor(impact);
    if (amplitude > p.wobbleAmplitude)
        startWobble(p, amplitude);
    // The struck object wobbles only with a positive wobbleDamping; the projectile has no such
    // condition.
    if (o.wobbleDamping > 0.f && amplitude > o.wobbleAmplitude)
        startWobble(o, amplitude);
    // The damage can be negative when the defence exceeds the impact: impact 3 against defence 5
    // reports -2.
    call("projectileCollision", p.name, o.name, impact, std::floor(damage));
    if (p.launchTime < 0.f)
        p.launchTime = 0.f;
}

// Handles a touch without projectiles. Both sides may lose strength, and their losses are added up
// into one score.
void GameLua::blockPair(RenderObjectData& a, RenderObjectData& b, bool sensorStage,
                        float sensorDamage) {
    const auto multiplier = [&](const Record& self, const Record& other) {
        if (!self.luaTable.isString("damageFactors"))
            return 1.f;
        const lua::LuaTable factors = m_blockTable.getTable("damageFactors")
                                          .getTable(self.luaTable.getString("damageFactors"))
                                          .getTable("damageMultiplier");
        const std::string material = other.luaTable.getString("material");
        return factors.isNumber(material) ? factors.getNumber(material) : 1.f;
    };
    // What each side's factors multiply is the damage the other side takes.
    const float dmA = multiplier(a, b);
    const float dmB = multiplier(b, a);
    // A sensor brings its own damage in place of an impact. Otherwise momenta of 30 and -10 along
    // one line with a scale of 10 give 4.
    const float impact = sensorStage
                             ? sensorDamage
                             : (momentum(*a.body) - momentum(*b.body)).Length() / m_impactScale;
    lua::LuaTable blocksScore = getTable("scoreTable").getTable("blocks");
    const float score0 = blocksScore.getNumber("score");

    float scoreDamage = 0.f;
    bool brokeThrough = false;
    bool damaged = false;
    float raw = 0.f;
    // Applies the impact to one side. With dm 1.5, impact 4 and defence 1.4 the raw damage is 4.6,
    // of which 4 is taken off the strength.
    const auto take = [&](Record& self, float dm) {
        lua::LuaTable& table = self.luaTable;
        if (!table.isNumber("strength")) {
            brokeThrough = true;
            return;
        }
        const bool hasDefence = table.isNumber("defence");
        const float defence = hasDefence ? table.getNumber("defence") : 0.f;
        // A defence that is not reached stops the hit entirely, leaving brokeThrough as it was.
        // Damage equal to the defence goes on.
        if (hasDefence && dm * impact < defence)
            return;
        const float strength = table.getNumber("strength");
        raw = dm * impact - defence;
        damaged = true;
        const float left = strength - std::floor(raw);
        table.setNumber("strength", left);
        if (left <= 0.f) {
            deadBlocks().setTable(self.name, table);
            // A destroyed block scores the strength it had left, while a surviving one scores the
            // impact less its defence, without the multiplier.
            scoreDamage += strength;
        } else {
            scoreDamage += impact - defence;
        }
        brokeThrough = true;
    };
    // B's raw damage, when B takes any, is the one reported.
    take(a, dmB);
    take(b, dmA);

    const float amplitude = wobbleFor(impact);
    for (Record* record : {&b, &a})
        if (record->wobbleDamping > 0.f && amplitude > record->wobbleAmplitude)
            startWobble(*record, amplitude);
    call("blockCollision", a.name, b.name, impact, brokeThrough, false,
         damaged ? std::floor(raw) : 0.f);
    if (scoreDamage > 0.f) {
        const int perDamage = lang::toInt32(
            static_cast<double>(getTable("worldAttributes").getNumber("scoreDamageMultiplier")));
        // The damage is rounded down before it is multiplied: 12.6 at 10 points each adds 120.
        blocksScore.setNumber("score",
                              score0 + std::floor(scoreDamage) * static_cast<float>(perDamage));
    }
}

// Runs during a step and also while releaseObject destroys a body, which is why the record must
// still be whole and listed at that time.
void GameLua::EndContact(b2Contact* contact) {
    guardContact([&] {
        b2Fixture *fixtureA, *fixtureB;
        Record *a, *b;
        if (!contactRecords(contact, fixtureA, fixtureB, a, b))
            return;
        // A sleeping body that has just lost its support would otherwise hang where it was.
        wake(*fixtureA->GetBody());
        wake(*fixtureB->GetBody());
        if (!fixtureA->IsSensor() && !fixtureB->IsSensor())
            return;
        call("exitCollision", a->name, b->name);
        // Either fixture may be the sensor, so both directions are tried; the call whose first
        // argument is no sensor returns at once.
        sensorEndContact(fixtureA, fixtureB);
        sensorEndContact(fixtureB, fixtureA);
    });
}

// Undoes what the sensor did to the other object as it leaves. Both fixtures must have records,
// which EndContact has checked.
void GameLua::sensorEndContact(b2Fixture* sensor, b2Fixture* other) {
    if (!sensor->IsSensor())
        return;
    Record& s = *recordOf(sensor);
    Record& o = *recordOf(other);
    auto field = std::find(o.gravityFields.begin(), o.gravityFields.end(), s.name);
    if (field != o.gravityFields.end()) {
        o.gravityFields.erase(field);
        // Cleared only when the last field is left, since gravity fields may overlap.
        if (o.gravityFields.empty())
            o.luaTable.setBoolean("insideGravity", false);
    }
    // The rest concerns an object leaving a killing volume; two killing volumes do not affect each
    // other.
    if (!s.isKillingVolume || o.isKillingVolume)
        return;
    if (o.isProjectile) {
        o.luaTable.setBoolean("killingVolumeRemovalTimerEnabled", true);
    } else if (o.dampedByKillingVolume) {
        // Strong damping brings the body almost to rest within a few steps: at 1/60 second per
        // step Box2D keeps 1 / (1 + 100 / 60) = 0.375 of the velocity each time.
        o.body->SetLinearDamping(100.f);
        o.removalPending = true;
    } else if (o.projectileLike) {
        auto found = m_renderObjects.find(o.name);
        if (found != m_renderObjects.end()) {
            b2Body& body = *found->second->body;
            // The velocity is dropped at once here, and the damping below slows whatever motion
            // the body gains afterwards.
            if (body.GetType() != b2_staticBody)
                body.SetLinearVelocity(b2Vec2(0.f, 0.f));
            body.SetLinearDamping(100.f);
        }
    }
}

void GameLua::PreSolve(b2Contact*, const b2Manifold*) {}

// The solver's impulses are not used: damage comes from the momenta at BeginContact, before the
// bodies have pushed each other.
void GameLua::PostSolve(b2Contact*, const b2ContactImpulse*) {}
