// The script face of joints between objects: Box2D joints, links known only to the
// game, and the tables that describe them to the scripts.
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/Math.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "world/RenderObjectData.h"
#include "world/ShapeChecks.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// In the order the host registers them.
constexpr HostNative kJointNatives[] = {
    rawNative<&GameLua::createJoint>("createJoint"),
    rawNative<&GameLua::createJoints>("createJoints"),
    typedNative<&GameLua::destroyJoint>("destroyJoint"),
    rawNative<&GameLua::setJointParameters>("setJointParameters"),
    typedNative<&GameLua::removeJointsFromObject>("removeJointsFromObject"),
    typedNative<&GameLua::setRevoluteJointSpeed>("setRevoluteJointSpeed"),
    typedNative<&GameLua::removeBreakableJointsFromObject>("removeBreakableJointsFromObject"),
    typedNative<&GameLua::linkSensor>("linkSensor"),
    typedNative<&GameLua::checkJointLimits>("checkJointLimits"),
};

/// The longest a soft distance joint may stretch: far beyond any level, and small
/// enough that Box2D's limit terms stay finite.
constexpr float kUnboundedLength = 1e15f;

// A value of another type counts as missing, so a malformed optional field falls back instead of
// raising an error.
float numberOr(const lua::LuaTable& t, const char* key, float fallback) {
    return t.isNumber(key) ? t.getNumber(key) : fallback;
}

bool booleanOr(const lua::LuaTable& t, const char* key, bool fallback) {
    return t.isBoolean(key) ? t.getBoolean(key) : fallback;
}

// Takes the table on top of the stack, which serves two callers: a script passing one table, and
// createJoints, which leaves each description on top while it walks its list.
lua::LuaTable argumentTable(lua::LuaState* lua) {
    return lua->toTable(lua->top() > 0 ? lua->top() : 1);
}

// Never returns, so callers may treat the refused case as ruled out in the lines that follow.
[[noreturn]] void refuse(const char* native, const char* what) {
    lang::throwError(lua::LuaException(lang::Format("{0}: {1}", native, what)));
}

void requireFinite(const char* native, std::initializer_list<float> values) {
    if (!allFinite(values))
        lang::throwError(lua::LuaException(lang::Format("{0} needs finite numbers", native)));
}

/// A distance joint's spring from a frequency and damping ratio. Box2D's joint is rigid
/// between equal minimum and maximum lengths; a spring needs room to stretch, so it gets
/// the widest range, and a frequency of 0 keeps the joint rigid at its length.
struct DistanceSpring {
    float stiffness = 0.f;
    float damping = 0.f;
    float minLength = 0.f;
    float maxLength = 0.f;
};

// For a frequency above 0, Box2D derives stiffness and damping from the masses of both bodies, and
// the length may range from 0 to kUnboundedLength. For 0 or less, both stay 0 and minimum and
// maximum are set to length; the damping ratio then has no effect.
DistanceSpring distanceSpring(float frequency, float dampingRatio, const b2Body* a, const b2Body* b,
                              float length) {
    DistanceSpring spring;
    if (frequency > 0.f) {
        b2LinearStiffness(spring.stiffness, spring.damping, frequency, dampingRatio, a, b);
        spring.minLength = 0.f;
        spring.maxLength = kUnboundedLength;
    } else {
        spring.minLength = length;
        spring.maxLength = length;
    }
    return spring;
}

// True if the object is at either end, since the order of the ends carries no meaning when joints
// are removed.
bool names(const GameLua::jointData& joint, const std::string& object) {
    return joint.end1 == object || joint.end2 == object;
}

} // namespace

void registerJointNatives(GameLua& host) {
    host.addNatives(kJointNatives);
}

