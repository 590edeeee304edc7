/*
 * Checks number conversions that give a defined result where a plain cast would be undefined:
 * fractions are cut towards zero, values out of range stop at the nearest limit and NaN becomes 0.
 * It also checks float formatting through a printf pattern.
 */
#include "lang/Numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Numeric, FloatToIntTruncatesSaturatesAndZeroesNan) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in;
        int32_t out;
    };
    // Both 32-bit limits are exact as doubles, so they must come through unchanged, while 1e10
    // stops at INT32_MAX.
    const Case kCases[] = {{3.9, 3},
                           {-3.9, -3},
                           {0.0, 0},
                           {nan, 0},
                           {-nan, 0},
                           {1e10, INT32_MAX},
                           {-1e10, INT32_MIN},
                           {2147483647.0, INT32_MAX},
                           {-2147483648.0, INT32_MIN},
                           {std::numeric_limits<double>::infinity(), INT32_MAX}};
    for (const Case& c : kCases)
        EXPECT_EQ(lang::toInt32(c.in), c.out) << c.in;
    EXPECT_EQ(lang::toUint32(-1.0), 0u);
    EXPECT_EQ(lang::toUint32(255.7), 255u);
    EXPECT_EQ(lang::toUint32(1e20), UINT32_MAX);
    EXPECT_EQ(lang::toUint32(nan), 0u);
    EXPECT_EQ(lang::toInt64(1234.9), 1234);
    EXPECT_EQ(lang::toInt64(-1234.9), -1234);
    EXPECT_EQ(lang::toInt64(5e9), 5000000000);
    EXPECT_EQ(lang::toInt64(1e300), INT64_MAX);
    EXPECT_EQ(lang::toInt64(-1e300), INT64_MIN);
    EXPECT_EQ(lang::toInt64(nan), 0);
}

TEST(Numeric, NanPrintsWithoutSign) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(lang::formatFloat("%g", nan), "nan");
    // glibc prints a NaN with its sign bit set as -nan, so the sign has to be removed.
    EXPECT_EQ(lang::formatFloat("%g", -nan), "nan");
    EXPECT_EQ(lang::formatFloat("%.2f", 3.14159), "3.14");
    EXPECT_EQ(lang::formatFloat("%.0f", 1e40).size(), 41u);
}

} // namespace
