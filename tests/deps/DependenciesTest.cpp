// The three dependencies we build ourselves link, and our settings took effect.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

extern "C" {
#include <7zCrc.h>
}
// The interpreter is compiled as C++; its headers give the API its linkage.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstring>
#include <string>

namespace {

// Both the stepping and the damping expectation below use this length, so the worked numbers in
// these tests hold only at 30 steps a second.
constexpr float kStep = 1.0f / 30.0f;

// Gravity is zero, so a body's velocity changes only through damping and contacts. The b2World
// owns its bodies: pointers from the helpers are good only while this object lives.
struct World {
    b2World world{b2Vec2(0.0f, 0.0f)};

    // The body starts at the origin. A test that makes several must move them apart before
    // stepping, or their circles overlap and push each other.
    b2Body* movingBody(float speed, float damping) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.linearVelocity.Set(speed, 0.0f);
        def.linearDamping = damping;
        b2Body* body = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        body->CreateFixture(&circle, 1.0f);
        return body;
    }
    void step() { world.Step(kStep, 8, 3); }
};

TEST(Box2D, BodyUnderHalfMetrePerSecondFallsAsleep) {
    World w;
    b2Body* slow = w.movingBody(0.3f, 0.0f);
    b2Body* fast = w.movingBody(0.6f, 0.0f);
    // Touching bodies share an island, and an island sleeps only as a whole, so the fast body
    // would keep the slow one awake if they stayed together.
    fast->SetTransform(b2Vec2(0.0f, 10.0f), 0.0f);
    // Thirty steps make one second, long enough for the sleep timer to run out. The two speeds
    // bracket the sleep threshold: 0.3 must fall under it and 0.6 over it.
    for (int i = 0; i < 30; ++i)
        w.step();
    EXPECT_FALSE(slow->IsAwake());
    EXPECT_TRUE(fast->IsAwake());
}

TEST(Box2D, DampingUsesTheClampedForm) {
    World w;
    b2Body* body = w.movingBody(3.0f, 2.0f);
    w.step();
    // Here 3 * (1 - 2 / 30) = 2.8. The reciprocal form, 3 / (1 + 2 / 30), would give 2.8125 and
    // fail the comparison.
    const float expected = 3.0f * b2Clamp(1.0f - kStep * 2.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, expected);
}

TEST(Box2D, DampingOfOneHundredStopsABodyInOneStep) {
    World w;
    // The factor 1 - 100 / 30 is negative and clamps to 0, so the velocities can be compared with
    // zero exactly; the reciprocal form would leave about 5.8 m/s.
    b2Body* body = w.movingBody(25.0f, 100.0f);
    body->SetAngularDamping(100.0f);
    body->SetAngularVelocity(4.0f);
    w.step();
    EXPECT_EQ(body->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
}

TEST(Box2D, WakingAnAwakeBodyKeepsItsSleepTime) {
    World w;
    b2Body* body = w.movingBody(0.3f, 0.0f);
    bool slept = false;
    // Setting the velocity wakes a sleeping body; an awake one still falls asleep.
    for (int i = 0; i < 30 && !slept; ++i) {
        body->SetLinearVelocity(b2Vec2(0.3f, 0.0f));
        w.step();
        slept = !body->IsAwake();
    }
    EXPECT_TRUE(slept);
}

TEST(Box2D, ChangingABodysTypeKeepsItsContacts) {
    // The world keeps only a pointer to its listener, so the counter is declared before the world
    // and outlives it.
    struct Counter : b2ContactListener {
        int begun = 0;
        int ended = 0;
        void BeginContact(b2Contact*) override { ++begun; }
        void EndContact(b2Contact*) override { ++ended; }
    } counter;
    World w;
    w.world.SetContactListener(&counter);
    b2Body* first = w.movingBody(0.0f, 0.0f);
    b2Body* second = w.movingBody(0.0f, 0.0f);
    // Two radii of 0.5 at a distance of 0.9 overlap by 0.1, so the next step begins exactly one
    // contact.
    second->SetTransform(b2Vec2(0.9f, 0.0f), 0.0f);
    w.step();
    ASSERT_EQ(counter.begun, 1);
    const b2Contact* contact = w.world.GetContactList();

    first->SetType(b2_staticBody);
    w.step();
    // The counters matter as well as the pointer below: a contact destroyed and made again could
    // land at the same address, but it would show as one end and a second begin.
    EXPECT_EQ(counter.ended, 0);
    EXPECT_EQ(counter.begun, 1);
    EXPECT_EQ(w.world.GetContactList(), contact);

    // Two static bodies make no contact: the filter ends it on the next step.
    second->SetType(b2_staticBody);
    w.step();
    EXPECT_EQ(counter.ended, 1);
    EXPECT_EQ(w.world.GetContactCount(), 0);
}

TEST(Box2D, ADynamicBodyWithoutDensityHasAMassOfOne) {
    World w;
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = w.world.CreateBody(&def);
    EXPECT_EQ(body->GetMass(), 1.0f);
    // An edge has no area, so even with a density it adds no mass and the body keeps the fallback
    // of one. The circle's mass, pi * 1 * 1, then replaces the fallback and is not added to it.
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    body->CreateFixture(&edge, 1.0f);
    EXPECT_EQ(body->GetMass(), 1.0f);
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    body->CreateFixture(&circle, 1.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), b2_pi);
}