// Makes a joint from a description table and pushes no result. Types 1 to 4 become a distance,
// weld, revolute or prismatic joint in Box2D; type 5 is a link without a physics joint. In each
// case a cleaned copy of the description goes into the objects table under joints, where the other
// natives here read it back, and both objects may get cross-references.
int GameLua::createJoint(lua::LuaState* lua) {
    const lua::LuaTable d = argumentTable(lua);
    const float type = d.getNumber("type");
    const std::string name = d.getString("name");
    const std::string end1 = d.getString("end1");
    const std::string end2 = d.getString("end2");
    // Rounds to the nearest whole number, so 1.6 becomes 2 and 0.4 becomes 0. A missing value
    // means 0.
    const int coordType =
        d.isNumber("coordType")
            ? lang::toInt32(static_cast<double>(std::floor(d.getNumber("coordType") + 0.5f)))
            : 0;

    lua::LuaTable table(lua);
    table.setString("name", name);
    table.setString("end1", end1);
    table.setString("end2", end2);
    table.setNumber("type", type);
    table.setNumber("coordType", static_cast<float>(coordType));
    // Copied only if present. removeBreakableJointsFromObject needs both fields, so a joint
    // lacking either one cannot break.
    if (d.isBoolean("breakable"))
        table.setBoolean("breakable", d.getBoolean("breakable"));
    if (d.isNumber("breakForce"))
        table.setNumber("breakForce", d.getNumber("breakForce"));
    float x1 = d.getNumber("x1");
    float x2 = d.getNumber("x2");
    float y1 = d.getNumber("y1");
    float y2 = d.getNumber("y2");

    // The type is compared exactly, so 1.5 matches no branch and makes no joint.
    const bool boxJoint = type == 1.f || type == 2.f || type == 3.f || type == 4.f;
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    if (boxJoint) {
        bodyA = getBody(end1);
        bodyB = getBody(end2);
        // Box2D asserts that a joint's bodies differ, so this has to be refused before the world
        // sees it.
        if (bodyA == bodyB)
            refuse("createJoint", "A joint needs two different objects");
        // Box2D cannot create joints while it is stepping, for example from within a contact
        // callback.
        requireUnlockedWorld("createJoint");
        requireFinite("createJoint", {x1, x2, y1, y2});
    }

    // Everything that can fail is read before the joint is made.
    lua::LuaTable joints = m_objectsTable.getTable("joints");
    const lua::LuaTable world = m_objectsTable.getTable("world");
    // These wrappers refer to the objects' live tables; the cross-references at the end are
    // written through them.
    lua::LuaTable first = world.getTable(end1);
    lua::LuaTable second = world.getTable(end2);
    // Follows the object's definition to its block and compares that block's material.
    const auto isBubble = [&](const lua::LuaTable& object) {
        return m_blockTable.getTable("blocks")
                   .getTable(object.getString("definition"))
                   .getString("material") == "bubble";
    };
    // An object counts as a goal as soon as levelGoal is present, whatever its value. The
    // partner's material is looked up only when there is a goal, because the && stops first, so
    // ordinary joints do not need a block definition.
    const bool firstIsGoal = !first.isNil("levelGoal");
    const bool secondIsGoal = !second.isNil("levelGoal");
    const bool secondIsBubble = firstIsGoal && isBubble(second);
    const bool firstIsBubble = secondIsGoal && isBubble(first);

    b2Joint* joint = nullptr;
    const bool collide = booleanOr(d, "collideConnected", false);
    if (type == 1.f) {
        const float frequency = numberOr(d, "frequency", 4.f);
        const float dampingRatio = numberOr(d, "dampingRatio", 0.5f);
        requireFinite("createJoint", {frequency, dampingRatio});
        b2DistanceJointDef def;
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.collideConnected = collide;
        const b2Vec2 pA = bodyA->GetPosition();
        const b2Vec2 pB = bodyB->GetPosition();
        // Joins the bodies at their origins, where the definition's anchors lie by default, and
        // holds their present distance. The coordinates in the description are replaced by the two
        // positions, so the stored table shows where the joint really was made.
        if (coordType == 0) {
            def.length = (pB - pA).Length();
            x1 = pA.x;
            y1 = pA.y;
            x2 = pB.x;
            y2 = pB.y;
        } else if (coordType == 1) {
            x1 = lua->toNumber(6);
            y1 = lua->toNumber(7);
            x2 = lua->toNumber(8);
            y2 = lua->toNumber(9);
            requireFinite("createJoint", {x1, x2, y1, y2});
            def.localAnchorA = b2Vec2(x1, y1) - pA;
            def.localAnchorB = b2Vec2(x2, y2) - pB;
            def.length = (b2Vec2(x2, y2) - b2Vec2(x1, y1)).Length();
        } else if (coordType == 2) {
            // Here the coordinates are local to each body, and the length is measured between the
            // anchors in the world. With unrotated bodies at (0, 0) and (10, 0) and anchors (1, 0)
            // and (-1, 0), the length is 8.
            def.localAnchorA.Set(x1, y1);
            def.localAnchorB.Set(x2, y2);
            def.length =
                (bodyB->GetWorldPoint(def.localAnchorB) - bodyA->GetWorldPoint(def.localAnchorA))
                    .Length();
        } else {
            // Other coordinate types join the origins with a length of 1, however far apart the
            // bodies are.
            def.length = 1.f;
        }
        const DistanceSpring spring =
            distanceSpring(frequency, dampingRatio, bodyA, bodyB, def.length);
        def.stiffness = spring.stiffness;
        def.damping = spring.damping;
        def.minLength = spring.minLength;
        def.maxLength = spring.maxLength;
        joint = m_world->CreateJoint(&def);
        // Box2D keeps only stiffness and damping. The original pair has to stay in the table
        // because setJointParameters rebuilds the spring from it when just one of the two changes.
        table.setNumber("frequency", frequency);
        table.setNumber("dampingRatio", dampingRatio);
        // Stored as the number 1 or 0 here, while the weld, revolute and prismatic types store a
        // boolean, so code reading this field must know the joint's type.
        table.setNumber("collideConnected", collide ? 1.f : 0.f);
    } else if (type == 2.f) {
        b2WeldJointDef def;
        // Both points are local to their bodies and the weld sits halfway between them in the
        // world. If they land at (2, 0) and (4, 0), the anchor is (3, 0).
        const b2Vec2 anchor =
            0.5f * (bodyA->GetWorldPoint(b2Vec2(x1, y1)) + bodyB->GetWorldPoint(b2Vec2(x2, y2)));
        def.Initialize(bodyA, bodyB, anchor);
        def.collideConnected = collide;
        joint = m_world->CreateJoint(&def);
        table.setBoolean("collideConnected", collide);
    } else if (type == 3.f || type == 4.f) {
        // Revolute and prismatic joints share their fields but not their defaults. Without further
        // settings a revolute joint has motor and limit off and an upper limit of pi, while a
        // prismatic one has both on and an upper limit of 5.
        const bool revolute = type == 3.f;
        const bool motor = booleanOr(d, "motor", !revolute);
        const float motorSpeed = numberOr(d, "motorSpeed", 0.f);
        const float maxTorque = numberOr(d, "maxTorque", 10000.f);
        const bool limit =
            revolute ? d.isBoolean("limit") && d.getBoolean("limit") : booleanOr(d, "limit", true);
        const float lower = numberOr(d, "lowerLimit", 0.f);
        const float upper = numberOr(d, "upperLimit", revolute ? lang::Math::PI : 5.f);
        const float axisX = numberOr(d, "worldAxisX", 0.f);
        const float axisY = numberOr(d, "worldAxisY", 0.f);
        requireFinite("createJoint", {motorSpeed, maxTorque, lower, upper, axisX, axisY});
        // Only the first point places the joint; x2 and y2 are merely recorded in the table.
        const b2Vec2 anchor = bodyA->GetWorldPoint(b2Vec2(x1, y1));
        if (revolute) {
            b2RevoluteJointDef def;
            // Initialize takes the bodies' present relative angle as zero, so the limits below
            // count from the pose at creation.
            def.Initialize(bodyA, bodyB, anchor);
            def.enableMotor = motor;
            def.motorSpeed = motorSpeed;
            def.maxMotorTorque = maxTorque;
            def.enableLimit = limit;
            def.lowerAngle = lower;
            def.upperAngle = upper;
            def.collideConnected = collide;
            joint = m_world->CreateJoint(&def);
        } else {
            // Box2D keeps the axis normalised; the table keeps the numbers given.
            b2PrismaticJointDef def;
            def.Initialize(bodyA, bodyB, anchor, b2Vec2(axisX, axisY));
            def.enableLimit = limit;
            def.lowerTranslation = lower;
            def.upperTranslation = upper;
            def.enableMotor = motor;
            def.motorSpeed = motorSpeed;
            // The same maxTorque field serves as a force here, since a prismatic motor pushes
            // along its axis.
            def.maxMotorForce = maxTorque;
            def.collideConnected = collide;
            joint = m_world->CreateJoint(&def);
            table.setNumber("worldAxisX", axisX);
            table.setNumber("worldAxisY", axisY);
        }
        table.setBoolean("motor", motor);
        table.setNumber("motorSpeed", motorSpeed);
        table.setNumber("maxTorque", maxTorque);
        table.setBoolean("limit", limit);
        table.setNumber("lowerLimit", lower);
        table.setNumber("upperLimit", upper);
        table.setBoolean("backAndForth", booleanOr(d, "backAndForth", !revolute));
        table.setBoolean("collideConnected", collide);
        if (revolute && d.isBoolean("isMenuJoint") && d.getBoolean("isMenuJoint")) {
            table.setBoolean("isMenuJoint", true);
            // One name is kept for the whole level, so the last menu joint created is the one
            // recorded.
            m_objectsTable.setString("rotatingMenuJoint", name);
        }
    } else if (type == 5.f) {
        // A link's timer is used when one of its ends goes: removeJointsFromObject copies it to
        // the partner as its removal timer.
        table.setNumber("destroyTimer", numberOr(d, "destroyTimer", 1.f));
    }
    table.setNumber("x1", x1);
    table.setNumber("y1", y1);
    table.setNumber("x2", x2);
    table.setNumber("y2", y2);

    // A description of another type gets its table and cross-references but no entry,
    // since there is no joint to act on.
    if (type == 5.f)
        m_links.push_back({name, end1, end2, nullptr, coordType});
    else if (joint)
        m_joints.push_back({name, end1, end2, joint, coordType});
    // Jointed objects are left out of the motion check, unless one of them is a projectile; then
    // neither flag is changed.
    if (boxJoint) {
        RenderObjectData& a = findRecord(end1);
        RenderObjectData& b = findRecord(end2);
        if (!a.isProjectile && !b.isProjectile) {
            a.ignoreForMotion = true;
            b.ignoreForMotion = true;
        }
    }
    joints.setTable(name, table);

    // If either object is a sensor, each one records the other, so the link can be followed from
    // both sides.
    if (!first.isNil("sensorType") || !second.isNil("sensorType")) {
        first.setString("linkedObject", end2);
        second.setString("linkedObject", end1);
        lang::Debug::printf("LINKING bodies");
    }
    // Connects a goal to its partner. An ordinary partner is named in the goal's linkedObject and
    // is not changed itself. A bubble is named in linkedBubble instead and also keeps a list of
    // the goals tied to it.
    const auto linkGoal = [](lua::LuaTable& goal, const std::string& goalName, lua::LuaTable& other,
                             const std::string& otherName, bool bubble) {
        if (!bubble) {
            goal.setString("linkedObject", otherName);
            return;
        }
        goal.setString("linkedBubble", otherName);
        if (other.isTable("linkedTargets")) {
            lua::LuaTable targets = other.getTable("linkedTargets");
            // Appends at the next free index: the first goal is stored at 1 and a second one at 2,
            // so one bubble can hold several goals.
            targets.setString(targets.size() + 1, goalName);
        } else {
            lua::LuaTable targets(other.getLuaState());
            targets.setString(1, goalName);
            other.setTable("linkedTargets", targets);
        }
    };
    // The two checks are independent, so when both objects are goals each one gets a reference to
    // the other.
    if (firstIsGoal)
        linkGoal(first, end1, second, end2, secondIsBubble);
    if (secondIsGoal)
        linkGoal(second, end2, first, end1, firstIsBubble);
    return 0;
}

