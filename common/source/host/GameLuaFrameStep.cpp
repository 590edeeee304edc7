// The host's work for one frame: worker results, the input and screen tables, the fixed
// 1/30 s physics loop with its script hooks, pose interpolation, the refresh of the
// object tables and the script's update.
#include "audio/AudioOutput.h"
#include "framework/App.h"
#include "game/Resources.h"
#include "gr/Context.h"
#include "host/GameAppSettings.h"
#include "host/GameLua.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Math.h"
#include "lang/System.h"
#include "lang/throwError.h"
#include "pf/Commerce.h"
#include "pf/LocalNotifications.h"
#include "util/JSONObject.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_body.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace {

// The physics world advances by this fixed amount only. Frame time that does not fill a step waits
// in m_physicsAccumulator for a later frame.
constexpr float kPhysicsStep = 1.f / 30.f;
/// A step records poses when the time left after it is at most this.
constexpr float kPoseThreshold = 2.f / 30.f;
constexpr int kVelocityIterations = 10;
constexpr int kPositionIterations = 10;
// Both the touches table and touchcount stop here: with three fingers down the scripts see two
// touches and a count of 2.
constexpr std::size_t kPublishedTouches = 2;
// Compared with a squared speed, which spares the root: 9 stands for a speed of 3.
constexpr float kMovingSpeedSquared = 9.f;
constexpr float kMovingAngularSpeed = 0.1f;
// Between -3 and 3 a sprite that flips by velocity keeps the side it faces, so small changes of
// horizontal speed do not make it flicker.
constexpr float kFlipSpeed = 3.f;
/// Objects of the special kinds are removed a little inside the level limits.
constexpr float kRemovalMargin = 0.95f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kWobbleAmplitudeCap = 4.f;
constexpr float kWobbleStop = 0.01f;
constexpr float kWobbleFrequencyFactor = 5.f;
constexpr float kWobbleAmplitudeFactor = 100.f;

// The angle comes from the sine and cosine, so it lies between -PI and PI however often the body
// has turned. interpolatePoses relies on this range: one added or removed turn is enough to blend
// the short way.
float angleOf(const b2Body& body) {
    const b2Rot& rotation = body.GetTransform().q;
    return std::atan2(rotation.s, rotation.c);
}

// These two types feel no gravity fields in stepPhysics, and refreshObjects marks them for removal
// near the level limits.
bool isSpecialKind(int objectType) {
    return objectType == 5 || objectType == 7;
}

/// The touch's id as the scripts know it: the platform's touch object as a signed
/// 32-bit decimal number.
std::string touchKey(const void* id) {
    return std::to_string(static_cast<int32_t>(reinterpret_cast<uintptr_t>(id)));
}

/// Whether (x, y) lies outside the limits, each scaled by margin.
bool outside(const GameLua::LevelLimits& limits, float margin, float x, float y) {
    // Here y grows downwards, so bottom is the larger limit. The comparisons are strict, so a
    // point exactly on a limit is inside. The margin scales a limit toward zero: with right at 100
    // and a margin of 0.95, x = 96 is outside, while a margin of 1 leaves it inside.
    return y > margin * static_cast<float>(limits.bottom) ||
           x < margin * static_cast<float>(limits.left) ||
           x > margin * static_cast<float>(limits.right) ||
           y < margin * static_cast<float>(limits.top);
}

} // namespace

