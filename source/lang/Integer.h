#pragma once

namespace lang {

class Integer {
public:
    /// Parses a base-10 integer like strtol, saturating at the 32-bit range.
    /// end, when given, receives the first unused character (str itself when no
    /// digits were read). The last argument is accepted and never used.
    static int parse(const char* str, char** end, int* unused = nullptr);
};

} // namespace lang