// Creates a joint for each value of a list. An error in one description ends the loop, and the
// joints made before it remain.
int GameLua::createJoints(lua::LuaState* lua) {
    // The index is fixed before the walk begins, because the keys and values pushed later move the
    // top of the stack.
    const int list = lua->top() > 0 ? lua->top() : 1;
    lua->checkType(list, lua::LuaState::TYPE_TABLE);
    // A nil key tells next to start at the beginning of the table.
    lua->pushNil();
    while (lua->next(list)) {
        lua->checkType(lua->top(), lua::LuaState::TYPE_TABLE);
        // The description is on top of the stack, where argumentTable looks for it. createJoint
        // has to leave the stack balanced, or the pop below would remove the wrong value.
        createJoint(lua);
        // Removes the value but keeps the key, which next needs to find the following entry.
        lua->pop(1);
    }
    return 0;
}

// Looks among the Box2D joints first and among the links only if none has that name; it removes
// one entry and ignores an unknown name. A link can go at any time, but a real joint needs an
// unlocked world.
void GameLua::destroyJoint(const std::string& name) {
    const auto named = [&](const jointData& joint) { return joint.name == name; };
    auto joint = std::find_if(m_joints.begin(), m_joints.end(), named);
    if (joint != m_joints.end()) {
        requireUnlockedWorld("destroyJoint");
        m_objectsTable.getTable("joints").remove(name);
        // DestroyJoint frees the joint, so the entry holding its pointer has to be erased straight
        // afterwards.
        m_world->DestroyJoint(joint->joint);
        m_joints.erase(joint);
        return;
    }
    auto link = std::find_if(m_links.begin(), m_links.end(), named);
    if (link != m_links.end()) {
        m_objectsTable.getTable("joints").remove(name);
        m_links.erase(link);
    }
}

