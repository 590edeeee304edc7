#pragma once

#include "lang/Object.h"
#include "math/float2.h"

#include <string>
#include <vector>

class GameLua;

/// The aiming aid: sprites that flow along the predicted flight path of the next shot,
/// over a uniform Catmull-Rom curve through the path's points. The script host owns one.
class AimStream : public lang::Object {
public:
    enum STREAMTYPE {
        /// Sprites flowing along the path.
        STREAMTYPE_SPRITES = 0,
        /// Two curves either side of the path, kept as the points of a triangle strip.
        STREAMTYPE_RIBBON = 1,
    };

    /// One sprite of the stream: t counts curve segments from the start.
    struct StreamParticle {
        float t;
        float angle;
        float scale;
    };

    explicit AimStream(GameLua* game);
    ~AimStream() override;

    /// Takes a new path of at least four points; a shorter one is logged and ignored.
    void setStream(const std::vector<math::float2>& points, STREAMTYPE type);
    void setStreamSprite(const std::string& name);
    /// Moves, spawns and drops the sprites of a sprite stream by dt seconds.
    void update(float dt);
    /// Draws the sprites of a sprite stream one by one under the host's camera.
    void draw();
    /// Fills the whole path with evenly spaced sprites.
    void populateStream();
    /// Drops the sprites from the start up to the fraction of the path.
    void clearParticlesFromStream(float fraction);
    /// Drops every sprite and the path, and stops spawning.
    void disableStream();
    /// Turning spawning on fills the path first.
    void setSpawningEnabled(bool enabled);
    bool isStreamReady() const { return m_controlPoints.size() >= 4; }

    void setSpawnInterval(float seconds) { m_spawnInterval = seconds; }
    void setSpeed(float pointsPerSecond) { m_speed = pointsPerSecond; }
    STREAMTYPE streamType() const { return m_streamType; }
    const std::vector<math::float2>& controlPoints() const { return m_controlPoints; }
    /// Youngest first.
    const std::vector<StreamParticle>& particles() const { return m_particles; }
    bool isSpawning() const { return m_spawning; }

    /// The curve through p1 and p2 at u in [0, 1], shaped by p0 and p3.
    static math::float2 catmullRom(const math::float2& p0, const math::float2& p1,
                                   const math::float2& p2, const math::float2& p3, float u);

private:
    GameLua* m_game;
    float m_spriteSize = 20.f;
    STREAMTYPE m_streamType = STREAMTYPE_SPRITES;
    std::vector<math::float2> m_controlPoints;
    float m_ribbonStep = 0.08f;
    float m_spawnInterval = 0.6f;
    float m_spawnTimer = 0.f;
    float m_speed = 4.f;
    float m_spin = 0.f;
    bool m_spawning = false;
    std::string m_spriteName;
    std::vector<StreamParticle> m_particles;

    /// The number of curve segments.
    float segmentCount() const;
    /// The shrinking of a sprite at t on a curve of n segments.
    static float scaleAt(float t, float n);
    void setRibbon(const std::vector<math::float2>& points);
};
