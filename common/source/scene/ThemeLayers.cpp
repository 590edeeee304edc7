/*
 * Advances the theme layers by one time step and looks up layers and their sprites.
 * moveLayerSprites shifts a layer first, then drifts and scales its sprites. Background sprites
 * can also run an animation, whose end removes them, while foreground sprites wrap around their
 * origin. Both kinds of layer share one index range, with the background layers first.
 */
#include "scene/ThemeLayers.h"

#include "game/Resources.h"
#include "gr/Context.h"
#include "lang/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

using ThemeSprite = GameLua::ThemeSpriteData;

void drift(ThemeSprite& sprite, float dt) {
    sprite.x += sprite.velX * dt;
    sprite.y += sprite.velY * dt;
}

/// Grows or shrinks the sprite, but never to a scale of 0 or below.
void grow(ThemeSprite& sprite, float dt) {
    const float scaleX = sprite.scaleX + sprite.scaleSpeed * dt;
    if (scaleX > 0.f) {
        sprite.scaleX = scaleX;
        sprite.scaleY += sprite.scaleSpeed * dt;
    }
}

/// Counts the animation's delay down and shows its next frame once it has run out;
/// false when the animation has ended and the sprite goes.
bool animate(ThemeSprite& sprite, float dt, game::Resources& resources) {
    // The call that uses up the delay still keeps the old frame. With a delay of 0.1 and steps of
    // 0.06, two calls leave 0.04 and -0.02, and the third shows the next frame and starts again
    // from the full animDelay.
    if (sprite.delay > 0.f) {
        sprite.delay -= dt;
        return true;
    }
    sprite.delay = sprite.animDelay;
    sprite.frame += 1;
    const int frames = static_cast<int>(sprite.animation.size());
    if (sprite.frame >= frames) {
        if (!sprite.bLoop)
            return false;
        sprite.frame = 0;
        // A looping animation without frames keeps the sprite it has.
        if (frames == 0)
            return true;
    }
    sprite.spriteName = sprite.animation[static_cast<size_t>(sprite.frame)];
    sprite.sprite = resources.getSprite(sprite.spriteName);
    return true;
}

/// Brings a foreground sprite that drifted far from its origin back to the other side.
void wrapAroundOrigin(ThemeSprite& sprite, float width, float height) {
    // With width 10 and origin 0, a sprite moving right is put back at -25 once it is past 40.
    if (std::fabs(sprite.x - sprite.originX) > 4.f * width)
        sprite.x =
            sprite.velX > 0.f ? sprite.originX - 2.5f * width : sprite.originX + 2.5f * width;
    if (std::fabs(sprite.y - sprite.originY) > height)
        sprite.y = sprite.velY > 0.f ? sprite.originY - height : sprite.originY + height;
}

} // namespace

std::vector<GameLua::ThemeSpriteData>::iterator findThemeSprite(GameLua::ThemeLayerData& layer,
                                                                const std::string& name) {
    // The iterator holds until the layer's sprites are next added to or erased.
    return std::find_if(layer.sprites.begin(), layer.sprites.end(),
                        [&](const ThemeSprite& sprite) { return sprite.name == name; });
}

GameLua::ThemeLayerData* GameLua::themeLayer(float index) {
    const int n = lang::toInt32(static_cast<double>(index));
    const int background = static_cast<int>(m_themeLayers.size());
    if (n < 0)
        return nullptr;
    if (n < background)
        return &m_themeLayers[static_cast<size_t>(n)];
    // With three background layers, index 3 is the first foreground layer. Negative indices are
    // gone by now, so the cast cannot wrap.
    const size_t foreground = static_cast<size_t>(n - background);
    return foreground < m_foregroundThemeLayers.size() ? &m_foregroundThemeLayers[foreground]
                                                       : nullptr;
}

void GameLua::moveLayerSprites(float dt) {
    for (ThemeLayerData& layer : m_themeLayers) {
        layer.posX += layer.velX * dt;
        layer.posY += layer.velY * dt;
        for (size_t i = 0; i < layer.sprites.size();) {
            ThemeSpriteData& sprite = layer.sprites[i];
            drift(sprite, dt);
            grow(sprite, dt);
            // Erasing moves the next sprite into slot i, so i advances just when nothing was
            // erased. The reference to the sprite must not be used after the erase.
            if (sprite.isAnimation && !animate(sprite, dt, *m_resources))
                layer.sprites.erase(layer.sprites.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
    const float ps = m_physicsSimulationScale;
    // Dividing by the physics scale brings the screen size into the units of the sprite positions
    // it is compared with: 960 pixels at a scale of 20 are 48 units.
    const float width = static_cast<float>(m_context->width()) / ps;
    const float height = static_cast<float>(m_context->height()) / ps;
    for (ThemeLayerData& layer : m_foregroundThemeLayers) {
        layer.posX += layer.velX * dt;
        layer.posY += layer.velY * dt;
        for (ThemeSpriteData& sprite : layer.sprites) {
            drift(sprite, dt);
            wrapAroundOrigin(sprite, width, height);
            grow(sprite, dt);
        }
    }
}
