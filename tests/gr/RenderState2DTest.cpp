/*
 * Pins the values that a default-constructed gr::RenderState2D starts with: a wide clip rectangle,
 * no rotation or translation, unit scale, and full alpha and saturation.
 */
#include "gr/RenderState2D.h"

#include <gtest/gtest.h>

namespace {

TEST(RenderState2D, Defaults) {
    const gr::RenderState2D s;
    EXPECT_EQ(s.clip, gr::Rect(-32000, -32000, 32000, 32000));
    // The four values 1, 0, 0, 1 form an identity 2 x 2 matrix.
    EXPECT_EQ(s.rotation[0], 1.f);
    EXPECT_EQ(s.rotation[1], 0.f);
    EXPECT_EQ(s.rotation[2], 0.f);
    EXPECT_EQ(s.rotation[3], 1.f);
    EXPECT_EQ(s.translation.x, 0.f);
    EXPECT_EQ(s.scale.x, 1.f);
    EXPECT_EQ(s.scale.y, 1.f);
    EXPECT_EQ(s.pivot.y, 0.f);
    EXPECT_EQ(s.alpha, 1.f);
    EXPECT_EQ(s.colorSaturation, 1.f);
    EXPECT_EQ(s.angle, 0.f);
    EXPECT_FALSE(s.untransformed);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(s.transform[r][c], r == c ? 1.f : 0.f);
    EXPECT_TRUE(s.reservedFlag);
    EXPECT_EQ(s.reservedInts[0], 1);
    EXPECT_EQ(s.reservedInts[1], 5);
}

} // namespace
