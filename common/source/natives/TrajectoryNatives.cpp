// The script face of the trajectory preview, shot trails and the aiming stream.
#include "game/Anchor.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "lang/Assert.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "scene/AimStream.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array kTrajectoryNatives{
    typedNative<&GameLua::ClearSimulationTrajectory>("ClearSimulationTrajectory"),
    typedNative<&GameLua::updateShotTrajectoryTable>("updateShotTrajectoryTable"),
    typedNative<&GameLua::populateAimingAid>("populateAimingAid"),
    typedNative<&GameLua::setSelectedShotDuringSimulation>("setSelectedShotDuringSimulation"),
    typedNative<&GameLua::enableAimingAid>("enableAimingAid"),
    typedNative<&GameLua::getAimingTime>("getAimingTime"),
    typedNative<&GameLua::clearAimingAid>("clearAimingAid"),
    typedNative<&GameLua::startNewTrajectory>("startNewTrajectory"),
    typedNative<&GameLua::addToTrajectory>("addToTrajectory"),
    typedNative<&GameLua::addPuffToTrajectory>("addPuffToTrajectory"),
    typedNative<&GameLua::setNormalTrailSprite>("setNormalTrailSprite"),
    typedNative<&GameLua::setSpecialTrailSprite>("setSpecialTrailSprite"),
    typedNative<&GameLua::setAimingAidSprite>("setAimingAidSprite"),
};

/// The name of the object whose flight the preview predicts.
constexpr const char* kSimulationObject = "ShotSimulation";
/// The step of the preview when the script's objects table gives none.
constexpr float kDefaultTimeStep = 1.f / 35.f;

/// The first fixture's shape of the body; null for a body without fixtures, such as a
/// line shape of fewer than two vertices.
const b2Shape* firstShape(const b2Body* body) {
    const b2Fixture* fixture = body->GetFixtureList();
    return fixture ? fixture->GetShape() : nullptr;
}

/// The preview's step before its multiplier: objects.currentTimeStep when that is a
/// number.
float baseTimeStep(const lua::LuaTable& objects) {
    // The type is checked first, so a missing or non-number field falls back to 1/35, about 0.029.
    return objects.isNumber("currentTimeStep") ? objects.getNumber("currentTimeStep")
                                               : kDefaultTimeStep;
}

/// A whole number of worldAttributes, truncated toward zero.
int wholeNumber(const lua::LuaTable& attributes, const char* key) {
    // 2.9 becomes 2 and -2.9 becomes -2.
    return lang::toInt32(static_cast<double>(attributes.getNumber(key)));
}

} // namespace

void registerTrajectoryNatives(GameLua& host) {
    host.addNatives(kTrajectoryNatives);
}

// Without such a script table the caller gets a fresh empty one, so reads need no check of their
// own.
lua::LuaTable GameLua::worldAttributes() {
    return isTable("worldAttributes") ? getTable("worldAttributes") : lua::LuaTable(getLuaState());
}

// Copies the script's settings into members and the stream. updateShotTrajectoryTable works from
// these copies, so a later change in worldAttributes reaches it only after another call here.
void GameLua::loadSimulationSettings() {
    const lua::LuaTable attributes = worldAttributes();
    m_simulationIterations = wholeNumber(attributes, "simulationIterations");
    m_simulationTimeStepMultiplier = attributes.getNumber("simulationTimeStepMultiplier");
    m_simulationStorePointsSampler = wholeNumber(attributes, "simulationStorePointsSampler");
    m_aimStream->setSpawnInterval(attributes.getNumber("simulationAimSpawnTime"));
    m_aimStream->setSpeed(attributes.getNumber("simulationAimSpeed"));
}

// Predicts the flight by stepping the simulation object's own body, which therefore ends at the
// last predicted position. New points are appended to m_simulationTrajectory, so
// ClearSimulationTrajectory has to run first or the old path stays in front of the new one.
// Without physics or without the object nothing changes.
void GameLua::updateShotTrajectoryTable() {
    if (!m_physicsEnabled)
        return;
    const float dt = baseTimeStep(m_objectsTable) * m_simulationTimeStepMultiplier;
    auto found = m_renderObjects.find(kSimulationObject);
    if (found == m_renderObjects.end())
        return;
    RenderObjectData& simulation = *found->second;
    b2Body* body = simulation.body;
    // Box2D does not move a sleeping body, so a body at rest is woken before the loop.
    if (!body->IsAwake())
        body->SetAwake(true);

    // A sampler below 1 keeps every position.
    const int sampler = m_simulationStorePointsSampler > 1 ? m_simulationStorePointsSampler : 1;
    // With 10 iterations and a sampler of 3, the positions of steps 0, 3, 6 and 9 are kept. Zero
    // or fewer iterations add no point.
    for (int i = 0; i < m_simulationIterations; ++i) {
        const b2Shape* shape = firstShape(body);
        // Sensor forces are applied before the step so that they act within it. Names without an
        // object are skipped, and a body without a shape still steps, only without these forces.
        for (const std::string& sensorName : m_gravitySensors) {
            auto sensor = m_renderObjects.find(sensorName);
            if (sensor == m_renderObjects.end() || !shape)
                continue;
            const b2Body* sensorBody = sensor->second->body;
            const b2Shape* sensorShape = firstShape(sensorBody);
            // Tests the actual shapes at their current transforms, so a sensor pulls only while
            // the predicted body is inside it.
            if (sensorShape && b2TestOverlap(sensorShape, 0, shape, 0, sensorBody->GetTransform(),
                                             body->GetTransform()))
                applySensorForceToObject(sensor->second, &simulation);
        }
        m_world->StepForAiming(dt, 10, 10, body);
        // Read after the step: the first stored point is one step away from the start, not the
        // start itself.
        if (i % sampler == 0) {
            const b2Vec2& position = body->GetPosition();
            m_simulationTrajectory.emplace_back(position.x, position.y);
        }
        // Box2D adds forces up until they are cleared; left in place, one iteration's sensor force
        // would act again in the next.
        m_world->ClearBodyForces(body);
    }
    m_aimStream->setStream(m_simulationTrajectory, AimStream::STREAMTYPE_SPRITES);
    // The selected shot holds for one completed preview; setSelectedShotDuringSimulation must name
    // it again for the next.
    m_simulationShot = nullptr;
}

