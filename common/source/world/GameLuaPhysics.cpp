// The physics world of the host and the records of its named objects.
#include "host/GameLua.h"
#include "lang/Assert.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_world.h>

#include <memory>
#include <string>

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

lua::LuaTable GameLua::worldEntry(const std::string& name) {
    return m_objectsTable.getTable("world").getTable(name);
}

void GameLua::requireUnlockedWorld(const char* native) const {
    if (m_world->IsLocked())
        lang::throwError(lua::LuaException(
            lang::Format("{0} cannot run while the physics world is stepping", native)));
    // Box2D walks the body's contacts while it ends them.
    if (m_destroyingBody)
        lang::throwError(lua::LuaException(
            lang::Format("{0} cannot run while an object's body is being destroyed", native)));
}

void GameLua::setSpriteLookup(SpriteLookup* lookup) {
    m_sprites = lookup ? lookup : &m_resourceSprites;
}

std::unique_ptr<GameLua::RenderObjectData> GameLua::newRecord() {
    if (m_spareRecords.empty())
        return std::make_unique<RenderObjectData>();
    std::unique_ptr<RenderObjectData> record(m_spareRecords.back());
    m_spareRecords.pop_back();
    return record;
}

void GameLua::addRenderObject(RenderObjectData* record) {
    LANG_ASSERT(record && record->body);
    while (!m_renderObjects.try_emplace(record->name, record).second)
        releaseObject(record->name);
    ++m_renderObjectsVersion;
    // The released object's contacts ended through the listener.
    raiseContactError();
}

void GameLua::releaseObject(const std::string& name) {
    auto it = m_renderObjects.find(name);
    if (it == m_renderObjects.end())
        return;
    LANG_ASSERT(!m_world->IsLocked() && !m_destroyingBody);
    // The name may be a reference into the record about to go.
    const std::string key = it->first;
    std::unique_ptr<RenderObjectData> record(it->second);

    // Box2D ends the body's contacts and says goodbye to its joints while the record is
    // still whole and listed, since the contact handlers look it up.
    {
        struct Destroying {
            bool& flag;
            explicit Destroying(bool& f) : flag(f) { flag = true; }
            ~Destroying() { flag = false; }
        } destroying(m_destroyingBody);
        m_world->DestroyBody(record->body);
    }
    record->body = nullptr;
    // The joints went with the body.
    std::erase_if(m_joints,
                  [&](const jointData& joint) { return joint.end1 == key || joint.end2 == key; });

    m_renderObjects.erase(key);
    ++m_renderObjectsVersion;
    m_inactiveProjectiles.erase(key);
    m_drawBatches.remove(key);
    std::erase(m_gravitySensors, key);
    for (auto& [other, object] : m_renderObjects)
        std::erase(object->gravityFields, key);
}

void GameLua::releaseWorld() {
    for (auto& [name, record] : m_renderObjects)
        delete record;
    for (RenderObjectData* record : m_spareRecords)
        delete record;
    m_spareRecords.clear();
    m_renderObjects.clear();
    ++m_renderObjectsVersion;
    m_inactiveProjectiles.clear();
    m_drawBatches.clear();
    m_gravitySensors.clear();
    m_joints.clear();
    m_links.clear();
    m_jointsToDestroy.clear();
    delete m_world;
    m_world = nullptr;
}
