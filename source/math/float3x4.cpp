/*
 * Builds a scaled identity and applies the affine matrix to a point, whose implied fourth
 * component of 1 adds the translation column in full.
 */
#include "math/float3x4.h"

namespace math {

float3x4::float3x4(float s) {
    for (int i = 0; i < ROWS; ++i)
        (*this)[i][i] = s;
}

float3 float3x4::transform(const float3& v) const {
    const float3x4& m = *this;
    return float3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3],
                  m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3],
                  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3]);
}

} // namespace math
