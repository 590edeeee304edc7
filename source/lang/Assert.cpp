/*
 * Reports a failed assertion and aborts, flushing standard output first because abort need not do
 * so.
 */
#include "lang/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace lang {

void assertionFailed(const char* expr, const char* file, int line) {
    std::fflush(stdout);
    std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", expr, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace lang
