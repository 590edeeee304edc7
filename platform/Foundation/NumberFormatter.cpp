/*
 * Formats an amount with a locale object made for the one call, which leaves the process's own
 * locale alone. When that locale cannot be loaded or the formatting fails, the plain two-decimal
 * text is used.
 */
#include "platform/Foundation/NumberFormatter.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <monetary.h>

namespace foundation {

std::string NumberFormatter::stringFromNumber(double amount) const {
    // Infinity and NaN are formatted as zero.
    if (!std::isfinite(amount))
        amount = 0.0;
    char text[128];
    if (!m_locale.empty()) {
        const std::string name = m_locale + ".UTF-8";
        if (locale_t locale = newlocale(LC_MONETARY_MASK | LC_NUMERIC_MASK, name.c_str(),
                                        static_cast<locale_t>(nullptr))) {
            const ssize_t length = strfmon_l(text, sizeof text, locale, "%n", amount);
            freelocale(locale);
            if (length > 0)
                return std::string(text, static_cast<size_t>(length));
        }
    }
    std::snprintf(text, sizeof text, "%.2f", amount);
    return m_locale.empty() ? std::string(text) : std::string(text) + " " + m_locale;
}

} // namespace foundation
