#pragma once

#include <cstdint>

namespace gr {

/// IEEE binary16 to binary32, exactly (subnormals, infinities and NaNs included).
float halfToFloat(uint16_t h);

/// binary32 to binary16, rounding by adding half a unit in the last place.
/// Overflow gives infinity, NaN stays NaN, subnormal results are kept, and
/// magnitudes too small for a subnormal become +0.
uint16_t floatToHalf(float f);

} // namespace gr
