#include "math/RandomUtil.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The generator's state is process-wide, so a single test draws the whole sequence
// from a fresh state. The reference values come from a separate translation of the
// generator, written from its description rather than from this code.
TEST(RandomUtil, FreshSequenceMatchesReferenceAndStaysInRange) {
    struct Case {
        int draw; // 1 is the first number
        uint32_t word;
    };
    const Case kCases[] = {
        {1, 1830212371u},    {2, 3635526267u},    {3, 2667792134u},
        {4096, 2487834058u}, {4097, 1869470312u}, {10000, 1033985895u},
    };

    int next = 0;
    int draw = 0;
    double lowest = 1.0;
    double highest = 0.0;
    for (draw = 1; draw <= 20000; ++draw) {
        const double r = math::RandomUtil::random();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        if (next < static_cast<int>(std::size(kCases)) && kCases[next].draw == draw) {
            EXPECT_EQ(r * 4294967296.0, static_cast<double>(kCases[next].word)) << draw;
            ++next;
        }
    }
    EXPECT_EQ(next, static_cast<int>(std::size(kCases)));
    EXPECT_GE(lowest, 0.0);
    EXPECT_LT(highest, 1.0);
}

} // namespace
