// The physics world of the host and the records of its named objects.
#include "host/GameLua.h"
#include "lang/Assert.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_world.h>

void GameLua::resetPhysicsWorld(const b2Vec2& gravity, bool allowSleep) {
    // Box2D frees the old world's bodies, fixtures and joints without calling the
    // listeners.
    delete m_world;
    m_world = new b2World(gravity);
    m_world->SetAllowSleeping(allowSleep);
    // The frame step clears forces itself after every fixed step.
    m_world->SetAutoClearForces(false);
    m_world->SetContactListener(this);
    m_world->SetContactFilter(this);
    m_world->SetDestructionListener(this);
}

GameLua::RenderObjectData& GameLua::findRecord(const std::string& name) {
    auto it = m_renderObjects.find(name);
    if (it == m_renderObjects.end()) {
        lang::Debug::printf("Body name : %s", name.c_str());
        lang::throwError(lua::LuaException(lang::Format("Body not found!")));
    }
    return *it->second;
}

b2Body* GameLua::getBody(const std::string& name) {
    return findRecord(name).body;
}

void GameLua::addRenderObject(RenderObjectData* record) {
    LANG_ASSERT(record);
    auto [it, added] = m_renderObjects.try_emplace(record->name, record);
    if (!added) {
        m_unnamedRecords.push_back(it->second);
        it->second = record;
    }
}

void GameLua::releaseWorld() {
    for (auto& [name, record] : m_renderObjects)
        delete record;
    m_renderObjects.clear();
    m_inactiveProjectiles.clear();
    for (RenderObjectData* record : m_unnamedRecords)
        delete record;
    m_unnamedRecords.clear();
    delete m_world;
    m_world = nullptr;
}
