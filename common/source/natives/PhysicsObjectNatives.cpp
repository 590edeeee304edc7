// The script face of creating, changing and removing physics objects.
#include "lang/Numeric.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "world/RenderObjectData.h"

namespace {

// In the order the host registers them.
constexpr HostNative kPhysicsObjectNatives[] = {
    typedNative<&GameLua::setPhysicsEnabled>("setPhysicsEnabled"),
    typedNative<&GameLua::setLevelLimits>("setLevelLimits"),
    typedNative<&GameLua::setRecordVelocity>("setRecordVelocity"),
    typedNative<&GameLua::setRevertGravity>("setRevertGravity"),
};

} // namespace

void registerPhysicsObjectNatives(GameLua& host) {
    host.addNatives(kPhysicsObjectNatives);
}

void GameLua::setPhysicsEnabled(bool on) {
    m_physicsEnabled = on;
}

void GameLua::setLevelLimits(float left, float top, float right, float bottom) {
    m_levelLimitLeft = lang::toInt32(static_cast<double>(left));
    m_levelLimitTop = lang::toInt32(static_cast<double>(top));
    m_levelLimitRight = lang::toInt32(static_cast<double>(right));
    m_levelLimitBottom = lang::toInt32(static_cast<double>(bottom));
}

void GameLua::setRecordVelocity(const std::string& name, bool on) {
    findRecord(name).recordVelocity = on;
}

void GameLua::setRevertGravity(const std::string& name, bool on) {
    findRecord(name).revertGravity = on;
}
