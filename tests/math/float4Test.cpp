/*
 * Checks the four-component vector: its finiteness test, the three-component view into its
 * storage, and its construction from smaller vectors.
 */
#include "math/float4.h"

#include "lang/Math.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using math::float4;

TEST(float4, FiniteRejectsNaNAndInfinityInAnyComponent) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float4 v;
        bool finite;
    };
    // The largest finite floats must pass, so a test that sums or squares the components would
    // fail by overflow. Each bad value sits among zeros, so no component can be skipped.
    const Case kCases[] = {
        {float4(0, 0, 0, 0), true},
        {float4(3.4e38f, 0, 0, 0), true},
        {float4(0, -lang::Float::MAX_VALUE, 0, lang::Float::MAX_VALUE), true},
        {float4(0, 0, 0, nan), false},
        {float4(inf, 0, 0, 0), false},
        {float4(0, -inf, 0, 0), false},
        {float4(0, 0, nan, 0), false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(c.v.finite(), c.finite) << c.v.x << " " << c.v.y << " " << c.v.z << " " << c.v.w;
}

TEST(float4, XyzIsAViewOfTheSameStorage) {
    float4 v(1, 2, 3, 4);
    const math::float3& xyz = v.xyz();
    EXPECT_EQ(&xyz.x, &v.x);
    // Writing through the vector after taking the view shows that the view is no copy.
    v.z = 7;
    EXPECT_EQ(xyz.z, 7);
    EXPECT_EQ(v.w, 4);
}

TEST(float4, BuiltFromSmallerVectors) {
    const float4 v(math::float3(math::float2(1, 2), 3), 4);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, 3);
    EXPECT_EQ(v.w, 4);
    // 4 + 9 + 36 is 49, so the root is exact.
    EXPECT_EQ(math::float3(2, 3, 6).length(), 7);
}

} // namespace
