#pragma once

#include "lang/Formattable.h"

#include <string>

namespace lang {

/// A message pattern with numbered placeholders {0} to {9} and up to ten
/// arguments. The pattern is parsed each time the message is formatted; a
/// malformed one throws lang::FormatException then.
class Format {
public:
    static constexpr int MAX_ARGS = 10;

    Format() = default;
    explicit Format(const std::string& pattern) : m_pattern(pattern) {}
    Format(const std::string& pattern, const Formattable& a0);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1,
           const Formattable& a2);
    Format(const std::string& pattern, const Formattable& a0, const Formattable& a1,
           const Formattable& a2, const Formattable& a3);

    /// The whole formatted message.
    std::string format() const;

    /// Formats into buf of size bytes, always terminated when size > 0. Returns the
    /// length the whole message needs plus one: larger than size means it was cut.
    int format(char* buf, int size) const;

    const std::string& pattern() const { return m_pattern; }
    int argumentCount() const { return m_argc; }
    const Formattable& argument(int i) const { return m_args[i]; }

private:
    std::string m_pattern;
    int m_argc = 0;
    Formattable m_args[MAX_ARGS];
};

} // namespace lang
