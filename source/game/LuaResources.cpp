#include "game/LuaResources.h"

#include "lua/LuaState.h"

namespace game {

LuaResources::LuaResources(lua::LuaState* lua, gr::Context* context)
    : lua::LuaObject(lua), m_resources(context) {
    lua->globals().setTable("res", *this);
}

LuaResources::~LuaResources() = default;

void LuaResources::setPath(const std::string& path) {
    m_resources.setPath(path);
}

float LuaResources::getMasterVolume() const {
    return m_resources.getMasterVolume();
}

void LuaResources::setMasterVolume(float volume) {
    m_resources.setMasterVolume(volume);
}

} // namespace game
