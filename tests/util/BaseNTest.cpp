/*
 * Runs the block codec with a 64-character alphabet, encoding and decoding the same pairs so that
 * padding is checked both ways, and checks that the constructor aborts on an alphabet it cannot
 * index.
 */
#include "util/BaseN.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kStandardAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

TEST(BaseN, BlockEncoderPadsAShortLastBlock) {
    const util::BaseN<3, 4> codec(kStandardAlphabet);
    struct Case {
        const char* bytes;
        const char* text;
    };
    const Case kCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(codec.encode(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(codec.decode(c.text), c.bytes) << c.text;
    }
    // The size is in bits per character: 3 bytes over 4 characters give 24 / 4 = 6, and 1 byte
    // over 2 gives 8 / 2 = 4.
    EXPECT_EQ((util::BaseN<3, 4>::sm_encodedBlockSize), 6);
    EXPECT_EQ((util::BaseN<1, 2>::sm_encodedBlockSize), 4);
}

using BaseNDeathTest = testing::Test;

TEST_F(BaseNDeathTest, AlphabetMustFitTheBlockSizeAndTheTable) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Base16Codec = util::BaseN<1, 2>;
    EXPECT_DEATH(Base16Codec("0123456789abcde"),
                 "m_alphabet.size\\(\\) == 1u << sm_encodedBlockSize");
    // Sixteen characters pass the size check, so 0xE9 gets as far as the table's bound.
    EXPECT_DEATH(Base16Codec("0123456789abcde\xE9"), "chr < sizeof\\(m_decode\\)");
}

} // namespace
