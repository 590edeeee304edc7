#pragma once

#include <string>

namespace foundation {

/// Formats numbers as currency amounts the way a locale writes them ("$0.99",
/// "0,99 €"), through the C library's monetary formatting of that locale.
class NumberFormatter {
public:
    /// A locale identifier such as "en_US" or "de_DE"; empty is the neutral locale.
    void setLocale(const std::string& locale) { m_locale = locale; }
    const std::string& locale() const { return m_locale; }

    /// The amount in the locale's currency format. Where the system has no data for the
    /// locale, the amount with two decimals and the locale's name after it ("0.99
    /// xx_XX"), so that a price is never shown in a currency it is not in.
    std::string stringFromNumber(double amount) const;

private:
    std::string m_locale;
};

} // namespace foundation
