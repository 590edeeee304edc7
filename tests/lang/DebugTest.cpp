#include "lang/Debug.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Debug, WritesTextAsItIs) {
    testing::internal::CaptureStdout();
    lang::Debug::printf("value %d, %s", 7, "seven");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 7, seven");
}

TEST(Debug, CutsLongMessagesAt1999Characters) {
    const std::string text(3000, 'a');
    testing::internal::CaptureStdout();
    lang::Debug::printf("%s", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(1999, 'a'));
}

} // namespace
