#pragma once

#include "math/float3.h"

namespace math {

/// An affine transform: three rows of four 32-bit floats stored row by row, the
/// fourth column holding the translation. The implied fourth row is (0, 0, 0, 1).
class float3x4 {
public:
    static constexpr int ROWS = 3;
    static constexpr int COLUMNS = 4;

    /// All elements 0.
    float3x4() = default;
    /// s times the identity.
    explicit float3x4(float s);

    /// The row r, so that m[r][c] is the element in row r and column c.
    float* operator[](int r) { return m_m + r * COLUMNS; }
    const float* operator[](int r) const { return m_m + r * COLUMNS; }

    /// The 12 elements, row by row.
    const float* data() const { return m_m; }

    /// The point v transformed: the upper-left 3x3 times v plus the translation.
    float3 transform(const float3& v) const;

private:
    float m_m[ROWS * COLUMNS] = {};
};

static_assert(sizeof(float3x4) == 48, "float3x4 holds its floats packed");

} // namespace math
