#pragma once

#include "host/GameLua.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game {
class Sprite;
} // namespace game

/// A sprite of a theme layer: a still or animated decoration that drifts, grows and
/// turns with its layer.
struct GameLua::ThemeSpriteData {
    /// The sheet sprite of spriteName; null for an unknown name. Not owned.
    game::Sprite* sprite = nullptr;
    /// The sprite names of the animation's frames, in order.
    std::vector<std::string> animation;
    float startAnimTimer = 0.f;
    bool isAnimation = false;
    /// Seconds per frame, and seconds left until the next one.
    float animDelay = 0.f;
    float delay = 0.f;
    int frame = 0;
    /// After its last frame the animation starts again instead of ending the sprite.
    bool bLoop = false;
    float startX = 0.f;
    float startY = 0.f;
    float x = 0.f;
    float y = 0.f;
    float scaleX = 1.f;
    float scaleY = 1.f;
    /// Radians.
    float angle = 0.f;
    /// Radians per second that rotateThemeSprites adds.
    float spin = 0.f;
    bool flip = false;
    /// What the natives find the sprite by in its layer.
    std::string name;
    std::string spriteName;
    /// Units per second.
    float velX = 0.f;
    float velY = 0.f;
    /// Scale change per second.
    float scaleSpeed = 0.f;
    /// Where a foreground sprite wraps around.
    float originX = 0.f;
    float originY = 0.f;
};

/// A theme layer: one sprite repeated and moved with parallax, and its theme sprites.
/// Background and foreground layers share the shape; each kind reads its own fields.
struct GameLua::ThemeLayerData {
    /// Foreground layers only.
    std::string name;
    /// Empty for a background layer without a sprite.
    std::string sprite;
    /// The sprite's size and pivot when the theme was set; 0 for an unknown sprite.
    int16_t height = 0;
    int16_t width = 0;
    int16_t pivotX = 0;
    int16_t pivotY = 0;
    /// The horizontal parallax factor of foreground layers.
    float parallaxSpeed = 1.f;
    /// The depth factor of the parallax the script's screen drives; 0 for foreground
    /// layers.
    float zDistance = 0.f;
    /// Added to scroll at every drawing.
    float autoScroll = 0.f;
    float scale = 1.f;
    float scroll = 0.f;
    /// A foreground layer drawn as one backdrop sprite.
    bool bgLayer = false;
    /// A foreground layer tiled upwards too.
    bool verticalRepetition = false;
    bool horizontalRepetition = false;
    /// The layer's drift in units per second, and where it has drifted to.
    float velX = 0.f;
    float velY = 0.f;
    float posX = 0.f;
    float posY = 0.f;
    float offsetX = 0.f;
    float offsetY = 0.f;
    /// How strongly the zoom changes the layer's scale.
    float scaleSpeed = 1.f;
    // Background layers only.
    /// The rotation the background drawing computes, in radians.
    float angle = 0.f;
    /// Rotation per screen movement.
    float angleMult = 0.f;
    float xMult = 1.f;
    float yMult = 1.f;
    bool noSprite = false;
    /// The layer repeats horizontally.
    bool bLoop = true;
    std::vector<ThemeSpriteData> sprites;
};

/// The position of the first theme sprite of the layer whose name is name, or the
/// layer's end.
std::vector<GameLua::ThemeSpriteData>::iterator findThemeSprite(GameLua::ThemeLayerData& layer,
                                                                const std::string& name);
