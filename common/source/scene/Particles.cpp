/*
 * Runs the particle effects that scripts start by name. An add call finds or builds the system for
 * its key, cuts the request to the budget and lets emit roll the random start values; update then
 * ages, pulls and moves the particles, and draw shows one layer at a time. Each particle points to
 * its system, so the cached systems must outlive the particles. Gravity sensors act on the
 * particles of every system and stay until clearAll.
 */
#include "scene/Particles.h"

#include "game/Anchor.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "gr/Context.h"
#include "gr/RenderState2D.h"
#include "host/GameLua.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "math/RandomUtil.h"
#include "scene/SpriteState.h"

#include <cmath>
#include <cstddef>

namespace {

/// Degrees of the script's tables to radians.
constexpr float kRadiansPerDegree = 0.017453292f;
/// The budget: above the first mark a request is halved, the second is the most
/// particles that systems respecting it may have alive.
constexpr float kHalvingMark = 60.f;
constexpr float kMostLive = 225.f;

bool flag(const lua::LuaTable& table, const char* key) {
    // A missing key or a value of another type counts as false.
    return table.isBoolean(key) && table.getBoolean(key);
}

float numberOr(const lua::LuaTable& table, const char* key, float fallback) {
    return table.isNumber(key) ? table.getNumber(key) : fallback;
}

/// from + (to - from) x r, summed in double precision.
float between(float from, float to, double r) {
    return static_cast<float>(static_cast<double>(from) + static_cast<double>(to - from) * r);
}

} // namespace

Particles::Particles(lua::LuaState* lua, GameLua* game, game::Resources* resources,
                     const std::string& name)
    : lua::LuaObject(lua), m_game(game), m_resources(resources) {
    registerMethod("addParticles", &Particles::addParticles);
    registerMethod("addParticlesWithScale", &Particles::addParticlesWithScale);
    registerMethod("addParticlesWithProperties", &Particles::addParticlesWithProperties);
    registerMethod("addGravitySensor", &Particles::addGravitySensor);
    // The script reaches the object through this global, and the four methods registered above are
    // the ones offered to it here.
    lua->globals().setTable(name, *this);
}

Particles::~Particles() = default;

const Particles::ParticleSystemData* Particles::system(const std::string& key) const {
    auto it = m_systems.find(key);
    return it == m_systems.end() ? nullptr : it->second.get();
}

// Reads the script table only when the key is new; later calls return the cached system, so
// changes to the table have no effect until clearParticleCache. The key may differ from the name,
// which lets several variants be built from one table.
Particles::ParticleSystemData& Particles::systemFor(const std::string& key, const std::string& name,
                                                    bool logEveryLimit) {
    auto it = m_systems.find(key);
    if (it != m_systems.end())
        return *it->second;

    const lua::LuaTable table =
        m_game->getTable("particleTable").getTable("particles").getTable(name);
    auto system = std::make_unique<ParticleSystemData>();
    system->ignoreLimits = flag(table, "ignoreLimits");
    if (system->ignoreLimits)
        lang::Debug::printf("**** particles: ignoreLimits = true\n");
    else if (logEveryLimit)
        lang::Debug::printf("**** particles: ignoreLimits = false\n");

    system->name = key;
    const lua::LuaTable sprites = table.getTable("sprites");
    // Script arrays count from 1, so the first sprite of the table lands at index 0 of the vector.
    for (int i = 1, n = sprites.size(); i <= n; ++i)
        system->sprites.push_back(sprites.getString(i));
    system->animateByLifeTime =
        table.isString("animation") && table.getString("animation") == "lifeTime";
    system->background = flag(table, "background");
    system->minVel = table.getNumber("minVel");
    system->maxVel = table.getNumber("maxVel");
    system->useAngleFromSpawner = flag(table, "useAngleFromSpawner");
    system->minAngleVel = table.getNumber("minAngleVel");
    system->maxAngleVel = table.getNumber("maxAngleVel");
    system->minScaleBegin = table.getNumber("minScaleBegin");
    system->maxScaleBegin = table.getNumber("maxScaleBegin");
    system->minScaleEnd = table.getNumber("minScaleEnd");
    system->maxScaleEnd = table.getNumber("maxScaleEnd");
    system->lifeTime = table.getNumber("lifeTime");
    system->gravityX = table.getNumber("gravityX");
    system->gravityY = table.getNumber("gravityY");
    // These four angles are in degrees in the table and in radians from here on, as emit passes
    // them to cos and sin or adds them to an angle in radians.
    system->minAngleEmitter = table.getNumber("minAngleEmitter") * kRadiansPerDegree;
    system->maxAngleEmitter = table.getNumber("maxAngleEmitter") * kRadiansPerDegree;
    system->minAngle = table.getNumber("minAngle") * kRadiansPerDegree;
    system->maxAngle = table.getNumber("maxAngle") * kRadiansPerDegree;
    system->emitAreaScaleX = numberOr(table, "emitAreaScaleX", 1.f);
    system->emitAreaScaleY = numberOr(table, "emitAreaScaleY", 1.f);
    // The map holds pointers to the systems, so the returned reference and the pointers inside
    // particles stay valid when more systems are added.
    return *m_systems.emplace(key, std::move(system)).first->second;
}

