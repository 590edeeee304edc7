#pragma once

namespace gr {
class Context;
} // namespace gr

/// The particle systems of the game world and the menus. The host owns one and
/// advances it every frame while physics runs.
class Particles {
public:
    Particles() = default;
    Particles(const Particles&) = delete;
    Particles& operator=(const Particles&) = delete;
    ~Particles() = default;

    /// Advances every running system by dt seconds.
    void update(float dt, bool unscaled, gr::Context* context);
};
