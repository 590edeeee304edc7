#pragma once

namespace math {

/// A 2D vector of 32-bit floats.
class float2 {
public:
    float x = 0.f;
    float y = 0.f;

    float2() = default;
    float2(float x0, float y0) : x(x0), y(y0) {}
};

static_assert(sizeof(float2) == 8, "float2 holds its floats packed");

} // namespace math
