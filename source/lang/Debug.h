#pragma once

#include <cstdio>

namespace lang {

/// The program's only log: printf-style text written to standard output as it is,
/// without prefix or line break. Messages are cut at 1999 characters.
class Debug {
public:
    static void printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    /// Where the log goes from now on; null drops it. A tool whose standard output is
    /// data, and which reports its own failures, keeps the log out of it.
    static void setOutput(std::FILE* out);
};

} // namespace lang
