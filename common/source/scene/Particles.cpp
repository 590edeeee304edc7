#include "scene/Particles.h"

// No particle system exists yet, so there is nothing to advance.
void Particles::update(float, bool, gr::Context*) {}
