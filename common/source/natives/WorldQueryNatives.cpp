// The script face of questions about the world: areas, rays and coordinates.
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// In the order the host registers them.
constexpr HostNative kWorldQueryNatives[] = {
    typedNative<&GameLua::getAngle>("getAngle"),
    rawNative<&GameLua::getIntersectingObjects>("getIntersectingObjects"),
    rawNative<&GameLua::getRayCastedObjects>("getRayCastedObjects"),
    rawNative<&GameLua::getWorldPoint>("getWorldPoint"),
    rawNative<&GameLua::getLocalPoint>("getLocalPoint"),
};

/// Lists the body of every fixture whose broad-phase box overlaps the query box, once
/// per fixture, in Box2D's order.
class QueryCallback : public b2QueryCallback {
public:
    QueryCallback(float x, float y, std::vector<b2Body*>* bodies, bool includeStatic)
        : m_x(x), m_y(y), m_bodies(bodies), m_includeStatic(includeStatic) {}

    bool ReportFixture(b2Fixture* fixture) override {
        b2Body* body = fixture->GetBody();
        if (m_includeStatic || body->GetType() != b2_staticBody)
            m_bodies->push_back(body);
        return true;
    }

private:
    [[maybe_unused]] float m_x;
    [[maybe_unused]] float m_y;
    std::vector<b2Body*>* m_bodies;
    bool m_includeStatic;
};

/// Lists every fixture along the whole ray except sensors: body, point, normal and
/// fraction, in Box2D's order.
class RayCastCallback : public b2RayCastCallback {
public:
    RayCastCallback(std::vector<b2Body*>* bodies, std::vector<b2Vec2>* points,
                    std::vector<b2Vec2>* normals, std::vector<float>* fractions)
        : m_bodies(bodies), m_points(points), m_normals(normals), m_fractions(fractions) {}

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        if (fixture->IsSensor())
            return 1.f;
        m_bodies->push_back(fixture->GetBody());
        m_points->push_back(point);
        m_normals->push_back(normal);
        m_fractions->push_back(fraction);
        // Never shorten the ray, so that every fixture on it is reported.
        return 1.f;
    }

private:
    std::vector<b2Body*>* m_bodies;
    std::vector<b2Vec2>* m_points;
    std::vector<b2Vec2>* m_normals;
    std::vector<float>* m_fractions;
};

/// The table that a raw native expects at the top of the stack.
lua::LuaTable argumentTable(lua::LuaState* lua) {
    return lua->toTable(lua->top() > 0 ? lua->top() : 1);
}

} // namespace

void registerWorldQueryNatives(GameLua& host) {
    host.addNatives(kWorldQueryNatives);
}

namespace {

/// The name of the first object in name order whose body is the body, or the empty
/// string when no object owns it.
std::string ownerName(const GameLua::RenderObjectMap& objects, const b2Body* body) {
    for (const auto& [name, record] : objects)
        if (record->body == body)
            return name;
    return std::string();
}

} // namespace

float GameLua::getAngle(const std::string& name) {
    return findRecord(name).drawAngle;
}

namespace {

/// Reads a name and a point, converts the point with the named object's body and pushes
/// the result's two coordinates.
int pushConvertedPoint(GameLua& host, lua::LuaState* lua,
                       b2Vec2 (b2Body::*convert)(const b2Vec2&) const) {
    const b2Body* body = host.getBody(lua->toString(1));
    const b2Vec2 point = (body->*convert)(b2Vec2(lua->toNumber(2), lua->toNumber(3)));
    lua->pushNumber(point.x);
    lua->pushNumber(point.y);
    return 2;
}

} // namespace

int GameLua::getWorldPoint(lua::LuaState* lua) {
    return pushConvertedPoint(*this, lua, &b2Body::GetWorldPoint);
}

int GameLua::getLocalPoint(lua::LuaState* lua) {
    return pushConvertedPoint(*this, lua, &b2Body::GetLocalPoint);
}

int GameLua::getIntersectingObjects(lua::LuaState* lua) {
    const lua::LuaTable query = argumentTable(lua);
    const float x = query.getNumber("x");
    const float y = query.getNumber("y");
    b2AABB box;
    box.lowerBound.Set(x + query.getNumber("left"), y + query.getNumber("down"));
    box.upperBound.Set(x + query.getNumber("right"), y + query.getNumber("up"));

    std::vector<b2Body*> bodies;
    QueryCallback callback(x, y, &bodies, true);
    m_world->QueryAABB(&callback, box);

    lua::LuaTable result(lua);
    int index = 0;
    for (const b2Body* body : bodies)
        result.setString(++index, ownerName(m_renderObjects, body));
    lua::LuaState::pushTable(lua->getImpl(), &result);
    return 1;
}

int GameLua::getRayCastedObjects(lua::LuaState* lua) {
    const lua::LuaTable ray = argumentTable(lua);
    const b2Vec2 from(ray.getNumber("x1"), ray.getNumber("y1"));
    const b2Vec2 to(ray.getNumber("x2"), ray.getNumber("y2"));
    // Box2D stops the process on a ray without length.
    const b2Vec2 along = to - from;
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
        !std::isfinite(to.y) || !(along.LengthSquared() > 0.f) ||
        !std::isfinite(along.LengthSquared()))
        lang::throwError(lua::LuaException(
            lang::Format("getRayCastedObjects needs two different finite end points")));

    std::vector<b2Body*> bodies;
    std::vector<b2Vec2> points;
    std::vector<b2Vec2> normals;
    std::vector<float> fractions;
    RayCastCallback callback(&bodies, &points, &normals, &fractions);
    m_world->RayCast(&callback, from, to);

    lua::LuaTable result(lua);
    int index = 0;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        result.setString(++index, ownerName(m_renderObjects, bodies[i]));
        result.setNumber(++index, points[i].x);
        result.setNumber(++index, points[i].y);
        result.setNumber(++index, normals[i].x);
        result.setNumber(++index, normals[i].y);
        result.setNumber(++index, fractions[i]);
    }
    lua::LuaState::pushTable(lua->getImpl(), &result);
    return 1;
}
