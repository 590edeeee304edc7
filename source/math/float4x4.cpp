/*
 * Builds and combines row-major 4x4 matrices for column vectors. The setters for translation and
 * rotation change only their own elements, so they can fill one matrix in either order, while the
 * projection setter overwrites the whole matrix. In a product the right-hand matrix acts on the
 * vector first.
 */
#include "math/float4x4.h"

#include "lang/Assert.h"

#include <cfloat>
#include <cmath>

namespace math {

float4x4::float4x4(float s) {
    for (int i = 0; i < ROWS; ++i)
        (*this)[i][i] = s;
}

void float4x4::setTranslation(const float3& t) {
    float4x4& m = *this;
    m[0][3] = t.x;
    m[1][3] = t.y;
    m[2][3] = t.z;
}

// Goes through a quaternion of the half angle; dividing by the axis length normalises the axis, so
// it need not be a unit vector. A quarter turn about z gives m[0][1] = -1 and m[1][0] = 1, which
// takes x to y.
void float4x4::setRotation(const float3& axis, float angle) {
    LANG_ASSERT(axis.length() > FLT_MIN);
    const float s = std::sin(angle / 2.f) / axis.length();
    const float qx = axis.x * s;
    const float qy = axis.y * s;
    const float qz = axis.z * s;
    const float qw = std::cos(angle / 2.f);

    float4x4& m = *this;
    m[0][0] = 1.f - 2.f * (qy * qy + qz * qz);
    m[0][1] = 2.f * (qx * qy - qw * qz);
    m[0][2] = 2.f * (qx * qz + qw * qy);
    m[1][0] = 2.f * (qx * qy + qw * qz);
    m[1][1] = 1.f - 2.f * (qx * qx + qz * qz);
    m[1][2] = 2.f * (qy * qz - qw * qx);
    m[2][0] = 2.f * (qx * qz - qw * qy);
    m[2][1] = 2.f * (qy * qz + qw * qx);
    m[2][2] = 1.f - 2.f * (qx * qx + qy * qy);
}

void float4x4::setPerspectiveProjection(float fov, float front, float back, float k) {
    // clang-format off
    LANG_ASSERT((back-front) > FLT_MIN);
    // clang-format on
    const float c = std::fabs(1.f / std::tan(fov / 2.f));
    // w and h are the width and height of the view at the front plane, so m[1][1] works out as c *
    // k.
    const float w = 2.f * front / c;
    const float h = w / k;
    // After the division by w, which is the input z, front maps to 0 and back to 1. With front 1
    // and back 101, depth is 1.01, and z = 101 gives 1.01 * 100 / 101 = 1.
    const float depth = back / (back - front);

    *this = float4x4(0.f);
    float4x4& m = *this;
    m[0][0] = c;
    m[1][1] = 2.f * front / h;
    m[2][2] = depth;
    m[2][3] = -depth * front;
    m[3][2] = 1.f;
}

float4x4 float4x4::operator*(const float4x4& other) const {
    const float4x4& a = *this;
    float4x4 r;
    for (int i = 0; i < ROWS; ++i) {
        for (int j = 0; j < COLUMNS; ++j) {
            float sum = 0.f;
            for (int k = 0; k < COLUMNS; ++k)
                sum += a[i][k] * other[k][j];
            r[i][j] = sum;
        }
    }
    return r;
}

float4x4 float4x4::transpose() const {
    float4x4 r;
    for (int i = 0; i < ROWS; ++i)
        for (int j = 0; j < COLUMNS; ++j)
            r[j][i] = (*this)[i][j];
    return r;
}

void float4x4::transform(const float4& v, float4* v1) const {
    // The components are written one by one while v is still being read, so sharing storage would
    // feed the new x into y.
    LANG_ASSERT(&v != v1);
    const float4x4& m = *this;
    v1->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w;
    v1->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w;
    v1->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w;
    v1->w = m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w;
}

float4 float4x4::transform(const float4& v) const {
    float4 r;
    transform(v, &r);
    return r;
}

} // namespace math
