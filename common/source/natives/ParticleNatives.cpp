// The script face of the particle systems.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "scene/Particles.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array kParticleNatives{
    typedNative<&GameLua::drawParticles>("drawParticlesNative"),
    typedNative<&GameLua::drawMenuParticles>("drawMenuParticlesNative"),
    typedNative<&GameLua::updateMenuParticles>("updateMenuParticlesNative"),
    typedNative<&GameLua::setMenuParticlesScale>("setMenuParticlesScale"),
    typedNative<&GameLua::clearParticles>("clearParticlesNative"),
    typedNative<&GameLua::enableInGameParticles>("enableInGameParticlesNative"),
};

} // namespace

void registerParticleNatives(GameLua& host) {
    host.addNatives(kParticleNatives);
}

void GameLua::drawParticles() {
    if (m_inGameParticlesEnabled)
        m_particles->draw(m_context, true, false);
}

void GameLua::drawMenuParticles() {
    m_particles->draw(m_context, false, false);
}

void GameLua::updateMenuParticles(float dt) {
    m_particles->update(dt, false, m_context);
}

void GameLua::setMenuParticlesScale(float scale) {
    m_particles->setMenuScale(scale);
}

void GameLua::clearParticles() {
    m_particles->clearAll();
}

void GameLua::enableInGameParticles(bool on) {
    m_inGameParticlesEnabled = on;
}