void GameLua::ClearSimulationTrajectory() {
    m_simulationTrajectory.clear();
}

// Reads worldAttributes directly, not the copy made by loadSimulationSettings, and leaves the
// multiplier out: 70 iterations at the default step give 2.
float GameLua::getAimingTime() {
    return baseTimeStep(m_objectsTable) *
           static_cast<float>(wholeNumber(worldAttributes(), "simulationIterations"));
}

void GameLua::populateAimingAid() {
    m_aimStream->populateStream();
}

void GameLua::clearAimingAid(float fraction) {
    m_aimStream->clearParticlesFromStream(fraction);
    // This holds until the next drawSimulationTrajectory with a ready stream, which sets spawning
    // from m_aimingAidEnabled again.
    m_aimStream->setSpawningEnabled(false);
}

// Only stores the flag; drawSimulationTrajectory passes it to the stream.
void GameLua::enableAimingAid(bool enabled) {
    m_aimingAidEnabled = enabled;
}

void GameLua::setSelectedShotDuringSimulation(const std::string& name) {
    m_simulationShot = getBody(name);
}

void GameLua::drawSimulationTrajectory() {
    if (!m_aimStream->isStreamReady())
        return;
    m_aimStream->draw();
    // Set after drawing, so a changed flag first counts after the current draw.
    m_aimStream->setSpawningEnabled(m_aimingAidEnabled);
}

// An empty name raises a LuaException before the stream is touched, so the former sprite stays.
void GameLua::setAimingAidSprite(const std::string& name) {
    if (name.empty())
        lang::throwError(lua::LuaException(lang::Format("spriteName.empty() == false")));
    m_aimStream->setStreamSprite(name);
}

// The index is valid only while m_trajectories holds NumTrajectories entries, the size
// clearTrajectories gives it. Don't keep the reference across that call.
GameLua::TrajectoryData& GameLua::getCurrentTrajectory() {
    LANG_ASSERT(m_currentTrajectoryIndex >= 0 && m_currentTrajectoryIndex < NumTrajectories);
    return m_trajectories[static_cast<std::size_t>(m_currentTrajectoryIndex)];
}

// The trails form a ring: after the last slot the index wraps to 0 and the oldest trail is
// overwritten. The reset also drops sprite names and the puff, so the sprite setters must be
// called after this, not before.
void GameLua::startNewTrajectory() {
    m_currentTrajectoryIndex = (m_currentTrajectoryIndex + 1) % NumTrajectories;
    getCurrentTrajectory() = TrajectoryData();
}

// The first argument is ignored; points are drawn in the order they were added.
void GameLua::addToTrajectory(float, float x, float y) {
    getCurrentTrajectory().points.emplace_back(x, y);
}

// A trail holds one puff, so a second call moves it.
void GameLua::addPuffToTrajectory(float, float x, float y) {
    TrajectoryData& trail = getCurrentTrajectory();
    trail.puffX = x;
    trail.puffY = y;
    trail.puff = true;
}

// The name is looked up at drawing time and applies to the whole trail, including points added
// earlier.
void GameLua::setNormalTrailSprite(const std::string& name) {
    getCurrentTrajectory().normalSprite = name;
}

void GameLua::setSpecialTrailSprite(const std::string& name) {
    getCurrentTrajectory().specialSprite = name;
}

void GameLua::clearTrajectories() {
    m_trajectories.assign(NumTrajectories, TrajectoryData());
    // Points added now go to slot 0; the next startNewTrajectory moves on to slot 1 if there is
    // one.
    m_currentTrajectoryIndex = 0;
}

void GameLua::drawTrajectories() {
    const game::Anchor pivot(game::Anchor::VPIVOT, game::Anchor::HPIVOT);
    for (const TrajectoryData& trail : m_trajectories) {
        // A name without a sprite hides the points only; the puff below has its own lookup.
        if (const game::Sprite* sprite = m_resources->getSprite(trail.normalSprite))
            for (const math::float2& point : trail.points)
                sprite->draw(m_context, point.x, point.y, pivot);
        if (trail.puff)
            if (const game::Sprite* sprite = m_resources->getSprite(trail.specialSprite))
                sprite->draw(m_context, trail.puffX, trail.puffY, pivot);
    }
}
