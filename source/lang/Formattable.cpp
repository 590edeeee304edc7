/*
 * Turns one message argument into text. format chooses by kind: a string is taken as it is, a
 * number goes through formatNumber, which reads its picture from the pattern up to the closing
 * brace. The text is then copied into the caller's buffer, cut if need be, and its full length
 * returned.
 */
#include "lang/Formattable.h"

#include "lang/Numeric.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lang {

std::string Formattable::formatNumber(const std::string& pattern, int specStart) const {
    int width = 0;
    int decimals = 0;
    bool fixed = false;
    bool point = false;
    for (size_t i = static_cast<size_t>(specStart); i < pattern.size() && pattern[i] != '}'; ++i) {
        const char c = pattern[i];
        switch (c) {
        case '#':
            if (point)
                ++decimals;
            else
                fixed = true;
            break;
        // Zeros before the point set the minimum width, zeros after it the decimals: 000 gives
        // %03.0f and prints 7 as 007, while #.00 gives %.2f.
        case '0':
            if (point) {
                ++decimals;
            } else {
                ++width;
                fixed = true;
            }
            break;
        case '.':
            point = true;
            break;
        case 'x':
        case 'X':
        case 'd':
        case 'i': {
            // A letter ends the scan at once and drops any width or decimals read before it.
            char buf[32];
            if (c == 'x')
                std::snprintf(buf, sizeof(buf), "%x", toUint32(m_number));
            else if (c == 'X')
                std::snprintf(buf, sizeof(buf), "%X", toUint32(m_number));
            else
                std::snprintf(buf, sizeof(buf), "%d", toInt32(m_number));
            return buf;
        }
        default:
            break;
        }
    }
    char fmt[32];
    // A picture without # or 0 falls back to %g, so 2.50 prints as 2.5.
    if (!fixed && decimals == 0)
        std::snprintf(fmt, sizeof(fmt), "%%g");
    else if (width == 0)
        std::snprintf(fmt, sizeof(fmt), "%%.%if", decimals);
    else
        std::snprintf(fmt, sizeof(fmt), "%%0%i.%if", width, decimals);
    // Grows past the usual 31 characters instead of cutting a huge fixed-point number.
    return formatFloat(fmt, m_number);
}

int Formattable::format(char* dst, int capacity, const std::string& pattern, int specStart) const {
    std::string text;
    switch (m_kind) {
    case VALUE_NUMBER:
        text = formatNumber(pattern, specStart);
        break;
    case VALUE_STRING:
        text = m_text;
        break;
    default:
        // An empty argument leaves dst untouched, without even a terminator.
        return 0;
    }
    const int len = static_cast<int>(text.size());
    const int copied = std::min(len, std::max(capacity, 0));
    if (copied > 0)
        std::memcpy(dst, text.data(), static_cast<size_t>(copied));
    // A cut text gives up its last copied byte to the terminator: hello with capacity 4 leaves hel
    // and returns 5.
    if (len < capacity)
        dst[len] = 0;
    else if (capacity > 0)
        dst[capacity - 1] = 0;
    return len;
}

} // namespace lang
