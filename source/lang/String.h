#pragma once

#include <string>
#include <vector>

/// Helpers on byte strings. UTF-8 text is a byte string, UTF-16 text a string of
/// native-order 16-bit units and code points a string of 32-bit units. The
/// conversions never fail: input that does not decode is left out.
namespace lang::string {

/// Only the ASCII letters change; other bytes stay as they are.
std::string tolower(const std::string& text);
std::string toupper(const std::string& text);

/// The text without leading and trailing spaces, line feeds, tabs and carriage returns.
std::string trim(const std::string& text);

/// The fields between occurrences of separator, empty ones included; the text after
/// the last separator is always the final field. An empty separator gives the whole
/// text as the only field.
std::vector<std::string> split(const std::string& text, const std::string& separator);

std::string toUTF8string(const std::u16string& text);
/// Code points of 0x200000 and above are left out.
std::string toUTF8string(const std::u32string& codepoints);
std::u16string toUTF16string(const std::string& text);
std::u32string toUTF32string(const std::string& text);

} // namespace lang::string
