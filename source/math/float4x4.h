#pragma once

#include "math/float3.h"
#include "math/float4.h"

namespace math {

/// A 4x4 matrix of 32-bit floats stored row by row. Vectors are columns: a point
/// is transformed as M * v, and the translation sits in the fourth column.
class float4x4 {
public:
    static constexpr int ROWS = 4;
    static constexpr int COLUMNS = 4;

    /// All elements 0.
    float4x4() = default;
    /// s on the diagonal, 0 elsewhere; float4x4(1) is the identity.
    explicit float4x4(float s);

    /// The row r, so that m[r][c] is the element in row r and column c.
    float* operator[](int r) { return m_m + r * COLUMNS; }
    const float* operator[](int r) const { return m_m + r * COLUMNS; }

    /// The 16 elements, row by row.
    const float* data() const { return m_m; }

    /// Writes t into the translation column; nothing else changes.
    void setTranslation(const float3& t);

    /// Replaces the upper-left 3x3 with a rotation by angle radians about axis,
    /// which must not be of length 0. The fourth row and column keep their values.
    void setRotation(const float3& axis, float angle);

    /// Replaces every element with a perspective projection of the field of view
    /// fov (radians) between the planes front and back, where back must lie beyond
    /// front, for the aspect factor k.
    void setPerspectiveProjection(float fov, float front, float back, float k);

    /// this * other.
    float4x4 operator*(const float4x4& other) const;

    float4x4 transpose() const;

    /// Writes M * v to v1, which must not be v itself.
    void transform(const float4& v, float4* v1) const;
    /// M * v.
    float4 transform(const float4& v) const;

private:
    float m_m[ROWS * COLUMNS] = {};
};

static_assert(sizeof(float4x4) == 64, "float4x4 holds its floats packed");

} // namespace math
