/*
 * Checks that the hex encoder writes two upper-case digits for a byte, high half first, through
 * fixed cases and a sweep of the values 0 to 255.
 */
#include "util/Base16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base16, EncodesEachByteAsTwoUpperCaseDigits) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    // The length arguments matter for the zero byte: a string built from the bare literal
    // "\x00\xFF" would stop there and be empty.
    const Case kCases[] = {
        {"", ""},
        {"abc", "616263"},
        {std::string("\x00\xFF", 2), "00FF"},
        {"foobar", "666F6F626172"},
        {std::string("\x0A\xA0\x7F\x80", 4), "0AA07F80"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(util::Base16::encode(c.bytes), c.text) << c.text;
}

TEST(Base16, EveryByteValueGivesItsOwnPair) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string text = util::Base16::encode(all);
    ASSERT_EQ(text.size(), 512u);
    for (int b = 0; b < 256; ++b) {
        char expected[3];
        std::snprintf(expected, sizeof(expected), "%02X", b);
        EXPECT_EQ(text.substr(2 * b, 2), expected) << b;
    }
}

} // namespace
