// What the frame step calls in areas of the game world that do not exist yet. Each
// does the least its callers may rely on until its area is built.
#include "host/GameLua.h"

// No theme has foreground layers yet.
void GameLua::drawForegroundNative() {}
