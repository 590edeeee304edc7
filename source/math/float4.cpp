#include "math/float4.h"

#include "lang/Math.h"

namespace math {

namespace {
// NaN fails both comparisons, so it counts as not finite.
bool inRange(float v) {
    return v >= -lang::Float::MAX_VALUE && v <= lang::Float::MAX_VALUE;
}
} // namespace

bool float4::finite() const {
    return inRange(x) && inRange(y) && inRange(z) && inRange(w);
}

} // namespace math
