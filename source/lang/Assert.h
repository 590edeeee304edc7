#pragma once

// Assertions guard programming errors that no input can reach. They stay on in every
// build type, print the failed expression and stop the process.
namespace lang {
[[noreturn]] void assertionFailed(const char* expr, const char* file, int line);
} // namespace lang

#define LANG_ASSERT(expr)                                                                          \
    ((expr) ? static_cast<void>(0) : ::lang::assertionFailed(#expr, __FILE__, __LINE__))
