#include "scene/AimStream.h"

// The stream has no sprites yet, so there is nothing to move.
void AimStream::update(float) {}