// Changes an existing joint and its description together, so the two stay in step. Fields that are
// not given keep their value. Unknown names, links and weld joints are left alone without an
// error.
int GameLua::setJointParameters(lua::LuaState* lua) {
    const lua::LuaTable t = argumentTable(lua);
    const std::string name = t.getString("name");
    auto entry = std::find_if(m_joints.begin(), m_joints.end(),
                              [&](const jointData& joint) { return joint.name == name; });
    if (entry == m_joints.end())
        return 0;
    b2Joint* joint = entry->joint;
    lua::LuaTable table = m_objectsTable.getTable("joints").getTable(name);
    // Tells a missing field, which comes back empty, from a given 0. A number that is not finite
    // raises an error instead.
    const auto given = [&](const char* key) -> std::optional<float> {
        if (!t.isNumber(key))
            return std::nullopt;
        const float value = t.getNumber(key);
        requireFinite("setJointParameters", {value});
        return value;
    };
    const auto givenSwitch = [&](const char* key) -> std::optional<bool> {
        if (!t.isBoolean(key))
            return std::nullopt;
        return t.getBoolean(key);
    };

    if (joint->GetType() == e_distanceJoint) {
        auto& distance = *static_cast<b2DistanceJoint*>(joint);
        const std::optional<float> frequency = given("frequency");
        const std::optional<float> dampingRatio = given("dampingRatio");
        if (!frequency && !dampingRatio)
            return 0;
        // The new values go into the table first, because the spring is then computed from the
        // table. Given only a frequency, it is combined with the damping ratio stored earlier.
        if (frequency)
            table.setNumber("frequency", *frequency);
        if (dampingRatio)
            table.setNumber("dampingRatio", *dampingRatio);
        // GetLength is the joint's rest length, not the present distance, so a frequency of 0
        // makes the joint rigid at the length it was created with.
        const DistanceSpring spring =
            distanceSpring(table.getNumber("frequency"), table.getNumber("dampingRatio"),
                           joint->GetBodyA(), joint->GetBodyB(), distance.GetLength());
        distance.SetStiffness(spring.stiffness);
        distance.SetDamping(spring.damping);
        // Box2D keeps the minimum at or below the maximum, so the maximum goes first.
        distance.SetMaxLength(spring.maxLength);
        distance.SetMinLength(spring.minLength);
        return 0;
    }
    const bool revolute = joint->GetType() == e_revoluteJoint;
    if (!revolute && joint->GetType() != e_prismaticJoint)
        return 0;
    auto* hinge = revolute ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
    auto* slider = revolute ? nullptr : static_cast<b2PrismaticJoint*>(joint);

    // The values are read in full before the first change, so one that is not finite raises an
    // error while joint and table are still untouched.
    const std::optional<bool> motor = givenSwitch("motor");
    const std::optional<float> motorSpeed = given("motorSpeed");
    const std::optional<float> maxTorque = given("maxTorque");
    const std::optional<bool> limit = givenSwitch("limit");
    const std::optional<float> lower = given("lowerLimit");
    const std::optional<float> upper = given("upperLimit");
    // A limit that is not given keeps its present value, and the order is checked on the resulting
    // pair. With limits 0 and 3, passing just a lower limit of 4 is refused, although 4 alone
    // looks valid.
    const float lowerNow = revolute ? hinge->GetLowerLimit() : slider->GetLowerLimit();
    const float upperNow = revolute ? hinge->GetUpperLimit() : slider->GetUpperLimit();
    const float newLower = lower.value_or(lowerNow);
    const float newUpper = upper.value_or(upperNow);
    // Box2D stops the process on limits in the wrong order.
    if ((lower || upper) && !(newLower <= newUpper))
        refuse("setJointParameters", "The lower limit lies above the upper limit");

    if (motor) {
        revolute ? hinge->EnableMotor(*motor) : slider->EnableMotor(*motor);
        table.setBoolean("motor", *motor);
    }
    if (motorSpeed) {
        revolute ? hinge->SetMotorSpeed(*motorSpeed) : slider->SetMotorSpeed(*motorSpeed);
        table.setNumber("motorSpeed", *motorSpeed);
    }
    if (maxTorque) {
        revolute ? hinge->SetMaxMotorTorque(*maxTorque) : slider->SetMaxMotorForce(*maxTorque);
        table.setNumber("maxTorque", *maxTorque);
    }
    if (limit) {
        revolute ? hinge->EnableLimit(*limit) : slider->EnableLimit(*limit);
        table.setBoolean("limit", *limit);
    }
    // Box2D takes both limits at once, but only the ones given are written to the table.
    if (lower || upper) {
        revolute ? hinge->SetLimits(newLower, newUpper) : slider->SetLimits(newLower, newUpper);
        if (lower)
            table.setNumber("lowerLimit", *lower);
        if (upper)
            table.setNumber("upperLimit", *upper);
    }
    return 0;
}

