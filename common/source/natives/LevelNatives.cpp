// The script face of loading and saving levels and the block definitions.
#include "data/BlockDefinitions.h"
#include "data/LevelFiles.h"
#include "framework/App.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "scene/AimStream.h"
#include "scene/Particles.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_world.h>

#include <cstddef>
#include <memory>

namespace {

// In the order the host registers them.
constexpr HostNative kLevelNatives[] = {
    typedNative<&GameLua::loadLevel>("loadLevel"),
    typedNative<&GameLua::loadPreviousLevel>("loadPreviousLevel"),
    typedNative<&GameLua::saveLevel>("saveLevel"),
    typedNative<&GameLua::saveLevelForReload>("saveLevelForReload"),
    typedNative<&GameLua::loadBlocksForEditing>("loadBlocksForEditing"),
};

/// The most records kept for the next level's objects.
constexpr std::size_t kMostSpareRecords = 4096;

/// Clears the loading flag when a load leaves early through a script error, so that
/// contacts are not ignored for the rest of the run.
struct LoadingFlag {
    bool& flag;
    explicit LoadingFlag(bool& f) : flag(f) { flag = true; }
    ~LoadingFlag() { flag = false; }
};

} // namespace

void registerLevelNatives(GameLua& host) {
    host.addNatives(kLevelNatives);
}

void GameLua::loadBlocksForEditing() {
    m_levelLoading = true;
    ::loadBlocksForEditing(*this, m_blockEditorTable, m_scriptFiles);
    m_levelLoading = false;
}

void GameLua::clearLevelWorld() {
    m_rockRollingClip = -1;
    m_woodRollingClip = -1;
    m_lightRollingClip = -1;
    m_physicsAccumulator = 0.f;
    m_deadBlocks = getTable("deadBlocks");
    m_maskedImages.clear();

    lang::Debug::printf("Removing physics objects...\n");
    for (auto& [name, record] : m_renderObjects) {
        std::unique_ptr<RenderObjectData> owned(record);
        record = nullptr;
        if (owned->body) {
            // Box2D destroys the body's joints with it and says goodbye to each.
            m_destroyingBody = true;
            m_world->DestroyBody(owned->body);
            m_destroyingBody = false;
        }
        if (m_spareRecords.size() < kMostSpareRecords) {
            *owned = RenderObjectData();
            m_spareRecords.push_back(owned.release());
        }
    }
    m_inactiveProjectiles.clear();
    m_gravitySensors.clear();
    m_joints.clear();
    m_links.clear();
    m_jointsToDestroy.clear();
    m_renderObjects.clear();
    ++m_renderObjectsVersion;
    m_drawBatches.clear();
    if (m_particles)
        m_particles->clearAll();
    clearTrajectories();
    if (m_deterministicPhysics)
        resetPhysicsWorld(b2Vec2(0.f, 0.f), true);
}

void GameLua::applyWorldAttributes(bool levelGaveMultiplier) {
    m_worldAttributes = getTable("worldAttributes");
    if (!levelGaveMultiplier)
        m_gravityForceMultiplier = m_worldAttributes.getNumber("defaultGravityForceMultiplier");
    loadSimulationSettings();
    m_aimStream->disableStream();
    m_aimStream->setSpawningEnabled(false);
}

void GameLua::loadLevel(const std::string& levelName) {
    requireUnlockedWorld("loadLevel");
    if (levelName != m_currentLevelName) {
        // Another level starts from its own camera; loading the same one keeps it.
        m_startingCameraValue = false;
        m_cameraInitialised = false;
        m_currentLevelName = levelName;
    }
    LoadingFlag loading(m_levelLoading);
    clearLevelWorld();
    lang::Debug::printf("Loading level from file...\n");
    bool gaveMultiplier = false;
    try {
        const lua::LuaTable level = readLevelTable(getLuaState(), m_app->path(levelName + ".lua"));
        setTable("loadedObjects", level);
        if (level.isNumber("gravityForceMultiplier")) {
            m_gravityForceMultiplier = level.getNumber("gravityForceMultiplier");
            gaveMultiplier = true;
        }
    } catch (const lang::Exception& e) {
        lang::Debug::printf("Unable to load level, reason: %s.\n", e.getMessage().format().c_str());
    }
    applyWorldAttributes(gaveMultiplier);
}

void GameLua::loadPreviousLevel(const std::string&) {
    requireUnlockedWorld("loadPreviousLevel");
    m_startingCameraValue = false;
    m_cameraInitialised = false;
    LoadingFlag loading(m_levelLoading);
    clearLevelWorld();
    bool gaveMultiplier = false;
    if (m_objectsTable.isTable("previousLevel")) {
        const lua::LuaTable previous = m_objectsTable.getTable("previousLevel");
        if (previous.isNumber("gravityForceMultiplier")) {
            m_gravityForceMultiplier = previous.getNumber("gravityForceMultiplier");
            gaveMultiplier = true;
        }
    }
    applyWorldAttributes(gaveMultiplier);
}

void GameLua::saveLevel(const std::string& levelName) {
    const lua::LuaTable level =
        levelSnapshot(getLuaState(), m_objectsTable, LevelSnapshotKind::file);
    writeLevelFile(m_app->path(levelName + ".lua"), level);
}

void GameLua::saveLevelForReload(const std::string&) {
    m_objectsTable.setTable(
        "previousLevel", levelSnapshot(getLuaState(), m_objectsTable, LevelSnapshotKind::reload));
}