// With 50 alive, a request for 20 would make 70, so it is halved to 10. With 220 alive, 40 becomes
// 20 and is then cut to the 5 that still fit. Systems that ignore the limits can push the live
// count past 225, and the result is then negative, which is why the callers test for n > 0.
float Particles::budget(float count, bool ignoreLimits) const {
    if (ignoreLimits)
        return count;
    const float live = static_cast<float>(m_particles.size());
    if (live + count > kHalvingMark)
        count *= 0.5f;
    if (live + count > kMostLive)
        count = kMostLive - live;
    return count;
}

game::Sprite* Particles::sprite(const std::string& name) const {
    return m_resources->getSprite(name);
}

void Particles::emit(const ParticleSystemData& system, const std::string& systemName, float count,
                     float x, float y, float width, float height, float angle) {
    const double a = static_cast<double>(angle);
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    // A fractional count rounds up: 2.5 emits three particles. This cannot break the upper limit,
    // since the live count and the limit are both whole numbers.
    for (int i = 0; static_cast<float>(i) < count; ++i) {
        // All nine values are drawn for every particle, even when the last one goes unused, so
        // each particle takes the same number from the generator.
        double r[9];
        for (double& value : r)
            value = math::RandomUtil::random();
        // The start point lies in a box centred on (x, y) and turned by angle. For a width of 100
        // and an area scale of 1, r[0] = 0.75 gives dx = 25, which at angle 0 is 25 to the right
        // of x.
        const double dx = (r[0] - 0.5) * static_cast<double>(width * system.emitAreaScaleX);
        const double dy = (r[1] - 0.5) * static_cast<double>(height * system.emitAreaScaleY);

        ParticleData p{};
        p.systemName = systemName;
        p.x = static_cast<float>(static_cast<double>(x) + dx * cosA - dy * sinA);
        p.y = static_cast<float>(static_cast<double>(y) + dx * sinA + dy * cosA);
        float direction = between(system.minAngleEmitter, system.maxAngleEmitter, r[2]);
        float rotationBase = system.minAngle;
        // Without this flag the spawner's angle turns only the emission box, not the flight
        // direction or the sprite.
        if (system.useAngleFromSpawner) {
            direction = static_cast<float>(static_cast<double>(direction) + a);
            rotationBase = static_cast<float>(static_cast<double>(rotationBase) + a);
        }
        const double speed = static_cast<double>(between(system.minVel, system.maxVel, r[3]));
        p.vx = static_cast<float>(speed * std::cos(static_cast<double>(direction)));
        p.vy = static_cast<float>(speed * std::sin(static_cast<double>(direction)));
        p.angle = static_cast<float>(static_cast<double>(rotationBase) +
                                     static_cast<double>(system.maxAngle - system.minAngle) * r[4]);
        p.angularVelocity = between(system.minAngleVel, system.maxAngleVel, r[5]);
        p.scaleBegin = between(system.minScaleBegin, system.maxScaleBegin, r[6]);
        p.scaleEnd = between(system.minScaleEnd, system.maxScaleEnd, r[7]);
        p.scale = p.scaleBegin;
        p.age = 0.f;
        p.lifeTime = system.lifeTime;
        // Matches sprite index 0, which a lifetime animation starts with, so update changes the
        // sprite only when a later frame is due.
        p.frame = 1;
        p.system = &system;
        p.animateByLifeTime = system.animateByLifeTime;
        p.background = system.background;

        // A system without sprites leaves its particles without one, which drawing
        // reports.
        const std::size_t sprites = system.sprites.size();
        if (sprites > 0) {
            std::size_t index = 0;
            if (!system.animateByLifeTime) {
                index = static_cast<std::size_t>(r[8] * static_cast<double>(sprites));
                // Guards the index in case the random value is exactly 1, which would point one
                // past the last sprite.
                if (index >= sprites)
                    index = 0;
            }
            p.spriteName = system.sprites[index];
            p.sprite = sprite(p.spriteName);
        }
        m_particles.push_back(std::move(p));
    }
}

