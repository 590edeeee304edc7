#pragma once

#include "math/float2.h"

namespace gr {
class Context;
} // namespace gr

/// The four screen corners of a line quad from (x0, y0) to (x1, y1), width pixels wide
/// across its direction on screen (at least one), placed through the context's 2D
/// render state: start minus and plus half the width, then end minus and plus. A line
/// whose ends coincide writes nothing and returns false.
bool getLineCorners(gr::Context* ctx, math::float2 corners[4], int x0, int y0, int x1, int y1,
                    int width);
