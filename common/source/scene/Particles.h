#pragma once

#include "lua/LuaObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class GameLua;

namespace game {
class Resources;
class Sprite;
} // namespace game
namespace gr {
class Context;
} // namespace gr

/// The particle library of the game logic. It is itself the Lua table of its natives,
/// reads each system from the script's particleTable.particles once, keeps the live
/// particles in one list under a budget and moves them under the systems' gravity and
/// its own gravity sensors. The host owns one, advances it every frame while physics
/// runs and draws it in the world or on the menu.
class Particles : public lua::LuaObject {
public:
    /// One system as the script's table describes it; angles in radians.
    struct ParticleSystemData {
        std::string name;
        std::vector<std::string> sprites;
        bool animateByLifeTime = false;
        bool background = false;
        float minVel = 0.f, maxVel = 0.f;
        bool useAngleFromSpawner = false;
        float minAngleVel = 0.f, maxAngleVel = 0.f;
        float minScaleBegin = 0.f, maxScaleBegin = 0.f;
        float minScaleEnd = 0.f, maxScaleEnd = 0.f;
        float lifeTime = 0.f;
        float gravityX = 0.f, gravityY = 0.f;
        float minAngleEmitter = 0.f, maxAngleEmitter = 0.f;
        float minAngle = 0.f, maxAngle = 0.f;
        bool ignoreLimits = false;
        float emitAreaScaleX = 1.f, emitAreaScaleY = 1.f;
    };

    /// One live particle.
    struct ParticleData {
        std::string systemName;
        std::string spriteName;
        float x, y;
        float vx, vy;
        float angle;
        float angularVelocity;
        float scaleBegin, scaleEnd;
        float scale;
        /// Null when the registry does not know the sprite name.
        game::Sprite* sprite;
        float age;
        float lifeTime;
        /// The animation frame, from 1.
        int frame;
        const ParticleSystemData* system;
        bool animateByLifeTime;
        bool background;
    };

    /// A point that pulls (radial) or a direction that pushes.
    struct GravitySensorData {
        float x, y;
        float force;
        bool radial;
        float radius;
        float unused;
        float dirX, dirY;
    };

    /// Registers the natives on its own table and publishes it as the global name.
    Particles(lua::LuaState* lua, GameLua* game, game::Resources* resources,
              const std::string& name);
    ~Particles() override;

    // Natives, called with a dot.
    void addParticles(const std::string& name, float count, float x, float y, float width,
                      float height, float angle);
    void addParticlesWithScale(const std::string& name, float count, float x, float y, float width,
                               float height, float angle, float scaleBegin, float scaleEnd);
    void addParticlesWithProperties(const std::string& name, float count, float x, float y,
                                    float width, float height, float minVel, float maxVel,
                                    float minAngleEmitter, float maxAngleEmitter, float angle,
                                    const std::string& suffix);
    void addGravitySensor(float x, float y, float force, bool radial, float radius, float unused,
                          float dirX, float dirY);

    /// Ages, moves and animates the particles by dt seconds; those that die or fall into
    /// a sensor go. Unless unscaled, motion grows with the context's height over 768.
    void update(float dt, bool unscaled, gr::Context* context);
    /// Draws the particles whose background flag is background, under the camera in the
    /// world or at the menu scale, then resets the context's 2D render state.
    void draw(gr::Context* context, bool inWorld, bool background);
    /// Drops every live particle and gravity sensor; the systems stay.
    void clearAll();
    /// Forgets every system, and the live particles, which refer to them.
    void clearParticleCache();
    /// 0 < scale < 100, else a script error.
    void setMenuScale(float scale);

    const std::vector<ParticleData>& particles() const { return m_particles; }
    const std::vector<GravitySensorData>& sensors() const { return m_sensors; }
    /// The system stored under the key, or null.
    const ParticleSystemData* system(const std::string& key) const;
    float menuScale() const { return m_menuScale; }

private:
    GameLua* m_game;
    game::Resources* m_resources;
    float m_menuScale = 1.f;
    std::vector<ParticleData> m_particles;
    std::map<std::string, std::unique_ptr<ParticleSystemData>> m_systems;
    std::vector<GravitySensorData> m_sensors;

    /// The system under the key, read from the script's entry of the name on first use.
    ParticleSystemData& systemFor(const std::string& key, const std::string& name,
                                  bool logEveryLimit);
    /// The count that the budget leaves of the request.
    float budget(float count, bool ignoreLimits) const;
    void emit(const ParticleSystemData& system, const std::string& systemName, float count, float x,
              float y, float width, float height, float angle);
    game::Sprite* sprite(const std::string& name) const;
};
