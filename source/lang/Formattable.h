#pragma once

#include <string>

namespace lang {

/// One argument of a lang::Format: empty, a number or a string.
class Formattable {
public:
    enum Kind { VALUE_NONE = 0, VALUE_NUMBER = 1, VALUE_STRING = 2 };

    Formattable() = default;
    Formattable(double v) : m_number(v), m_kind(VALUE_NUMBER) {}
    Formattable(const std::string& s) : m_text(s), m_kind(VALUE_STRING) {}
    Formattable(const char* s) : m_text(s ? s : ""), m_kind(VALUE_STRING) {}

    Kind kind() const { return static_cast<Kind>(m_kind); }
    double number() const { return m_number; }
    const std::string& text() const { return m_text; }

    /// Writes the argument's text into dst (at most capacity bytes, terminated when
    /// it fits), reading a number's picture from pattern at specStart.
    /// Returns the full length of the text, which may exceed what was written.
    int format(char* dst, int capacity, const std::string& pattern, int specStart) const;

private:
    double m_number = 0.0;
    std::string m_text;
    int m_kind = VALUE_NONE;

    std::string formatNumber(const std::string& pattern, int specStart) const;
};

} // namespace lang