// Frees an object from everything attached to it. Real joints are destroyed, while for a link the
// object at the other end is scheduled for removal after the link's destroyTimer.
void GameLua::removeJointsFromObject(const std::string& objectName) {
    lua::LuaTable joints = m_objectsTable.getTable("joints");
    // Everything that can fail is read before anything changes.
    std::vector<std::pair<std::string, float>> partners;
    // Partners and timers are collected first, because the entries that name them are erased
    // below.
    for (const jointData& link : m_links)
        if (names(link, objectName))
            partners.emplace_back(link.end1 == objectName ? link.end2 : link.end1,
                                  joints.getTable(link.name).getNumber("destroyTimer"));
    const bool hasJoints =
        std::any_of(m_joints.begin(), m_joints.end(),
                    [&](const jointData& joint) { return names(joint, objectName); });
    // The lock matters only if a Box2D joint is involved, so an object with nothing but links can
    // be handled during a step.
    if (hasJoints)
        requireUnlockedWorld("removeJointsFromObject");

    std::erase_if(m_links, [&](const jointData& link) { return names(link, objectName); });
    for (const auto& [other, timer] : partners) {
        // A partner may have no render object any more; then there is nothing left to schedule.
        auto partner = m_renderObjects.find(other);
        if (partner == m_renderObjects.end())
            continue;
        partner->second->removalPending = true;
        partner->second->removalTimer = timer;
    }
    // Destroying inside the predicate works because erase_if calls it exactly once per element, so
    // no joint is destroyed twice.
    std::erase_if(m_joints, [&](const jointData& joint) {
        if (!names(joint, objectName))
            return false;
        m_world->DestroyJoint(joint.joint);
        joints.remove(joint.name);
        return true;
    });
}

