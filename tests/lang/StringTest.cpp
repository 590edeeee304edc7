/*
 * Checks the lang::string helpers for byte strings and for conversions between UTF-8, UTF-16 and
 * UTF-32. Case changes and trimming act on ASCII characters and leave other bytes alone. The
 * conversions do not report errors: what they cannot decode or encode is left out and the rest
 * goes through.
 */
#include "lang/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace str = lang::string;

// The list holds unsigned char because constants above 0x7F would not convert to a signed char
// inside braces.
std::string bytes(std::initializer_list<unsigned char> list) {
    return std::string(list.begin(), list.end());
}

TEST(String, CaseChangesOnlyAsciiLetters) {
    // In Latin-1 the bytes E9 and C9 are one letter in both cases, so a locale-aware conversion
    // could change them.
    const std::string text = "Photo_01." + bytes({0xE9, 0xC9, 0xFF}) + "JPEG";
    EXPECT_EQ(str::toupper(text), "PHOTO_01." + bytes({0xE9, 0xC9, 0xFF}) + "JPEG");
    EXPECT_EQ(str::tolower(text), "photo_01." + bytes({0xE9, 0xC9, 0xFF}) + "jpeg");
    EXPECT_EQ(str::toupper(""), "");
}

TEST(String, TrimRemovesOuterBlanksOnly) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case kCases[] = {
        {"   \t", ""}, {"", ""},           {" \r\n a b \t\r\n", "a b"},
        {"x", "x"},    {"\vx\v", "\vx\v"}, // only space, line feed, tab and carriage return count
    };
    for (const Case& c : kCases)
        EXPECT_EQ(str::trim(c.text), c.expected) << '"' << c.text << '"';
}

TEST(String, SplitKeepsEmptyFieldsAndTheLastOne) {
    using Fields = std::vector<std::string>;
    struct Case {
        const char* text;
        const char* separator;
        Fields expected;
    };
    // Each separator found ends one field and the rest forms the last, so a lone comma gives two
    // empty fields. The search runs from the left: a:::b splits at the first two colons and leaves
    // :b.
    const Case kCases[] = {
        {"a.b..c", ".", {"a", "b", "", "c"}},
        {"", ".", {""}},
        {"a,b,", ",", {"a", "b", ""}},
        {",", ",", {"", ""}},
        {"a::b:c", "::", {"a", "b:c"}},
        {"a:::b", "::", {"a", ":b"}},
        {"abc", ".", {"abc"}},
        {"a.b", "", {"a.b"}}, // an empty separator must still end
    };
    for (const Case& c : kCases)
        EXPECT_EQ(str::split(c.text, c.separator), c.expected)
            << '"' << c.text << "\" at \"" << c.separator << '"';
}

TEST(String, Utf8ToUtf16SkipsUndecodableBytes) {
    struct Case {
        std::string utf8;
        std::u16string expected;
    };
    // The four-byte case is U+1F600: less 0x10000 that is 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    const Case kCases[] = {
        {"", u""},
        {bytes({0x41, 0xFF, 0x42}), {0x0041, 0x0042}},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), {0xD83D, 0xDE00}},
        {bytes({0xC3, 0xA9, 0x80, 0x41}), {0x00E9, 0x0041}},
        {bytes({0x41, 0xE2, 0x82}), {0x0041}}, // a cut sequence leaves nothing
        {bytes({0xE2, 0x82, 0xAC}), {0x20AC}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(str::toUTF16string(c.utf8), c.expected) << testing::PrintToString(c.utf8);
}

TEST(String, Utf16ToUtf8) {
    struct Case {
        std::u16string utf16;
        std::string expected;
    };
    const Case kCases[] = {
        {u"", ""},
        {{0xD83D, 0xDE00}, bytes({0xF0, 0x9F, 0x98, 0x80})},
        {{0xD83D}, ""},                        // a final high surrogate is dropped
        {{0xDC00}, bytes({0xED, 0xB0, 0x80})}, // a lone low surrogate is encoded
        {{0x0041, 0x00E9}, bytes({0x41, 0xC3, 0xA9})},
        {{0x0041, 0xD83D}, "A"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(str::toUTF8string(c.utf16), c.expected) << testing::PrintToString(c.utf16);
}

TEST(String, CodePointsToUtf8AndBack) {
    // Four UTF-8 bytes carry 21 bits, so 0x200000 is dropped, while 0x1FFFFF is still written
    // although Unicode ends at 0x10FFFF.
    EXPECT_EQ(str::toUTF8string(std::u32string{0x41, 0x200000, 0x42}), "AB");
    EXPECT_EQ(str::toUTF8string(std::u32string{0x1FFFFF}), bytes({0xF7, 0xBF, 0xBF, 0xBF}));
    EXPECT_EQ(str::toUTF32string(bytes({0x41, 0xC3, 0xA9, 0x80, 0xF0, 0x9F, 0x98, 0x80})),
              (std::u32string{0x41, 0xE9, 0x1F600}));
    EXPECT_EQ(str::toUTF32string(bytes({0xC0, 0x80})), std::u32string(1, 0)); // over-long form
    const std::string text = "Grüße, " + bytes({0xF0, 0x9F, 0x98, 0x80});
    EXPECT_EQ(str::toUTF8string(str::toUTF32string(text)), text);
    EXPECT_EQ(str::toUTF8string(str::toUTF16string(text)), text);
}

} // namespace
