/*
 * Checks the ASCII digit test and the parser that clamps to the range of int and reports where it
 * stopped.
 */
#include "lang/Integer.h"
#include "lang/Character.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Character, IsDigitOnlyForAsciiDigits) {
    EXPECT_TRUE(lang::Character::isDigit('7'));
    EXPECT_TRUE(lang::Character::isDigit('0'));
    EXPECT_TRUE(lang::Character::isDigit('9'));
    // The slash and the colon are the neighbours of 0 and 9 in ASCII.
    for (int c : {int{'a'}, int{' '}, int{'/'}, int{':'}, 200, -48})
        EXPECT_FALSE(lang::Character::isDigit(c)) << c;
}

TEST(Integer, ParsesLikeStrtolWithinThirtyTwoBits) {
    struct Case {
        const char* text;
        int value;
        int endOffset;
    };
    // A value out of range still consumes its digits: 2147483648 gives INT_MAX with the end at
    // offset 10. Without digits, the end stays at the start of the text.
    const Case kCases[] = {
        {"  -42x", -42, 5},
        {"abc", 0, 0},
        {"+17", 17, 3},
        {"2147483647", INT_MAX, 10},
        {"2147483648", INT_MAX, 10},
        {"-2147483649", INT_MIN, 11},
        {"99999999999999999999999", INT_MAX, 23},
    };
    for (const Case& c : kCases) {
        char* end = nullptr;
        EXPECT_EQ(lang::Integer::parse(c.text, &end, nullptr), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.endOffset) << c.text;
    }
}

TEST(Integer, EndPointerIsOptional) {
    EXPECT_EQ(lang::Integer::parse("12", nullptr), 12);
}

} // namespace