void Particles::addParticles(const std::string& name, float count, float x, float y, float width,
                             float height, float angle) {
    const ParticleSystemData& system = systemFor(name, name, false);
    const float n = budget(count, system.ignoreLimits);
    if (n > 0.f)
        emit(system, name, n, x, y, width, height, angle);
}

void Particles::addParticlesWithScale(const std::string& name, float count, float x, float y,
                                      float width, float height, float angle, float scaleBegin,
                                      float scaleEnd) {
    ParticleSystemData& system = systemFor(name, name, false);
    const float n = budget(count, system.ignoreLimits);
    // Returning here leaves the system's scales as they were when the budget allows no particle.
    if (!(n > 0.f))
        return;
    // The scales are written into the cached system, so later addParticles calls with the same
    // name use them too. Particles already alive keep their own copies.
    system.minScaleBegin = system.maxScaleBegin = scaleBegin;
    system.minScaleEnd = system.maxScaleEnd = scaleEnd;
    emit(system, name, n, x, y, width, height, angle);
}

void Particles::addParticlesWithProperties(const std::string& name, float count, float x, float y,
                                           float width, float height, float minVel, float maxVel,
                                           float minAngleEmitter, float maxAngleEmitter,
                                           float angle, const std::string& suffix) {
    // This first pass applies to every system, even one that ignores the limits; the second pass
    // below spares those. With 50 alive, a request for 40 becomes 20 here and 10 after the second
    // pass.
    count = budget(count, false);
    const std::string key = name + suffix;
    // Must be tested before systemFor, which adds the key.
    const bool firstUse = m_systems.find(key) == m_systems.end();
    ParticleSystemData& system = systemFor(key, name, true);
    if (firstUse) {
        // The given values take hold only when the key is first used; later calls with the same
        // name and suffix keep the first ones. The emitter angles are stored unconverted, so they
        // are expected in radians.
        system.minVel = minVel;
        system.maxVel = maxVel;
        system.minAngleEmitter = minAngleEmitter;
        system.maxAngleEmitter = maxAngleEmitter;
    }
    const float n = budget(count, system.ignoreLimits);
    if (n > 0.f)
        emit(system, name, n, x, y, width, height, angle);
}

void Particles::addGravitySensor(float x, float y, float force, bool radial, float radius,
                                 float unused, float dirX, float dirY) {
    m_sensors.push_back({x, y, force, radial, radius, unused, dirX, dirY});
}