// Breaks the object's joints whose breakForce lies strictly below the force: with a breakForce of
// 50, a force of 50 holds and 51 breaks. A joint that is not marked breakable or has no breakForce
// stays.
void GameLua::removeBreakableJointsFromObject(const std::string& objectName, float force) {
    lua::LuaTable joints = m_objectsTable.getTable("joints");
    std::erase_if(m_joints, [&](const jointData& joint) {
        if (!names(joint, objectName) || !joints.isTable(joint.name))
            return false;
        const lua::LuaTable table = joints.getTable(joint.name);
        if (!(table.isBoolean("breakable") && table.getBoolean("breakable") &&
              table.isNumber("breakForce") && table.getNumber("breakForce") < force))
            return false;
        // The entry moves to m_jointsToDestroy and the Box2D joint lives on for now, so this does
        // not require an unlocked world. The description disappears at once, and natives that
        // search m_joints no longer find the joint.
        m_jointsToDestroy.push_back(joint);
        joints.remove(joint.name);
        return true;
    });
}

// Sets the motor speed of each revolute joint with this name and ignores other types. The number
// is checked before the search, so a bad one raises an error even for an unknown name. The table's
// motorSpeed is not updated.
void GameLua::setRevoluteJointSpeed(const std::string& name, float speed) {
    requireFinite("setRevoluteJointSpeed", {speed});
    for (const jointData& joint : m_joints)
        if (joint.name == name && joint.joint->GetType() == e_revoluteJoint)
            static_cast<b2RevoluteJoint*>(joint.joint)->SetMotorSpeed(speed);
}

