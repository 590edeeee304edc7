/*
 * Fills in a 2D render state for one sprite, with translation and scale taken from the host's
 * camera and rotation from an angle.
 */
#include "scene/SpriteState.h"

#include "gr/RenderState2D.h"
#include "host/GameLua.h"

#include <cmath>

void placeUnderCamera(gr::RenderState2D& state, const GameLua& game, float scale) {
    // A top-left x of 100 at scale 2 gives a translation of -50.
    state.translation = math::float2(-game.topLeftX() / scale, -game.topLeftY() / scale);
    const float drawn = game.worldScale() * scale;
    state.scale = math::float2(drawn, drawn);
}

void rotateSprite(gr::RenderState2D& state, float angle) {
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    state.rotation[0] = c;
    state.rotation[1] = s;
    state.rotation[2] = -s;
    state.rotation[3] = c;
    state.angle = angle;
}