void Particles::update(float dt, bool unscaled, gr::Context* context) {
    // Scales the distance moved to the screen height: a height of 1536 doubles each step.
    // Velocities, gravity and sensor radii are not scaled.
    const float k = unscaled ? 1.f : static_cast<float>(context->height()) / 768.f;
    // Survivors are moved down over the dropped particles in the same pass, which keeps their
    // order without an erase for each one.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        ParticleData& p = m_particles[i];
        p.age += dt;
        if (p.age > p.lifeTime)
            continue;
        const ParticleSystemData& system = *p.system;
        p.vx += dt * system.gravityX;
        p.vy += dt * system.gravityY;
        bool absorbed = false;
        for (const GravitySensorData& sensor : m_sensors) {
            // A sensor that is not radial pulls along its direction wherever the particle is; its
            // position and radius play no part.
            if (!sensor.radial) {
                p.vx += dt * sensor.force * sensor.dirX;
                p.vy += dt * sensor.force * sensor.dirY;
                continue;
            }
            float dx = sensor.x - p.x;
            float dy = sensor.y - p.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (distance >= sensor.radius)
                continue;
            // A particle nearer than half its current speed is swallowed: at speed 100 that means
            // within 50 units. The speed already includes this step's gravity and the pull of
            // earlier sensors, so the order of the sensors can matter.
            if (distance < 0.5f * std::sqrt(p.vx * p.vx + p.vy * p.vy)) {
                absorbed = true;
                break;
            }
            // Almost on the sensor there is no usable direction, and dividing by a distance of
            // zero would spoil the velocity.
            if (distance >= 1.1920929e-7f) {
                dx /= distance;
                dy /= distance;
            }
            p.vx += dt * sensor.force * dx;
            p.vy += dt * sensor.force * dy;
        }
        if (absorbed)
            continue;
        // The position uses the velocity just changed above, so gravity and sensors act within the
        // same step.
        p.x += k * dt * p.vx;
        p.y += k * dt * p.vy;
        p.angle += dt * p.angularVelocity;
        // Moves evenly from the first scale to the last: from 1 to 0 with a lifetime of 2, age 0.5
        // gives 0.75.
        p.scale = p.scaleBegin + (p.age / p.lifeTime) * (p.scaleEnd - p.scaleBegin);
        if (p.animateByLifeTime && !system.sprites.empty()) {
            const int count = static_cast<int>(system.sprites.size());
            // Splits the lifetime evenly among the sprites. With 4 sprites and a lifetime of 2,
            // age 0.6 gives ceil(1.2) = frame 2. Age 0 gives 0, which the next line lifts to 1.
            int frame = static_cast<int>(std::ceil(p.age / p.lifeTime * static_cast<float>(count)));
            frame = frame < 1 ? 1 : frame > count ? count : frame;
            if (frame != p.frame) {
                p.spriteName = system.sprites[static_cast<std::size_t>(frame - 1)];
                p.sprite = sprite(p.spriteName);
                p.frame = frame;
            }
        }
        if (kept != i)
            m_particles[kept] = std::move(p);
        ++kept;
    }
    m_particles.resize(kept);
}

void Particles::draw(gr::Context* context, bool inWorld, bool background) {
    gr::RenderState2D& state = context->getRenderState2D();
    for (const ParticleData& p : m_particles) {
        if (p.background != background)
            continue;
        float divisor;
        if (inWorld) {
            placeUnderCamera(state, *m_game, p.scale);
            divisor = p.scale;
        } else {
            // Dividing the position by this same value below cancels the state's scale, so the
            // scale changes the sprite's size but not where it stands.
            divisor = m_menuScale * p.scale;
            state.scale = math::float2(divisor, divisor);
        }
        rotateSprite(state, p.angle);
        if (!p.sprite) {
            lang::Debug::printf("Particle sprite is missing for %s", p.system->name.c_str());
            lang::throwError(lua::LuaException(lang::Format("Particle sprite is missing")));
        }
        state.pivot = math::float2(static_cast<float>(p.sprite->getPivotX()),
                                   static_cast<float>(p.sprite->getPivotY()));
        p.sprite->draw(context, p.x / divisor, p.y / divisor,
                       game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT));
    }
    // Puts the whole state back to its defaults, not to what the caller had set, so the last
    // particle's scale, rotation and pivot do not reach later drawing.
    state = gr::RenderState2D();
}

void Particles::clearAll() {
    // The cached systems stay, so the next request for a known name needs no table read.
    m_particles.clear();
    m_sensors.clear();
}

void Particles::clearParticleCache() {
    // The particles must go together with the systems they point to. Sensors stay.
    m_particles.clear();
    m_systems.clear();
}

void Particles::setMenuScale(float scale) {
    // Written as a negated range so that NaN is refused as well. Zero must stay out because draw
    // divides by the menu scale.
    if (!(scale > 0.f && scale < 100.f))
        lang::throwError(lua::LuaException(lang::Format("scale > 0 && scale < 100.f")));
    m_menuScale = scale;
}