// The order matters. Callbacks and input are published first, then physics runs, then the object
// and joint tables are filled from its results, and the script's update comes after that, so it
// works on this frame's state. Steps that use the object records are skipped while physics is off.
void GameLua::update(float dt) {
    // A multiplier that is NaN, infinite or negative gives a frame of no time, which
    // neither runs time backwards nor leaves the physics stuck on a NaN.
    float scaledDt = dt * m_deltaTimeMultiplier;
    if (!std::isfinite(scaledDt) || scaledDt < 0.f)
        scaledDt = 0.f;

    startAudioIfEnabled();
    checkURLCallbacks();
    m_commerce->checkForCallback();
    m_localNotifications->checkForNotifications();
    handReceivedNotifications();
    // Read before this frame's update call, so a value the script sets there takes effect one
    // frame later.
    m_safeToQuit = getBoolean("g_safeToQuit");
    publishInput();

    int64_t physicsMicros = 0;
    if (m_physicsEnabled) {
        moveLayerSprites(scaledDt);
        // interpolatePoses must follow: it takes the time that stepPhysics left in the accumulator
        // as its blend factor.
        physicsMicros = stepPhysics(scaledDt);
        interpolatePoses(scaledDt);
    }
    setNumber("g_physicsUpdateMillis", static_cast<float>(physicsMicros) * 0.001f);

    // With physics off these stay zero, and driveRollingSounds then stops the three sounds instead
    // of leaving them running.
    float rollingVolumes[3] = {0.f, 0.f, 0.f};
    if (m_physicsEnabled) {
        refreshObjects(scaledDt, rollingVolumes);
        refreshJointTables();
    }
    driveRollingSounds(rollingVolumes);

    handOverWorkerResults();
    // The script gets both times: the scaled one that the physics used and the frame's own.
    call("update", scaledDt, dt);

    if (m_physicsEnabled && m_particles)
        m_particles->update(scaledDt, true, m_context);
    // After update, so joints that the script queued during this frame go now. Box2D forbids
    // destroying a joint while the world is stepping, which is why they are queued at all.
    destroyQueuedJoints();
    if (m_physicsEnabled && m_aimStream)
        m_aimStream->update(scaledDt);
}

void GameLua::draw() {
    call("draw");
}

// Runs every frame, but acts only while an output exists that has not started. Without settings
// the audio stays off.
void GameLua::startAudioIfEnabled() {
    const audio::AudioOutput* output = m_resources->getAudioOutput();
    if (m_settings && m_settings->audioActive() && output && !output->isStarted() && audioEnabled())
        m_resources->startAudioOutput();
}

void GameLua::publishInput() {
    setNumber("screenWidth", static_cast<float>(m_context->width()));
    setNumber("screenHeight", static_cast<float>(m_context->height()));

    // The script owns zoomLevel and may change it, so only the change since the last published
    // zoom is added, at half weight. With 1.0 published and a zoom of 1.4, zoomLevel rises by 0.2.
    if (m_settings) {
        const float zoom = m_settings->zoom();
        if (zoom != m_settings->publishedZoom()) {
            setNumber("zoomLevel",
                      getNumber("zoomLevel") + (zoom - m_settings->publishedZoom()) * 0.5f);
            // Remembered so that the same change is not added again next frame.
            m_settings->setPublishedZoom(zoom);
        }
    }

    // A new table each frame, so touches that have ended vanish without being removed by key.
    lua::LuaTable touches(getLuaState());
    const std::vector<framework::TouchEvent>& active = m_app->touches();
    const std::size_t count = std::min(active.size(), kPublishedTouches);
    for (std::size_t i = 0; i < count; ++i) {
        lua::LuaTable position(getLuaState());
        position.setNumber("x", static_cast<float>(active[i].x));
        position.setNumber("y", static_cast<float>(active[i].y));
        touches.setTable(touchKey(active[i].id), position);
    }
    setTable("touches", touches);
    setNumber("touchcount", static_cast<float>(count));
}

