/*
 * Checks the wall clock in milliseconds and microseconds, and the source that can replace it.
 */
#include "lang/System.h"

#include <gtest/gtest.h>

namespace {

TEST(System, ConvertsSecondsAndMicroseconds) {
    EXPECT_EQ(lang::System::toMillis(1700000000, 500000), 1700000000500);
    EXPECT_EQ(lang::System::toMillis(1, 999999), 1999);
    EXPECT_EQ(lang::System::toMicros(1700000000, 123456), 1700000000123456);
}

TEST(System, ClocksAgree) {
    const int64_t micros = lang::System::currentTimeMicros();
    const int64_t millis = lang::System::currentTimeMillis();
    EXPECT_GT(micros, 1600000000000000);
    // The microseconds are read first, so the later milliseconds cannot be smaller unless the
    // clock is set back in between.
    EXPECT_GE(millis, micros / 1000);
    EXPECT_LT(millis - micros / 1000, 60000);
}

TEST(System, ASourceReplacesBothClocksUntilRemoved) {
    lang::System::setSource([] { return int64_t{1700000000123456}; });
    EXPECT_EQ(lang::System::currentTimeMicros(), 1700000000123456);
    EXPECT_EQ(lang::System::currentTimeMillis(), 1700000000123);
    // The source is shared by the process; left in place, it would freeze the clock for later
    // tests.
    lang::System::setSource({});
    EXPECT_GT(lang::System::currentTimeMicros(), 1700000000123456 + 1000000);
}

} // namespace
