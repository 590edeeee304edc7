/*
 * Checks how lang::Format turns a pattern and its arguments into text. Tables of patterns go
 * through make, which passes each row's arguments on to the matching constructor, and the results
 * are compared as whole strings. A broken pattern is noticed when it is formatted, not when the
 * Format is built. The later tests cover the form that writes into a caller's buffer, long output
 * and copying.
 */
#include "lang/Format.h"
#include "lang/FormatException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lang::Format;
using lang::Formattable;

// The constructor takes its arguments one by one, so the vector is spread by its size. Four is the
// most that gets through: the last branch reads args[3] and nothing beyond it.
Format make(const std::string& pattern, const std::vector<Formattable>& args) {
    switch (args.size()) {
    case 0:
        return Format(pattern);
    case 1:
        return Format(pattern, args[0]);
    case 2:
        return Format(pattern, args[0], args[1]);
    case 3:
        return Format(pattern, args[0], args[1], args[2]);
    default:
        return Format(pattern, args[0], args[1], args[2], args[3]);
    }
}

TEST(Format, FormatsPlaceholdersPicturesAndEscapes) {
    struct Case {
        const char* pattern;
        std::vector<Formattable> args;
        const char* expected;
    };
    // Only the first digit is the index: {12} picks argument 1 and prints 2. Zeros before the
    // point set the least width of the whole number, point and decimals included, so 3.14159 gives
    // 03.1 with 0000.0 but 3.1 with 000.0. Integer conversions saturate, which turns -1e12 into
    // -2147483648 under i and -1 into 0 under x.
    const Case kCases[] = {
        {"Value: {0}", {5}, "Value: 5"},
        {"Value: {0}", {0.1}, "Value: 0.1"},
        {"Value: {0}", {1234567}, "Value: 1.23457e+06"},
        {"{0,x}", {255}, "ff"},
        {"{0,X}", {255}, "FF"},
        {"{0,x}", {-1}, "0"},
        {"{0,d}", {3.9}, "3"},
        {"{0,d}", {-3.9}, "-3"},
        {"{0,i}", {-1e12}, "-2147483648"},
        {"{0,00.0}", {3.14159}, "3.1"},
        {"{0,0000.0}", {3.14159}, "03.1"},
        {"{0,#.###}", {2}, "2.000"},
        {"{0,#}", {3.14159}, "3"},
        {"{0,#.##}", {3.14159}, "3.14"},
        {"{0,.00}", {3.14159}, "3.14"},
        {"{0,000.0}", {3.14159}, "3.1"},
        {"{0,00.000}", {3.14159}, "3.142"},
        {"{00x}", {3.14159}, "3"},
        {"{0x}", {255}, "ff"},
        {"{12}", {1, 2}, "2"},
        {"{0,x}", {"abc"}, "abc"},
        {"\\{0}", {"abc"}, "{0}"},
        {"\\\\{0}", {"abc"}, "\\abc"},
        {"a\\", {}, "a"},
        {"ab{", {}, "ab{"},
        {"}", {}, "}"},
        {"{1} and {0}", {1, 2}, "2 and 1"},
        {"plain text", {}, "plain text"},
        {"{0}|{1}", {"x", Formattable()}, "x|"},
        {"{0}", {std::string("std")}, "std"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(make(c.pattern, c.args).format(), c.expected) << c.pattern;
}

TEST(Format, MalformedPatternsThrowWithPositions) {
    struct Case {
        const char* pattern;
        std::vector<Formattable> args;
        const char* message;
    };
    // Positions count from zero: in "abc {5}" the brace is at 4 and the refused index at 5.
    const Case kCases[] = {
        {"{0", {}, "Failed to format \"{0\", '}' not found after 1"},
        {"{}", {}, "Failed to format \"{}\", argument index not found at 1"},
        {"x{a}", {}, "Failed to format \"x{a}\", digit expected at 2"},
        {"{1}", {7}, "Failed to format \"{1}\", invalid argument index at 1"},
        {"abc {5}", {1}, "Failed to format \"abc {5}\", invalid argument index at 5"},
    };
    for (const Case& c : kCases) {
        const Format f = make(c.pattern, c.args);
        try {
            (void)f.format();
            ADD_FAILURE() << c.pattern << " did not throw";
        } catch (const lang::FormatException& e) {
            EXPECT_EQ(e.getMessage().format(), c.message);
        }
        // The same message fails every time it is formatted.
        EXPECT_THROW((void)f.format(), lang::FormatException) << c.pattern;
    }
}

TEST(Format, BufferFormCutsAndReportsTheFullLength) {
    const Format f("0123456789");
    char buf[4] = {'x', 'x', 'x', 'x'};
    const int result = f.format(buf, sizeof(buf));
    EXPECT_GT(result, 4);
    EXPECT_STREQ(buf, "012");

    char exact[11];
    // Ten characters and the terminating null make 11, so a result equal to the buffer size means
    // that everything fitted.
    EXPECT_EQ(f.format(exact, sizeof(exact)), 11);
    EXPECT_STREQ(exact, "0123456789");
}

TEST(Format, BufferFormCutsAnArgument) {
    const Format f("ab{0}cd", "0123456789");
    // Two characters, ten of the argument and the terminator make 13; the trailing cd, beyond the
    // cut, is not counted.
    char buf[6];
    // The argument's full length counts even though it was cut.
    EXPECT_EQ(f.format(buf, sizeof(buf)), 13);
    EXPECT_STREQ(buf, "ab012");
}

TEST(Format, LongMessagesComeBackWhole) {
    const std::string longText(1500, 'q');
    EXPECT_EQ(Format("<{0}>", longText).format(), "<" + longText + ">");
}

TEST(Format, HugeFixedPointNumberDoesNotOverrun) {
    const std::string text = Format("{0,#}", 1e40).format();
    EXPECT_EQ(text.size(), 41u);
    // Only the leading digits are compared because the nearest double is not exactly 1e40.
    EXPECT_EQ(text.substr(0, 5), "10000");
}

TEST(Format, CopiesAreDeep) {
    Format a("{0}", "one");
    Format b = a;
    a = Format("{0}", "two");
    EXPECT_EQ(b.format(), "one");
    EXPECT_EQ(a.format(), "two");
}

} // namespace