// Runs as many fixed steps as the saved time pays for and returns the microseconds spent inside
// the world's Step alone. With an empty accumulator and a frame of 0.05 s, one step runs and about
// 0.0167 s stays for the next frame.
int64_t GameLua::stepPhysics(float dt) {
    m_physicsAccumulator += dt;
    // Frame time beyond the step cap is dropped, so that a huge time multiplier slows
    // the simulation down instead of stalling the game; the accumulator stays in
    // [0, cap], NaN becoming 0.
    const float cap = kPhysicsStep * static_cast<float>(kMaxPhysicsStepsPerFrame);
    // The negated test is deliberate: NaN fails every comparison, so it lands here together with
    // negative values.
    if (!(m_physicsAccumulator >= 0.f))
        m_physicsAccumulator = 0.f;
    else if (m_physicsAccumulator > cap)
        m_physicsAccumulator = cap;

    int64_t micros = 0;
    for (int steps = 0; m_physicsAccumulator >= kPhysicsStep && steps < kMaxPhysicsStepsPerFrame;
         ++steps) {
        // Called before every step and not once a frame, because the forces are cleared after each
        // step.
        call("applyForcesAtPhysicsStep");
        for (auto& [name, record] : m_renderObjects) {
            RenderObjectData& object = *record;
            if (object.body->IsAwake() && !isSpecialKind(object.objectType)) {
                // Walked from the back, so that erasing an entry does not shift those still to be
                // visited. Names of sensors that no longer exist are dropped here and not at the
                // moment the sensor goes.
                for (std::size_t i = object.gravityFields.size(); i-- > 0;) {
                    auto sensor = m_renderObjects.find(object.gravityFields[i]);
                    if (sensor == m_renderObjects.end())
                        object.gravityFields.erase(object.gravityFields.begin() +
                                                   static_cast<std::ptrdiff_t>(i));
                    else
                        applySensorForceToObject(sensor->second, &object);
                }
            }
            // A negative launch time means the clock is not running. It counts simulated time, one
            // step at a time, so it slows down with the time multiplier.
            if (object.isProjectile && object.launchTime >= 0.f)
                object.launchTime += kPhysicsStep;
        }

        // Emptied before each step, so nothing gathered in an earlier step is carried into this
        // one.
        m_stepWobbles.clear();
        const int64_t start = lang::System::currentTimeMicros();
        m_world->Step(kPhysicsStep, kVelocityIterations, kPositionIterations);
        micros += lang::System::currentTimeMicros() - start;
        // Taken off before raiseContactError, which may leave this function: the step has run, so
        // its time must be spent in either case.
        m_physicsAccumulator -= kPhysicsStep;
        m_world->ClearForces();
        // A script error in a contact handler ends the frame here, as if it had left the
        // step itself.
        raiseContactError();
        call("removeBlocks");

        // Velocities that were asked for are set once the step and removeBlocks are over, so they
        // count from the next step on. The flag makes each request apply once.
        for (auto& [name, record] : m_renderObjects) {
            if (record->velocityPending) {
                record->body->SetLinearVelocity(
                    b2Vec2(record->pendingVelocityX, record->pendingVelocityY));
                record->velocityPending = false;
            }
        }

        // Drawing needs the poses of the last two steps only. With 5.5 steps saved up, the time
        // left after each step is 4.5, 3.5, 2.5, 1.5 and 0.5 steps, so the fourth and fifth record
        // and the first three skip the work.
        if (m_physicsAccumulator <= kPoseThreshold) {
            // The two slots take turns; m_poseSlot names the newer pose and the other slot holds
            // the one before.
            m_poseSlot = m_poseSlot == 0 ? 1 : 0;
            for (auto& [name, record] : m_renderObjects) {
                b2Body& body = *record->body;
                // A sleeping body keeps its old slots. interpolatePoses passes over it too, so its
                // draw pose stays where it was.
                if (!body.IsAwake())
                    continue;
                record->poseHistory[m_poseSlot] = {body.GetPosition().x, body.GetPosition().y,
                                                   angleOf(body)};
                // Bullet bodies get continuous collision against other moving bodies in Box2D, so
                // a fast projectile does not pass through them between two steps.
                if (record->isProjectile && body.GetMass() != 0.f)
                    body.SetBullet(true);
            }
        }
    }
    // Reached even when no step ran. Forces put on bodies since the last step are dropped here and
    // do not pile up until the next one.
    m_world->ClearForces();
    call("clearLuaForceFunctions");
    return micros;
}

