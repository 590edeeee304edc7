/*
 * Checks gr::halfToFloat and gr::floatToHalf against each other over one table of exactly
 * representable values, from the smallest subnormal up to infinity.
 */
#include "gr/HalfFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(HalfFloat, WidensExactly) {
    struct Case {
        uint16_t half;
        float value;
    };
    const Case cases[] = {
        {0x0000, 0.f},
        {0x3C00, 1.f},
        {0xC000, -2.f},
        {0x7BFF, 65504.f},
        {0x0400, 0x1p-14f},
        {0x0001, 0x1p-24f},
        {0x03FF, 1023 * 0x1p-24f},
        {0x7C00, std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gr::halfToFloat(c.half), c.value) << std::hex << c.half;
        EXPECT_EQ(gr::floatToHalf(c.value), c.half) << c.value;
    }
    EXPECT_TRUE(std::signbit(gr::halfToFloat(0x8000)));
    EXPECT_TRUE(std::isnan(gr::halfToFloat(0x7E00)));
    EXPECT_EQ(gr::floatToHalf(-std::numeric_limits<float>::infinity()), 0xFC00);
    // The sign and the lower payload bits of a NaN are left open, so the mask keeps just the
    // exponent and the top mantissa bit.
    EXPECT_EQ(gr::floatToHalf(std::numeric_limits<float>::quiet_NaN()) & 0x7E00, 0x7E00);
}

} // namespace
