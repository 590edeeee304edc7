/*
 * Formats amounts through a fresh NumberFormatter for each row of a table, so no locale carries
 * over from the row before.
 */
#include "platform/Foundation/NumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(NumberFormatterTest, WritesAmountsInTheLocalesCurrency) {
    struct Case {
        const char* locale;
        double amount;
        const char* text;
    };
    // An unknown locale puts its own name after the number, an empty one leaves the bare number,
    // and NaN prints as zero.
    const Case kCases[] = {
        {"en_US", 0.99, "$0.99"},  {"en_US", 1234.5, "$1,234.50"},   {"en_GB", 0.99, "£0.99"},
        {"de_DE", 0.99, "0,99 €"}, {"de_DE", 1234.5, "1.234,50 €"},  {"xx_XX", 0.99, "0.99 xx_XX"},
        {"", 2.5, "2.50"},         {"en_US", std::nan(""), "$0.00"},
    };
    for (const Case& c : kCases) {
        foundation::NumberFormatter formatter;
        formatter.setLocale(c.locale);
        EXPECT_EQ(formatter.stringFromNumber(c.amount), c.text) << c.locale << " " << c.amount;
    }
}

} // namespace