/// A thin upright plate, 0.1 x 2 m, centred at (x, y).
b2Body* plate(World& w, b2BodyType type, float x, float y) {
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    b2Body* body = w.world.CreateBody(&def);
    b2PolygonShape box;
    // SetAsBox takes half the width and half the height.
    box.SetAsBox(0.05f, 1.0f);
    body->CreateFixture(&box, 1.0f);
    return body;
}

/// A body as fast as a step lets it be (2 m), starting 1.2 m before a plate at x = 5,
/// so that it ends past the plate without touching it unless a time of impact stops it.
b2Body* shot(World& w, float y, bool bullet) {
    // 300 m/s would cover 10 m in a step, but the limit cuts it to 2 m, from 3.8 to 5.8. The
    // circle's edge goes from 4.3 in front to 5.3 behind, clear of the plate's faces at 4.95 and
    // 5.05 at both ends.
    b2Body* body = w.movingBody(300.0f, 0.0f);
    body->SetTransform(b2Vec2(3.8f, y), 0.0f);
    body->SetBullet(bullet);
    return body;
}

TEST(Box2D, ContinuousCollisionStopsFastBodiesAtStaticPlatesAndBulletsAtDynamicOnes) {
    // The time-of-impact search leaves out pairs of plain dynamic bodies only.
    World w;
    // The rows are 5 m apart; plates reach 1 m up and down and shots 0.5 m, so each shot can meet
    // only its own plate.
    plate(w, b2_staticBody, 5.0f, 0.0f);
    const b2Body* hit = plate(w, b2_dynamicBody, 5.0f, 5.0f);
    const b2Body* missed = plate(w, b2_dynamicBody, 5.0f, 10.0f);
    b2Body* atStatic = shot(w, 0.0f, false);
    b2Body* bullet = shot(w, 5.0f, true);
    b2Body* plain = shot(w, 10.0f, false);
    w.step();
    EXPECT_LT(atStatic->GetPosition().x, 5.0f);
    // The struck plate moves within the same step, so the bullet is compared with where the plate
    // is now, not with x = 5.
    EXPECT_LT(bullet->GetPosition().x, hit->GetPosition().x);
    EXPECT_GT(hit->GetPosition().x, 5.0f) << "pushed";
    EXPECT_GT(plain->GetPosition().x, missed->GetPosition().x)
        << "tunnels, as Box2D lets plain bodies do";
}

TEST(Box2D, ABodyMadeABulletDuringTheStepStopsAtADynamicPlateInThatStep) {
    // The first body's impact on the static plate, found by the time-of-impact search,
    // makes the second a bullet; the search then finds the second's impact too.
    struct MakesBullet : b2ContactListener {
        b2Body* trigger = nullptr;
        b2Body* target = nullptr;
        void BeginContact(b2Contact* contact) override {
            // Either fixture of the contact may belong to the trigger, so both are checked.
            // SetBullet only changes a flag, which is allowed while the world is locked in a step.
            if (contact->GetFixtureA()->GetBody() == trigger ||
                contact->GetFixtureB()->GetBody() == trigger)
                target->SetBullet(true);
        }
    } listener;
    World w;
    w.world.SetContactListener(&listener);
    plate(w, b2_staticBody, 5.0f, 0.0f);
    const b2Body* hit = plate(w, b2_dynamicBody, 5.0f, 5.0f);
    listener.trigger = shot(w, 0.0f, false);
    listener.target = shot(w, 5.0f, false);
    w.step();
    // Without this the listener may not have run, and the positions below would say nothing about
    // a change made during the step.
    ASSERT_TRUE(listener.target->IsBullet());
    EXPECT_LT(listener.trigger->GetPosition().x, 5.0f);
    EXPECT_LT(listener.target->GetPosition().x, hit->GetPosition().x);
}

