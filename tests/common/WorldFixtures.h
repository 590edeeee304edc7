#pragma once

// A script host over a recording context, with the game-logic callbacks of a test's
// script and objects made directly in its physics world.

#include "framework/App.h"
#include "game/Resources.h"
#include "host/GameLua.h"
#include "io/ByteArrayInputStream.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "tests/common/GameFixtures.h"
#include "tests/io/std/RootFixture.h"
#include "tests/support/RecordingContext.h"
#include "tests/support/RecordingOSInterface.h"
#include "world/RenderObjectData.h"
#include "world/SpriteLookup.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace worldtest {

/// Sprites that are names only: a sprite is the address of its entry here, which the
/// world never looks into.
class NamedSprites : public SpriteLookup {
public:
    /// Sheet sprites by name, with their sheet key.
    std::map<std::string, uintptr_t> sprites;
    /// Composite sprites by name, with the name of their first part's sprite.
    std::map<std::string, std::string> composites;

    game::Sprite* sprite(const std::string& name) {
        auto it = sprites.find(name);
        return it == sprites.end() ? nullptr : reinterpret_cast<game::Sprite*>(&it->second);
    }
    game::CompoSprite* findCompoSprite(const std::string& name) override {
        auto it = composites.find(name);
        return it == composites.end() ? nullptr : reinterpret_cast<game::CompoSprite*>(&it->second);
    }
    game::Sprite* getSprite(const std::string& name) override { return sprite(name); }
    game::Sprite* findSheetSprite(const std::string& name) override { return sprite(name); }
    uintptr_t sheetKey(const game::Sprite* s) override {
        return s ? *reinterpret_cast<const uintptr_t*>(s) : 0;
    }
    game::Sprite* firstPartSprite(const game::CompoSprite* compo) override {
        return sprite(*reinterpret_cast<const std::string*>(compo));
    }
    gr::Image* sheetImage(const std::string&) override { return nullptr; }
};

class PlainApp : public framework::App {
public:
    explicit PlainApp(framework::OSInterface* os) : App(os) {}
    void update(float, gr::Context*, int) override {}
};

/// A host whose scripts record what the frame step calls in the string trace: "A" for
/// applyForcesAtPhysicsStep, "R" for removeBlocks, "C" for clearLuaForceFunctions and
/// "U" for update, which also keeps its two arguments.
class HostFixture : public iotest::RootFixture {
protected:
    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
    lang::Ptr<testsupport::RecordingContext> m_context =
        new testsupport::RecordingContext(1024, 768);
    testsupport::RecordingOSInterface m_os;
    PlainApp m_app{&m_os};
    game::Resources m_resources{m_context.ptr()};
    lang::Ptr<GameLua> m_host = new GameLua(&m_app, &m_resources, m_lua.ptr(), m_context.ptr());

    HostFixture() {
        run("trace = ''\n"
            "function applyForcesAtPhysicsStep() trace = trace .. 'A' end\n"
            "function removeBlocks() trace = trace .. 'R' end\n"
            "function clearLuaForceFunctions() trace = trace .. 'C' end\n"
            "function update(scaled, raw) trace = trace .. 'U'; scaledDt = scaled; rawDt = raw "
            "end\n"
            "function enterCollision() end\n"
            "function exitCollision() end\n"
            "function projectileCollision() end\n"
            "function blockCollision() end\n"
            "scoreTable = {blocks = {score = 0}}\n"
            "objects.world = {}\n");
    }

    /// Runs Lua text with the host table as its environment, as the game logic runs.
    void run(const std::string& text) { gametest::runScript(*m_lua, m_host.ptr(), text); }

    /// The message of the script error that the Lua text raises, or empty when it runs
    /// through. What the host logs meanwhile goes to m_log.
    std::string failureOf(const std::string& text) {
        testing::internal::CaptureStdout();
        std::string message;
        try {
            run(text);
        } catch (const lua::LuaException& e) {
            message = e.getMessage().format();
        }
        m_log = testing::internal::GetCapturedStdout();
        return message;
    }
    std::string m_log;

    std::string trace() { return m_host->getString("trace"); }
    void clearTrace() { m_host->setString("trace", ""); }

    /// A dynamic unit box (or a static one) at (x, y) with its record and world[name],
    /// made as the object creators make them.
    GameLua::RenderObjectData& addBox(const std::string& name, float x, float y,
                                      bool dynamic = true) {
        b2BodyDef def;
        def.type = dynamic ? b2_dynamicBody : b2_staticBody;
        def.position.Set(x, y);
        b2Body* body = m_host->world()->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        return addRecord(name, body, box);
    }

    /// A dynamic circle of the radius at (x, y).
    GameLua::RenderObjectData& addCircle(const std::string& name, float x, float y, float radius) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, y);
        b2Body* body = m_host->world()->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = radius;
        GameLua::RenderObjectData& record = addRecord(name, body, circle);
        record.radius = radius;
        record.isCircle = true;
        return record;
    }

    lua::LuaTable worldEntry(const std::string& name) {
        return m_host->getTable("objects").getTable("world").getTable(name);
    }

    /// The object of the name, which must exist.
    GameLua::RenderObjectData& record(const std::string& name) {
        return *m_host->renderObjects().at(name);
    }
    b2Body& body(const std::string& name) { return *record(name).body; }
    int fixtureCount(const std::string& name) {
        int n = 0;
        for (const b2Fixture* f = body(name).GetFixtureList(); f; f = f->GetNext())
            ++n;
        return n;
    }
    /// The draw keys and sheet keys under which the name is listed.
    std::vector<std::pair<int, uintptr_t>> batchesOf(const std::string& name) {
        std::vector<std::pair<int, uintptr_t>> found;
        for (const auto& [drawKey, lists] : m_host->drawBatches().keys())
            for (const auto& [sheet, names] : lists)
                for (const std::string& entry : names)
                    if (entry == name)
                        found.emplace_back(drawKey, sheet);
        return found;
    }

private:
    GameLua::RenderObjectData& addRecord(const std::string& name, b2Body* body,
                                         const b2Shape& shape) {
        auto* record = new GameLua::RenderObjectData;
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1.f;
        fixture.userData.pointer = reinterpret_cast<uintptr_t>(record);
        body->CreateFixture(&fixture);
        body->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
        record->name = name;
        record->body = body;
        record->drawX = body->GetPosition().x;
        record->drawY = body->GetPosition().y;
        for (GameLua::RenderObjectData::Pose& pose : record->poseHistory)
            pose = {record->drawX, record->drawY, 0.f};
        record->luaTable = lua::LuaTable(m_lua.ptr());
        m_host->getTable("objects").getTable("world").setTable(name, record->luaTable);
        m_host->addRenderObject(record);
        return *record;
    }
};

} // namespace worldtest
