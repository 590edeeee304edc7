/*
 * Reads the number in 64 bits, so a value outside the int range is clamped before the cast.
 */
#include "lang/Integer.h"

#include <climits>
#include <cstdlib>

namespace lang {

int Integer::parse(const char* str, char** end, int* /*unused*/) {
    const long long v = std::strtoll(str, end, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace lang
