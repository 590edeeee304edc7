#include "services/GameRatingPrompt.h"

#include "lang/Debug.h"

void GameRatingPrompt::appStarted() {
    // No rating service exists on this platform; the launch is only logged.
    lang::Debug::printf("GameRatingPrompt: notifying rating prompt of app launch\n");
}
