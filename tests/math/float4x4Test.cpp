/*
 * Checks 4x4 matrix algebra, point and direction transforms, and the projection, with vectors
 * treated as columns and translation kept in the fourth column. A matrix of distinct numbers
 * serves as input where a swapped or missed element must show. The last test expects invalid
 * arguments to end the process.
 */
#include "math/float4x4.h"

#include "lang/Math.h"

#include <gtest/gtest.h>

namespace {

using math::float3;
using math::float4;
using math::float4x4;

// Holds 1 to 16 row by row, so m[1][2] is 7 and m[2][1] is 10.
float4x4 counting() {
    float4x4 m;
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = static_cast<float>(i + 1);
    return m;
}

void expectEqual(const float4x4& a, const float4x4& b) {
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.data()[i], b.data()[i]) << "element " << i;
}

TEST(float4x4, IdentityIsNeutralAndTransposeIsAnInvolution) {
    const float4x4 m = counting();
    expectEqual(float4x4(1) * m, m);
    expectEqual(m * float4x4(1), m);
    expectEqual(m.transpose().transpose(), m);
    EXPECT_EQ(m.transpose()[0][3], m[3][0]);
    EXPECT_EQ(m.transpose()[2][1], m[1][2]);
}

TEST(float4x4, ProductIsRowTimesColumn) {
    float4x4 a(0);
    a[0][1] = 1; // picks row 1 of the right-hand side into row 0
    const float4x4 p = a * counting();
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(p[0][j], counting()[1][j]);
        EXPECT_EQ(p[1][j], 0);
    }
}

TEST(float4x4, TranslationMovesPointsNotDirections) {
    float4x4 m(1);
    m.setTranslation(float3(1, 2, 3));
    const float4 p = m.transform(float4(0, 0, 0, 1));
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 3);
    EXPECT_EQ(p.w, 1);
    // With w at 0 the fourth column is multiplied away, so a direction ignores the translation.
    const float4 d = m.transform(float4(1, 0, 0, 0));
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.z, 0);
    EXPECT_EQ(d.w, 0);
    expectEqual(m.transpose().transpose(), m);
    EXPECT_EQ(m[3][3], 1);
    EXPECT_EQ(m[3][0], 0);
}

TEST(float4x4, RotationAboutZTurnsXIntoY) {
    float4x4 m(1);
    m.setTranslation(float3(5, 6, 7));
    // The axis has length 2, so the result is a pure rotation only if it is normalized first.
    m.setRotation(float3(0, 0, 2), lang::Math::PI / 2);
    const float4 v = m.transform(float4(1, 0, 0, 0));
    EXPECT_NEAR(v.x, 0, 1e-6);
    EXPECT_NEAR(v.y, 1, 1e-6);
    EXPECT_NEAR(v.z, 0, 1e-6);
    EXPECT_EQ(v.w, 0);
    // The translation column and the fourth row are left alone.
    EXPECT_EQ(m[0][3], 5);
    EXPECT_EQ(m[2][3], 7);
    EXPECT_EQ(m[3][3], 1);
}

TEST(float4x4, OutOfPlaceTransformWritesTheOutput) {
    const float4x4 m = counting();
    float4 out;
    m.transform(float4(1, 0, 0, 1), &out);
    // The input picks columns 0 and 3, so each result is the sum of a row's first and last
    // element.
    EXPECT_EQ(out.x, 1 + 4);
    EXPECT_EQ(out.y, 5 + 8);
    EXPECT_EQ(out.z, 9 + 12);
    EXPECT_EQ(out.w, 13 + 16);
}

TEST(float4x4, PerspectiveProjectionWritesEveryElement) {
    // Starting from nonzero elements exposes any that the projection leaves unwritten.
    float4x4 m = counting();
    m.setPerspectiveProjection(lang::Math::PI / 2, 1, 101, 1);
    // At a right angle the scale is 1 / tan(45 degrees) = 1. Depth uses 101 / (101 - 1) = 1.01,
    // and the offset is that times -1, the front distance.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, -1.01f, 0, 0, 1, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.data()[i], expected[i], 1e-6) << "element " << i;

    // The second diagonal element is c times the aspect factor.
    m.setPerspectiveProjection(lang::Math::PI / 2, 2, 10, 0.5f);
    EXPECT_NEAR(m[1][1], 0.5, 1e-6);
    // 10 / (10 - 2) is 1.25, and times the front distance of 2, negated, it gives -2.5.
    EXPECT_NEAR(m[2][2], 1.25, 1e-6);
    EXPECT_NEAR(m[2][3], -2.5, 1e-6);
}

using float4x4DeathTest = testing::Test;

TEST_F(float4x4DeathTest, DegenerateInputsStopTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    float4x4 m(1);
    EXPECT_DEATH(m.setRotation(float3(0, 0, 0), 1), "axis.length\\(\\) > FLT_MIN");
    EXPECT_DEATH(m.setPerspectiveProjection(1, 5, 5, 1), "\\(back-front\\) > FLT_MIN");
    float4 v(1, 2, 3, 4);
    // Output over input would overwrite components that later rows still need.
    EXPECT_DEATH(m.transform(v, &v), "&v != v1");
}

} // namespace
