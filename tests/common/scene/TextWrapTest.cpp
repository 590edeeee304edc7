/*
 * Checks wrapText with a measuring function that gives each code point the same width, so that the
 * expected lines and the widest line follow from counting characters.
 */
#include "scene/TextWrap.h"
#include "lang/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every code point is 10 pixels wide; a string that is not whole code points fails.
int tenPerCodePoint(const std::string& s) {
    const std::u32string u = lang::string::toUTF32string(s);
    EXPECT_EQ(lang::string::toUTF8string(u), s) << "a measured piece splits a character";
    return static_cast<int>(u.size()) * 10;
}

// "ab cd" needs 50 pixels, so at 45 it breaks at the space, which is dropped, while a hyphen stays
// on the line it ends. "abcdefg" has no separator and is cut after three characters, 30 of the 35
// pixels. An empty text gives no line at all.
TEST(TextWrapTest, LinesBreakAtSeparatorsAndLineFeeds) {
    const struct {
        const char* text;
        float width;
        std::vector<std::string> lines;
        int widest;
    } kCases[] = {
        {"ab cd", 100.f, {"ab cd"}, 50},
        {"ab cd", 45.f, {"ab", "cd"}, 20},
        {"ab   cd", 45.f, {"ab", "cd"}, 20},
        {"ab-cd", 45.f, {"ab-", "cd"}, 30},
        {"a\nb", 100.f, {"a", "b"}, 10},
        {"a\n\nb", 100.f, {"a", "", "b"}, 10},
        {"abcdefg", 35.f, {"abc", "def", "g"}, 30},
        {"abc", 5.f, {"a", "b", "c"}, 10},
        {"ab\u200Bcd", 35.f, {"ab", "cd"}, 20},
        {"", 100.f, {}, 0},
    };
    for (const auto& c : kCases) {
        const WrappedText wrapped = wrapText(c.text, c.width, tenPerCodePoint);
        EXPECT_EQ(wrapped.lines, c.lines) << c.text << " in " << c.width;
        EXPECT_EQ(wrapped.widestLine, c.widest) << c.text << " in " << c.width;
    }
}

TEST(TextWrapTest, CharactersOutsideTheBasicPlaneStayWhole) {
    // U+1F600 is four UTF-8 bytes and two UTF-16 units; it counts as one code point.
    const std::string face = "\xF0\x9F\x98\x80";
    // Two faces take 20 of the 25 pixels and a third would need 30, so the break falls between
    // whole faces.
    const WrappedText wrapped = wrapText(face + face + face + " x", 25.f, tenPerCodePoint);
    EXPECT_EQ(wrapped.lines, (std::vector<std::string>{face + face, face, "x"}));
    EXPECT_EQ(wrapped.widestLine, 20);
}

// The space gets a line of its own here, and the final line feed adds no empty line.
TEST(TextWrapTest, AWidthNoCharacterFitsStillEndsWithOneCharacterALine) {
    for (const float width : {0.f, -5.f}) {
        const WrappedText wrapped = wrapText("ab c\n", width, tenPerCodePoint);
        EXPECT_EQ(wrapped.lines, (std::vector<std::string>{"a", "b", " ", "c"})) << width;
    }
}

} // namespace
