// The script face of the camera and the zoom values.
#include "host/GameAppSettings.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "scene/Particles.h"

namespace {

// In the order the host registers them.
constexpr HostNative kCameraNatives[] = {
    typedNative<&GameLua::setTopLeft>("setTopLeft"),
    typedNative<&GameLua::setMaxWorldScale>("setMaxWorldScale"),
    typedNative<&GameLua::setEditing>("setEditing"),
    typedNative<&GameLua::setWorldScale>("setWorldScale"),
    typedNative<&GameLua::resetMouseWheelScale>("resetMouseWheelScale"),
    typedNative<&GameLua::setStartingCameraValue>("setStartingCameraValue"),
    typedNative<&GameLua::setCameraLimits>("setCameraLimits"),
};

} // namespace

void registerCameraNatives(GameLua& host) {
    host.addNatives(kCameraNatives);
}

// The draw calls use this point negated as their translation, so moving it to the right shifts the
// scene to the left.
void GameLua::setTopLeft(float x, float y) {
    m_topLeftX = x;
    m_topLeftY = y;
}

// The scale is kept here for drawing and also passed to the settings. Without settings, drawing
// still follows it.
void GameLua::setWorldScale(float scale) {
    m_worldScale = scale;
    if (m_settings)
        m_settings->setWorldScale(scale);
}

// Nothing is stored on the host itself, so without settings the call has no effect.
void GameLua::setMaxWorldScale(float scale) {
    if (m_settings)
        m_settings->setMaxZoom(scale);
}

void GameLua::resetMouseWheelScale(float scale) {
    if (m_settings)
        m_settings->resetZoom(scale);
}

// The particle cache is cleared on every call, even when the mode stays the same.
void GameLua::setEditing(bool editing) {
    m_editing = editing;
    if (m_particles)
        m_particles->clearParticleCache();
}

void GameLua::setStartingCameraValue(bool value) {
    m_startingCameraValue = value;
}

void GameLua::setCameraLimits(float limits) {
    m_cameraLimits = limits;
}
