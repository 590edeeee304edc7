/*
 * Checks that a matrix of three rows and four columns scales points and adds its last column as
 * translation.
 */
#include "math/float3x4.h"

#include <gtest/gtest.h>

namespace {

using math::float3;
using math::float3x4;

TEST(float3x4, ScaledIdentityScalesPoints) {
    const float3x4 m(2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m[r][c], r == c ? 2 : 0) << r << "," << c;
    const float3 p = m.transform(float3(1, -2, 3));
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, -4);
    EXPECT_EQ(p.z, 6);
}

TEST(float3x4, TransformUsesRowsAndAddsTranslation) {
    float3x4 m;
    const float rows[3][4] = {{1, 2, 3, 10}, {4, 5, 6, 20}, {7, 8, 9, 30}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = rows[r][c];
    // Storage is row by row: row 1, column 3 is element 7, which holds 20.
    EXPECT_EQ(m.data()[1 * 4 + 3], 20);
    const float3 p = m.transform(float3(1, 10, 100));
    // The digits of the point keep each column's share apart: 1*1 + 2*10 + 3*100 + 10.
    EXPECT_EQ(p.x, 1 + 20 + 300 + 10);
    EXPECT_EQ(p.y, 4 + 50 + 600 + 20);
    EXPECT_EQ(p.z, 7 + 80 + 900 + 30);
}

} // namespace
