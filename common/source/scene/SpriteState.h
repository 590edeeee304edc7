#pragma once

class GameLua;

namespace gr {
struct RenderState2D;
} // namespace gr

// How the scene's sprite drawers set the 2D render state for one sprite.

/// Under the host's camera, for a sprite drawn at the scale.
void placeUnderCamera(gr::RenderState2D& state, const GameLua& game, float scale);
/// The rotation of the angle in radians, and the state's angle.
void rotateSprite(gr::RenderState2D& state, float angle);
