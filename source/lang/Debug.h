#pragma once

namespace lang {

/// The program's only log: printf-style text written to standard output as it is,
/// without prefix or line break. Messages are cut at 1999 characters.
class Debug {
public:
    static void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};

} // namespace lang