// Lets a motor run back and forth by reversing its speed at a limit. It acts only at the moment of
// the call, so it has to be called repeatedly while the joint moves.
void GameLua::checkJointLimits(const std::string& name) {
    for (const jointData& entry : m_joints) {
        if (entry.name != name)
            continue;
        if (entry.joint->GetType() == e_revoluteJoint) {
            auto& joint = *static_cast<b2RevoluteJoint*>(entry.joint);
            if (!joint.IsLimitEnabled() || !joint.IsMotorEnabled())
                continue;
            const float speed = joint.GetMotorSpeed();
            const float angle = joint.GetJointAngle();
            // The sign of the speed is tested too, so a joint still beyond its limit is not turned
            // round twice. With upper limit 1.5, angle 1.6 and speed 2, the speed becomes -2, and
            // the next call leaves it so. A speed of 0 is never changed.
            if ((speed > 0.f && angle >= joint.GetUpperLimit()) ||
                (speed < 0.f && angle <= joint.GetLowerLimit()))
                joint.SetMotorSpeed(-speed);
        } else if (entry.joint->GetType() == e_prismaticJoint) {
            auto& joint = *static_cast<b2PrismaticJoint*>(entry.joint);
            const float speed = joint.GetMotorSpeed();
            const float translation = joint.GetJointTranslation();
            // The lower end turns the motor round whatever the switches say.
            if ((joint.IsLimitEnabled() && joint.IsMotorEnabled() && speed > 0.f &&
                 translation >= joint.GetUpperLimit()) ||
                (speed < 0.f && translation <= joint.GetLowerLimit()))
                joint.SetMotorSpeed(-speed);
        }
    }
}

void GameLua::linkSensor(const std::string&) {}
