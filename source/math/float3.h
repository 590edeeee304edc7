/*
 * Holds three floats, optionally built from a float2 and a z, and computes their Euclidean length:
 * (3, 4, 0) gives 5.
 */
#pragma once

#include "math/float2.h"

#include <cmath>

namespace math {

/// A 3D vector of 32-bit floats.
class float3 {
public:
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;

    float3() = default;
    float3(float x0, float y0, float z0) : x(x0), y(y0), z(z0) {}
    float3(const float2& v, float z0) : x(v.x), y(v.y), z(z0) {}

    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

// float4 derives from this class and places w after it, so padding here would break its layout.
static_assert(sizeof(float3) == 12, "float3 holds its floats packed");

} // namespace math