// Sets the draw poses by blending the last two recorded poses, so that motion looks even when
// frames and steps do not line up. With 0.01 s left over, alpha is 0.3 and the draw pose is 0.3 of
// the newer and 0.7 of the older. Drawing thus trails the simulation by up to one step.
void GameLua::interpolatePoses(float dt) {
    const float alpha = m_physicsAccumulator / kPhysicsStep;
    const float fullTurn = 2.f * lang::Math::PI;
    for (auto& [name, record] : m_renderObjects) {
        RenderObjectData& object = *record;
        if (object.body->IsAwake()) {
            const RenderObjectData::Pose& newer = object.poseHistory[m_poseSlot];
            const RenderObjectData::Pose& older = object.poseHistory[m_poseSlot == 0 ? 1 : 0];
            object.drawX = newer.x * alpha + older.x * (1.f - alpha);
            object.drawY = newer.y * alpha + older.y * (1.f - alpha);
            // Blend across the shorter way round.
            float olderAngle = older.angle;
            // With an older angle of 3.0 and a newer one of -3.0, the older becomes about -3.28,
            // and the blend covers 0.28 radians instead of 6.
            if (!(std::fabs(newer.angle - olderAngle) < lang::Math::PI))
                olderAngle += newer.angle <= olderAngle ? -fullTurn : fullTurn;
            object.drawAngle = newer.angle * alpha + olderAngle * (1.f - alpha);
        }
        // The timer runs in scaled time. When it ends, the object's strength is set to 0 and its
        // table goes into deadBlocks under its name; the record itself stays in m_renderObjects.
        if (object.removalPending) {
            object.removalTimer -= dt;
            if (object.removalTimer <= 0.f) {
                object.luaTable.setNumber("strength", 0.f);
                // Before any level is loaded there is no deadBlocks table to hand it to.
                if (m_deadBlocks.getLuaState())
                    m_deadBlocks.setTable(name, object.luaTable);
                object.removalPending = false;
            }
        }
    }
}

