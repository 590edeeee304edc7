// What the frame step calls in areas of the game world that do not exist yet. Each
// does the least its callers may rely on until its area is built.
#include "host/GameLua.h"

// No theme is set up, so no layer has sprites to move.
void GameLua::moveLayerSprites(float) {}

// Objects are drawn without their masked texture until masked images exist.
void GameLua::prepareMaskedImage(const std::string&) {}
