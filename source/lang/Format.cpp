/*
 * Fills numbered placeholders in a pattern with up to four stored arguments. The constructors only
 * store; the pattern is parsed, and its errors thrown as FormatException, when format runs. The
 * string version calls the buffer version with ever larger buffers until the result fits.
 */
#include "lang/Format.h"

#include "lang/Character.h"
#include "lang/FormatException.h"
#include "lang/throwError.h"

#include <vector>

namespace lang {

Format::Format(const std::string& pattern, const Formattable& a0) : m_pattern(pattern), m_argc(1) {
    m_args[0] = a0;
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1)
    : m_pattern(pattern), m_argc(2) {
    m_args[0] = a0;
    m_args[1] = a1;
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1,
               const Formattable& a2)
    : m_pattern(pattern), m_argc(3) {
    m_args[0] = a0;
    m_args[1] = a1;
    m_args[2] = a2;
}

Format::Format(const std::string& pattern, const Formattable& a0, const Formattable& a1,
               const Formattable& a2, const Formattable& a3)
    : m_pattern(pattern), m_argc(4) {
    m_args[0] = a0;
    m_args[1] = a1;
    m_args[2] = a2;
    m_args[3] = a3;
}

namespace {
// The faulty pattern goes in as an argument, so its own braces are not parsed again. Positions
// count from zero: "a{x}" reports 2.
[[noreturn]] void patternError(const char* what, const std::string& pattern, size_t pos) {
    throwError(FormatException(Format(what, pattern, static_cast<double>(pos))));
}
} // namespace

int Format::format(char* buf, int size) const {
    const std::string& p = m_pattern;
    const size_t n = p.size();
    int out = 0;
    bool escaped = false;
    size_t i = 0;
    while (out < size && i < n) {
        const char c = p[i];
        if (c == '{' && !escaped && i + 1 < n) {
            const size_t close = p.find('}', i + 1);
            if (close == std::string::npos)
                patternError("Failed to format \"{0}\", '}' not found after {1}", p, i + 1);
            if (close == i + 1)
                patternError("Failed to format \"{0}\", argument index not found at {1}", p, i + 1);
            if (!Character::isDigit(static_cast<unsigned char>(p[i + 1])))
                patternError("Failed to format \"{0}\", digit expected at {1}", p, i + 1);
            // The index is a single digit. For "{0}" spec lands on the closing brace, and a comma
            // after the digit is stepped over; the argument gets the pattern and this position.
            const int index = p[i + 1] - '0';
            if (index >= m_argc)
                patternError("Failed to format \"{0}\", invalid argument index at {1}", p, i + 1);
            size_t spec = i + 2;
            if (spec < n && p[spec] == ',')
                ++spec;
            out += m_args[index].format(buf + out, size - out, p, static_cast<int>(spec));
            i = close + 1;
        } else if (!escaped && c == '\\') {
            // A backslash makes the next character plain text: "\{0}" comes out as {0}, and a
            // doubled backslash as one.
            escaped = true;
            ++i;
        } else {
            buf[out++] = c;
            escaped = false;
            ++i;
        }
    }
    if (size > 0)
        buf[out < size ? out : size - 1] = 0;
    // Counts the terminating zero. A full buffer gives at least size + 1, which tells the caller
    // to retry: with 512 bytes, 511 characters return 512 and fit, while 512 return 513.
    return out + 1;
}

std::string Format::format() const {
    std::vector<char> buf(512);
    int needed = format(buf.data(), static_cast<int>(buf.size()));
    while (needed > static_cast<int>(buf.size())) {
        buf.resize(buf.size() * 2);
        needed = format(buf.data(), static_cast<int>(buf.size()));
    }
    return std::string(buf.data(), static_cast<size_t>(needed - 1));
}

} // namespace lang