// Copies each object's state into its Lua table, advances wobbles, and works out the three motion
// flags and the rolling volumes. The volumes are only ever raised here, so the caller must pass
// zeros.
void GameLua::refreshObjects(float dt, float rollingVolumes[3]) {
    bool moving = false;
    bool awake = false;
    bool movingAtAll = false;
    if (!m_renderObjects.empty()) {
        const lua::LuaTable world = m_objectsTable.getTable("world");
        const LevelLimits limits = levelLimits();
        // At least 1, because the wobble phase below divides by it.
        const int projectiles = std::max(1, static_cast<int>(m_inactiveProjectiles.size()));
        int position = 0;
        // The script's selectObjectAnimation may remove or create objects, so after it
        // the walk goes on by name from the object, never by the iterator held before.
        for (auto it = m_renderObjects.begin(); it != m_renderObjects.end();) {
            RenderObjectData* record = it->second;
            ++position;
            RenderObjectData& object = *record;
            b2Body& body = *object.body;
            // Only checked: the writes go through the record's own handle. Reading the
            // entry again gives the error of an entry that is no table.
            if (!world.isTable(it->first))
                world.getTable(it->first);
            lua::LuaTable& table = object.luaTable;

            float speed = 0.f;
            float direction = 0.f;
            // wasAwake gives a body that has just fallen asleep one more pass, so its table ends
            // with the resting position. Bodies without mass, such as static ones, are left out.
            if ((object.wasAwake || body.IsAwake()) && body.GetMass() > 0.f) {
                table.setNumber("x", object.drawX);
                table.setNumber("y", object.drawY);
                // Set but not cleared here: an object that comes back inside keeps the flag.
                if (outside(limits, 1.f, object.drawX, object.drawY))
                    table.setBoolean("frozen", true);
                // interpolatePoses has already run in this frame, so the removal timer starts to
                // count in the next one.
                if (isSpecialKind(object.objectType) &&
                    outside(limits, kRemovalMargin, object.drawX, object.drawY))
                    object.removalPending = true;

                const b2Vec2 velocity = body.GetLinearVelocity();
                const float speedSquared = velocity.x * velocity.x + velocity.y * velocity.y;
                direction = std::atan2(velocity.y, velocity.x) * kDegreesPerRadian;
                // This flag reacts to any speed at all, but leaves out projectiles. The one below
                // needs a speed above 3 or a spin above 0.1, and counts projectiles too.
                if (speedSquared > 0.f && !object.isProjectile && !object.ignoreForMotion)
                    movingAtAll = true;
                if (speedSquared > kMovingSpeedSquared ||
                    std::fabs(body.GetAngularVelocity()) > kMovingAngularSpeed) {
                    if (!object.ignoreForMotion)
                        moving = true;
                    if (object.flipByVelocity && std::fabs(velocity.x) > kFlipSpeed)
                        object.flipped = velocity.x >= 0.f;
                }
                speed = std::sqrt(speedSquared);
                table.setNumber("velocity", speed);
                if (object.isProjectile || object.material == 4 || object.recordVelocity) {
                    table.setNumber("xVel", velocity.x);
                    table.setNumber("yVel", velocity.y);
                    table.setNumber("angle", object.drawAngle);
                }
                if (!object.isProjectile && object.isCircle && object.material >= 1 &&
                    object.material <= 3) {
                    // Volume grows with spin, size and mass: a spin of 10, a radius of 20 and a
                    // mass of 1 give 0.5. For each of the materials 1 to 3 the loudest object
                    // decides; volumes are not added up.
                    const float volume = std::min(1.f, std::fabs(body.GetAngularVelocity()) *
                                                           object.radius / 400.f * body.GetMass());
                    float& loudest = rollingVolumes[object.material - 1];
                    loudest = std::max(loudest, volume);
                }
                // Also set for a body in its last pass after falling asleep, so hasAwakeObjects
                // turns false one frame after the last body rests.
                awake = true;
            }

            if (object.animated) {
                // A copy, because the script may remove the entry that holds the name.
                const std::string name = it->first;
                call("selectObjectAnimation", name, speed, direction, dt);
                const auto still = m_renderObjects.find(name);
                // The object is gone, or another now has its name. The old record must not be
                // touched any more, so the walk goes on with the next name in order.
                if (still == m_renderObjects.end() || still->second != record) {
                    it = m_renderObjects.upper_bound(name);
                    continue;
                }
                it = still;
            }
            object.wasAwake = body.IsAwake();
            // The body's own angle, written for sleeping and massless bodies too. It replaces any
            // blended angle written above.
            table.setNumber("angle", angleOf(body));
            table.setBoolean("sleeping", !body.IsAwake());

            if (object.wobbling) {
                // The amplitude falls in a straight line and reaches zero after one second at the
                // latest. A start of 2 with damping 0.5 gives 0.75 after 0.25 s.
                object.wobbleTime += dt;
                object.wobbleAmplitude = std::min(
                    kWobbleAmplitudeCap, (object.wobbleStartAmplitude -
                                          object.wobbleStartAmplitude * object.wobbleTime) *
                                             object.wobbleDamping);
                if (object.wobbleAmplitude > kWobbleStop) {
                    // Shifts the phase by a quarter turn for each group of objects, so they do not
                    // all pulse together. With 3 inactive projectiles, positions 1 and 2 get no
                    // shift and positions 3 to 5 get one quarter.
                    const int quarter = position / projectiles;
                    const float phase = (object.wobbleFrequency * kWobbleFrequencyFactor +
                                         object.wobbleAmplitude * kWobbleAmplitudeFactor) *
                                            object.wobbleTime +
                                        static_cast<float>(quarter) * lang::Math::PI * 0.5f;
                    object.scaleX = object.baseScaleX + std::sin(phase) * object.wobbleAmplitude;
                    // Half a turn behind the x scale, so the object gets narrower as it gets
                    // taller.
                    object.scaleY = object.baseScaleY +
                                    std::sin(phase + lang::Math::PI) * object.wobbleAmplitude;
                } else {
                    object.wobbling = false;
                    object.wobbleTime = 0.f;
                    object.wobbleAmplitude = 0.f;
                    object.wobbleStartAmplitude = 0.f;
                }
            }
            ++it;
        }
    }
    // Published even when there are no objects; all three are false then.
    setBoolean("hasMovingObjects", moving);
    setBoolean("hasAwakeObjects", awake);
    setBoolean("hasMovingObjectsZeroTolerance", movingAtAll);
}

