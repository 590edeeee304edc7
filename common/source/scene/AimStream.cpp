/*
 * Turns a path into a smooth curve and keeps a queue of sprites moving along it. setStream stores
 * the control points; update then advances each sprite's t, drops those past the end and puts new
 * ones at the front, and draw turns t back into a position on the curve. A ribbon takes another
 * way: setStream stores finished strip points for controlPoints() to hand out, and update and draw
 * return early for it. With a positive speed the sprite list runs from the start of the path
 * towards its end, and clearParticlesFromStream relies on that order.
 */
#include "scene/AimStream.h"

#include "game/Anchor.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "gr/Context.h"
#include "gr/RenderState2D.h"
#include "host/GameLua.h"
#include "lang/Debug.h"
#include "lang/Numeric.h"
#include "scene/SpriteState.h"

#include <cmath>
#include <cstddef>

namespace {

math::float2 difference(const math::float2& a, const math::float2& b) {
    return {a.x - b.x, a.y - b.y};
}

} // namespace

AimStream::AimStream(GameLua* game) : m_game(game) {}

AimStream::~AimStream() = default;

math::float2 AimStream::catmullRom(const math::float2& p0, const math::float2& p1,
                                   const math::float2& p2, const math::float2& p3, float u) {
    const float u2 = u * u;
    const float u3 = std::pow(u, 3.f);
    auto axis = [&](float a0, float a1, float a2, float a3) {
        // The weights give exactly a1 at u = 0 and a2 at u = 1, so neighbouring segments meet
        // without a gap. For the values 0, 0, 10, 20 at u = 0.5 the result is 0.5 * (5 + 5 - 1.25)
        // = 4.375.
        return 0.5f * (2.f * a1 + (a2 - a0) * u + (2.f * a0 - 5.f * a1 + 4.f * a2 - a3) * u2 +
                       (-a0 + 3.f * a1 - 3.f * a2 + a3) * u3);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

float AimStream::segmentCount() const {
    // The size becomes an int before the subtraction, so an empty path gives -3 rather than a huge
    // unsigned value. Every t from 0 up then counts as past the end.
    return static_cast<float>(static_cast<int>(m_controlPoints.size()) - 3);
}

float AimStream::scaleAt(float t, float n) {
    // Runs from 1.2 at the start to 0.2 at the end. The added 0.2 keeps the scale above zero on
    // the whole curve, which draw needs because it divides by it.
    return static_cast<float>((1.0 - static_cast<double>(t) / static_cast<double>(n)) + 0.2);
}

void AimStream::setStream(const std::vector<math::float2>& points, STREAMTYPE type) {
    if (points.size() < 4) {
        lang::Debug::printf("Aiming stream requires at least 4 points on the trajectory. \n");
        return;
    }
    m_controlPoints.clear();
    m_streamType = type;
    if (type == STREAMTYPE_SPRITES) {
        m_controlPoints.reserve(points.size() + 2);
        // Doubling both end points makes the curve reach them: four path points become six control
        // points and three segments.
        m_controlPoints.push_back(points.front());
        m_controlPoints.insert(m_controlPoints.end(), points.begin(), points.end());
        m_controlPoints.push_back(points.back());
        // A step of zero time moves nothing, but it drops sprites that lie past the end of a
        // shorter new path and rescales the rest to the new length.
        update(0.f);
    } else if (type == STREAMTYPE_RIBBON) {
        setRibbon(points);
    }
}

void AimStream::setRibbon(const std::vector<math::float2>& points) {
    const std::size_t m = points.size();
    // Each side keeps its first and last point twice, as the curve needs.
    std::vector<math::float2> left, right;
    left.reserve(m + 2);
    right.reserve(m + 2);
    for (std::size_t i = 0; i < m; ++i) {
        // Inner points take their direction from both neighbours, the two ends from the one
        // neighbour they have.
        const math::float2 d = i == 0       ? difference(points[1], points[0])
                               : i == m - 1 ? difference(points[m - 1], points[m - 2])
                                            : difference(points[i + 1], points[i - 1]);
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // Two equal neighbours give no direction; the ribbon then narrows to the path.
        const math::float2 normal =
            length > 0.f ? math::float2(-d.y / length, d.x / length) : math::float2(0.f, 0.f);
        // Half the sprite size goes to each side. On a path running along +x the normal is (0, 1),
        // so with a size of 20 the left side lies at y + 10 and the right side at y - 10.
        const float ox = normal.x * m_spriteSize * 0.5f;
        const float oy = normal.y * m_spriteSize * 0.5f;
        const int copies = (i == 0 || i == m - 1) ? 2 : 1;
        for (int k = 0; k < copies; ++k) {
            left.push_back(math::float2(points[i].x + ox, points[i].y + oy));
            right.push_back(math::float2(points[i].x - ox, points[i].y - oy));
        }
    }
    // Side entry k + 1 is the side point of path point k.
    for (std::size_t i = 1; i < m; ++i) {
        // With a step of 0.08, u takes 13 values from 0 to 0.96, so each segment adds 26 points.
        // Left and right must alternate for the points to form a strip.
        for (float u = 0.f; u <= 1.f; u += m_ribbonStep) {
            m_controlPoints.push_back(
                catmullRom(left[i - 1], left[i], left[i + 1], left[i + 2], u));
            m_controlPoints.push_back(
                catmullRom(right[i - 1], right[i], right[i + 1], right[i + 2], u));
        }
    }
}

void AimStream::setStreamSprite(const std::string& name) {
    m_spriteName = name;
}

void AimStream::update(float dt) {
    if (m_streamType != STREAMTYPE_SPRITES)
        return;
    const float n = segmentCount();
    // The index stays put after an erase, because the next sprite has moved into the freed place.
    for (std::size_t i = 0; i < m_particles.size();) {
        StreamParticle& p = m_particles[i];
        p.t += m_speed * dt;
        p.angle += m_spin * dt;
        p.scale = scaleAt(p.t, n);
        if (p.t >= n)
            m_particles.erase(m_particles.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    m_spawnTimer -= dt;
    if (!m_spawning || !(m_spawnTimer < 0.f))
        return;
    std::size_t spawned = 0;
    if (m_spawnInterval > 0.f) {
        // Adding whole intervals keeps the overshoot, so the average rate does not depend on the
        // frame time. A timer at -1.5 with an interval of 0.6 passes -0.9 and -0.3 and stops at
        // 0.3: three sprites, all starting at t = 0.
        do {
            m_spawnTimer += m_spawnInterval;
            ++spawned;
        } while (m_spawnTimer < 0.f);
    } else {
        // An interval that is not positive would never bring the timer back up: one
        // sprite per update then.
        m_spawnTimer = 0.f;
        spawned = 1;
    }
    const StreamParticle fresh{0.f, 0.f, scaleAt(0.f, n)};
    m_particles.insert(m_particles.begin(), spawned, fresh);
}

void AimStream::draw() {
    gr::RenderState2D& state = m_game->context()->getRenderState2D();
    if (m_spriteName.empty()) {
        lang::Debug::printf("NO AIMSTREAMSPRITE SET!\n");
        return;
    }
    if (m_streamType != STREAMTYPE_SPRITES || m_particles.empty())
        return;
    game::Sprite* sprite = m_game->resources()->getSprite(m_spriteName);
    const float physicsScale = m_game->physicsSimulationScale();
    const float n = segmentCount();
    for (const StreamParticle& p : m_particles) {
        // Only a sprite on the curve has a place; a negative pace from the level data
        // moves sprites before the start.
        if (!(p.t >= 0.f && p.t < n))
            continue;
        placeUnderCamera(state, *m_game, p.scale);
        rotateSprite(state, p.angle);
        state.pivot = math::float2(m_spriteSize * 0.5f, m_spriteSize * 0.5f);
        // The whole part of t picks the segment and the fraction is u: t = 2.25 means segment 2 at
        // u = 0.25. The range check above keeps segment + 3 inside the control points.
        const std::size_t segment = static_cast<std::size_t>(p.t);
        const float u = std::fmod(p.t, 1.f);
        const math::float2 at =
            catmullRom(m_controlPoints[segment], m_controlPoints[segment + 1],
                       m_controlPoints[segment + 2], m_controlPoints[segment + 3], u);
        if (sprite)
            sprite->draw(m_game->context(), at.x * physicsScale / p.scale,
                         at.y * physicsScale / p.scale,
                         game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT));
    }
}

void AimStream::populateStream() {
    m_particles.clear();
    const float n = segmentCount();
    // Curve segments travelled between two spawns. At speed 4 and interval 0.6 this is 2.4, so a
    // curve of 10 segments gets four sprites, at t = 0, 2.4, 4.8 and 7.2.
    const float spacing = m_spawnInterval * m_speed;
    // Sprites that are not spaced along the path would not fit any number of times.
    const int count = spacing > 0.f ? lang::toInt32(static_cast<double>(n / spacing)) : 0;
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) * m_speed * m_spawnInterval;
        m_particles.push_back({t, static_cast<float>(i) * m_spin * m_spawnInterval, scaleAt(t, n)});
    }
    // The sprite at t = 0 stands for one spawned just now, so the next is due a full interval
    // later. This also discards the time the timer ran below zero while spawning was off.
    m_spawnTimer = m_spawnInterval;
}

void AimStream::clearParticlesFromStream(float fraction) {
    const float n = segmentCount();
    std::size_t drop = 0;
    // Stops at the first sprite at or beyond the fraction, so it needs the list in order of t.
    while (drop < m_particles.size() && m_particles[drop].t / n < fraction)
        ++drop;
    m_particles.erase(m_particles.begin(), m_particles.begin() + static_cast<std::ptrdiff_t>(drop));
}

void AimStream::disableStream() {
    m_particles.clear();
    m_controlPoints.clear();
    m_spawning = false;
}

void AimStream::setSpawningEnabled(bool enabled) {
    // Asking again while spawning is already on must not refill the path, or the moving sprites
    // would jump back. Turning it off lets the sprites already there flow on to the end.
    if (enabled && !m_spawning)
        populateStream();
    m_spawning = enabled;
}
