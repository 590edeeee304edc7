#pragma once

#include "game/Resources.h"
#include "lua/LuaObject.h"

#include <string>

namespace gr {
class Context;
} // namespace gr

namespace game {

/// The scripts' resource library: a Lua table published as the global "res" that owns
/// the game's resource registry.
class LuaResources : public lua::LuaObject {
public:
    LuaResources(lua::LuaState* lua, gr::Context* context);
    ~LuaResources() override;

    /// The registry's base folder for resource files.
    void setPath(const std::string& path);
    Resources* getResources() { return &m_resources; }

    float getMasterVolume() const;
    void setMasterVolume(float volume);

private:
    Resources m_resources;
};

} // namespace game