TEST(Lua, RunsAChunkWithFloatNumbers) {
    static_assert(sizeof(lua_Number) == sizeof(float));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_dostring(L, "return 1 + 2, 16777217, tostring(0.1)"), 0);
    EXPECT_EQ(lua_tonumber(L, -3), 3.0f);
    // 16777217 is 2^24 + 1, which a float cannot hold; it rounds to 16777216. The text below shows
    // 0.1 as a float to nine significant digits.
    EXPECT_EQ(lua_tonumber(L, -2), 16777216.0f);
    EXPECT_STREQ(lua_tostring(L, -1), "0.100000001");
    lua_close(L);
}

TEST(Lua, ForeignExceptionPassesAProtectedCall) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, [](lua_State*) -> int { throw 42; });
    // The int must reach the caller with its own type, not come back as a Lua error status. The
    // checks after it show that the stack is empty and that the same state still catches ordinary
    // Lua errors.
    EXPECT_THROW(lua_pcall(L, 0, 0, 0), int);
    EXPECT_EQ(lua_gettop(L), 0);
    ASSERT_EQ(luaL_dostring(L, "return pcall(error, 'caught')"), 0);
    EXPECT_FALSE(lua_toboolean(L, -2));
    EXPECT_STREQ(lua_tostring(L, -1), "caught");
    lua_close(L);
}

TEST(Lua, TheSmallestIntegerIsAnOrdinaryTableKey) {
    // Under the undefined-behaviour sanitizer the array-part check used to overflow here.
    lua_State* L = luaL_newstate();
    // The key is -2^31, which a float holds exactly. It must not disturb the array entries, so the
    // length stays 2.
    ASSERT_EQ(luaL_dostring(L, "local t = {1, 2} t[-2147483648] = 'low' "
                               "return t[-2147483648], t[1], #t"),
              0);
    EXPECT_STREQ(lua_tostring(L, -3), "low");
    EXPECT_EQ(lua_tonumber(L, -2), 1.0f);
    EXPECT_EQ(lua_tonumber(L, -1), 2.0f);
    lua_close(L);
}

TEST(Lua, ACopiedTableHasTheSameEntriesInTheSameOrder) {
    // Each source is made by a script; removed keys leave dead slots behind.
    const char* const kSources[] = {
        "{}",
        "{1, 2, 3}",
        "{name = 'a', x = 1, y = 2, [2.5] = true, [false] = 'no', 'first'}",
        ("(function() local t = {} for i = 1, 40 do t['k' .. i] = i end "
         "for i = 1, 40, 3 do t['k' .. i] = nil end return t end)()"),
        "setmetatable({shared = {}}, {__index = function() return 'meta' end})",
    };
    for (const char* source : kSources) {
        // Each source gets a fresh state, so globals and garbage from one case cannot affect the
        // next.
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        lua_register(L, "copy", [](lua_State* state) {
            lua_copytable(state, 1);
            return 1;
        });
        // Entries are joined in traversal order, so equal strings mean equal order. The copy is
        // shallow and drops the metatable: c.missing is nil where the source would answer 'meta'.
        // Overwriting values, adding 100 keys to force a rehash and collecting the source then
        // show that the two share no storage. The last count relies on one '=' per entry: the
        // 40-key source loses 14 keys, so 26 must still read 'changed'.
        const std::string script =
            std::string("local function entries(t) local r = {} "
                        "for k, v in next, t do r[#r + 1] = tostring(k) .. '=' .. tostring(v) end "
                        "return table.concat(r, ',') end\n"
                        "local source = ") +
            source +
            "\nlocal c = copy(source)\n"
            "local listed = entries(source)\n"
            "assert(entries(c) == listed, entries(c))\n"
            "for k, v in next, source do assert(rawget(c, k) == v, tostring(k)) end\n"
            "assert(getmetatable(c) == nil and c.missing == nil)\n"
            "for k in next, source do rawset(c, k, 'changed') end\n"
            "for k, v in next, source do assert(v ~= 'changed' and c[k] == 'changed') end\n"
            "for i = 1, 100 do c['n' .. i] = i end\n"
            "assert(rawget(source, 'n1') == nil and entries(source) == listed)\n"
            "source = nil collectgarbage()\n"
            "for i = 1, 100 do assert(c['n' .. i] == i) end\n"
            "local changed = 0 for k, v in next, c do if v == 'changed' then changed = changed + 1 "
            "end end\n"
            "assert(changed == select(2, listed:gsub('=', '')))\n"
            "return listed";
        ASSERT_EQ(luaL_dostring(L, script.c_str()), 0) << source << ": " << lua_tostring(L, -1);
        lua_close(L);
    }
}

TEST(LzmaSdk, ComputesTheStandardCrc) {
    // CrcCalc reads the table this call fills, so it has to come first.
    CrcGenerateTable();
    const char* text = "123456789";
    // The length leaves out the terminating zero, which would change the checksum.
    EXPECT_EQ(CrcCalc(text, std::strlen(text)), 0xCBF43926u);
}

} // namespace
