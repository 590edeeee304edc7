#pragma once

#include <string>

namespace game {

class Sprite;

/// Finds sheet sprites by name; composite sprite sets resolve their parts through it.
class SpriteProvider {
public:
    /// The sprite of that name, or null.
    virtual Sprite* getSprite(const std::string& name) = 0;

protected:
    ~SpriteProvider() = default;
};

} // namespace game
