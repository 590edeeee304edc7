/*
 * Checks lang::Debug by capturing the standard streams: printf-style formatting, the length limit
 * and the switch of output.
 */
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
    // 3000 characters go in and 1999 come out, with no mark where the text was cut.
    const std::string text(3000, 'a');
    testing::internal::CaptureStdout();
    lang::Debug::printf("%s", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(1999, 'a'));
}

TEST(Debug, GoesWhereItIsSentOrNowhere) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    lang::Debug::setOutput(stderr);
    lang::Debug::printf("to the errors");
    lang::Debug::setOutput(nullptr);
    lang::Debug::printf("dropped");
    // The output is state shared by the whole process, so stdout has to be back before later tests
    // capture it.
    lang::Debug::setOutput(stdout);
    lang::Debug::printf("back");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to the errors");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "back");
}

} // namespace
