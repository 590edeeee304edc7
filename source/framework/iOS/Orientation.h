#pragma once

#include "gr/Context.h"

namespace framework {

/// The rendering context's orientation for a device or interface orientation of the
/// platform (1 portrait, 2 upside down, 3 and 4 the two landscapes); any other value
/// gives portrait.
gr::Context::OrientationType contextOrientation(int platformOrientation);

/// The system version text read as a number, as the version gates compare it.
double systemVersionNumber();

/// Whether the device is an iPad; one that does not answer the question is not.
bool isPad();

} // namespace framework