void GameLua::refreshJointTables() {
    if (m_joints.empty())
        return;
    const lua::LuaTable joints = m_objectsTable.getTable("joints");
    for (const jointData& entry : m_joints) {
        lua::LuaTable table = joints.getTable(entry.name);
        if (entry.coordType == 2)
            continue;
        // Box2D gives the anchors in world coordinates, so the script can use them without knowing
        // the bodies.
        const b2Vec2 anchorA = entry.joint->GetAnchorA();
        const b2Vec2 anchorB = entry.joint->GetAnchorB();
        table.setNumber("x1", anchorA.x);
        table.setNumber("y1", anchorA.y);
        table.setNumber("x2", anchorB.x);
        table.setNumber("y2", anchorB.y);
    }
}

// The registry finds a sound by name, but the output sets volume by clip id. The id that playAudio
// returns is therefore kept in a member, so later frames can adjust the running clip instead of
// starting it again.
void GameLua::driveRollingSounds(const float rollingVolumes[3]) {
    const struct {
        const char* name;
        float volume;
        int* id;
    } sounds[] = {
        {"wood_rolling", rollingVolumes[0], &m_woodRollingClip},
        {"rock_rolling", rollingVolumes[1], &m_rockRollingClip},
        {"light_rolling", rollingVolumes[2], &m_lightRollingClip},
    };
    // Without an output nothing plays, and the registry would refuse to stop a sound.
    audio::AudioOutput* output = m_resources->getAudioOutput();
    if (!output)
        return;
    for (const auto& sound : sounds) {
        if (sound.volume > 0.f) {
            if (!m_resources->isAudioPlaying(sound.name))
                *sound.id = m_resources->playAudio(sound.name, sound.volume, true, 2);
            else
                output->setClipVolume(*sound.id, sound.volume);
        } else {
            m_resources->stopAudio(sound.name);
        }
    }
}

void GameLua::handOverWorkerResults() {
    if (m_latestVersionReady) {
        call("latestVersionNumberReceived", m_latestVersion, m_latestVersionUrl);
        m_latestVersionReady = false;
    }
    // Tested without the mutex, so a frame with nothing to deliver takes no lock.
    if (m_installedAppsReady.load(std::memory_order_acquire)) {
        // The text is taken and the flag cleared together, so a download that arrives
        // meanwhile is kept for the next frame and each one is delivered once.
        std::string json;
        {
            std::lock_guard<lang::Mutex> hold(m_urlMutex);
            json = m_installedAppsJson;
            m_installedAppsReady.store(false, std::memory_order_relaxed);
        }
        // Whatever is thrown here, by the parsing or by the script's setInstalledApps, ends in the
        // log line, and the frame goes on.
        try {
            const util::JSONObject parsed(json.c_str());
            if (parsed.isNull())
                lang::throwError(lang::Exception(lang::Format("Malformed response")));
            // Must run before the call below: it also sets m_installedAppsTtl, which is passed on
            // there.
            const std::string names = determineInstalledApps(json);
            call("setInstalledApps", names, m_installedAppsTtl, json);
        } catch (...) {
            lang::Debug::printf("Received an invalid game list JSON from the server\n");
        }
    }
    if (m_pcUpdateCheckDone) {
        m_pcUpdateCheckDone = false;
        if (m_pcUpdateAvailable)
            call("PCupdateAvailableCallback");
    }
}

void GameLua::destroyQueuedJoints() {
    while (!m_jointsToDestroy.empty()) {
        // Taken off the queue before it is destroyed, so no entry is left that points to a freed
        // joint.
        b2Joint* joint = m_jointsToDestroy.back().joint;
        m_jointsToDestroy.pop_back();
        m_world->DestroyJoint(joint);
    }
}
