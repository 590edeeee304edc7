#include "util/Base64.h"

#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Base64, DecodesPublishedVectorsAndOptionalPadding) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case kCases[] = {
        // The vectors of the Base64 standard.
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        // Padding is optional; a lone character holds no whole byte.
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QUI", "AB"},
        {"QQ==", "A"},
        {"QQ", "A"},
        {"Q", ""},
        {"====", ""},
        // '=' ends a group and decoding goes on with a fresh one.
        {"QQ==QUJD", "AABC"},
        {"QUI=QQ", "ABA"},
        // Line breaks and spaces are skipped anywhere.
        {"QUJD\nQUJD", "ABCABC"},
        {"QU\r\nJD Q UJD\n", "ABCABC"},
        // The URL-safe characters stand for 62 and 63.
        {"-_-_", std::string("\xFB\xFF\xBF", 3)},
        {"AP8A", std::string("\x00\xFF\x00", 3)},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(util::Base64::decode(c.text), c.bytes) << c.text;
}

TEST(Base64, CharactersOutsideTheAlphabetThrowWithTheirValue) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case kCases[] = {
        {"QU+D", "BaseN::decode: Bad character in input: 43"},
        {"QUJD/", "BaseN::decode: Bad character in input: 47"},
        {"QU\tJD", "BaseN::decode: Bad character in input: 9"},
        {std::string("QQ\0Q", 4), "BaseN::decode: Bad character in input: 0"},
        {"QQ\xC3\xA9", "BaseN::decode: Bad character in input: 195"},
    };
    for (const Case& c : kCases) {
        testing::internal::CaptureStdout();
        try {
            util::Base64::decode(c.text);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const lang::Exception& e) {
            EXPECT_EQ(e.getMessage().format(), c.message);
        }
        testing::internal::GetCapturedStdout();
    }
}

} // namespace
