#pragma once

#include "math/float3.h"

namespace math {

/// A 4D vector of 32-bit floats. Its first three components are a float3 in the
/// same storage, which xyz() hands out without a copy.
class float4 : private float3 {
public:
    using float3::x;
    using float3::y;
    using float3::z;
    float w = 0.f;

    float4() = default;
    float4(float x0, float y0, float z0, float w0) : float3(x0, y0, z0), w(w0) {}
    float4(const float3& v, float w0) : float3(v), w(w0) {}

    /// True when no component is NaN or infinite.
    bool finite() const;

    const float3& xyz() const { return *this; }
};

static_assert(sizeof(float4) == 16, "float4 holds its floats packed");

} // namespace math
