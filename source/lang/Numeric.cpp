/*
 * Converts doubles to integers without an out-of-range cast, which C++ leaves undefined, and
 * prints doubles with a caller's printf format.
 */
#include "lang/Numeric.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace lang {

namespace {
template <class Int>
Int saturate(double v) {
    if (std::isnan(v))
        return 0;
    if (v <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    // The int64_t maximum becomes 2^63 as a double, one too many, so >= is needed to keep that
    // value from the cast.
    if (v >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}
} // namespace

int32_t toInt32(double v) {
    return saturate<int32_t>(v);
}
uint32_t toUint32(double v) {
    return saturate<uint32_t>(v);
}
int64_t toInt64(double v) {
    return saturate<int64_t>(v);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int formatFloat(char* buf, size_t size, const char* fmt, double v) {
    // Clears the sign bit, which printf would show as -nan.
    if (std::isnan(v))
        v = std::fabs(v);
    return std::snprintf(buf, size, fmt, v);
}
#pragma GCC diagnostic pop

std::string formatFloat(const char* fmt, double v) {
    char small[64];
    const int n = formatFloat(small, sizeof(small), fmt, v);
    if (n < 0)
        return {};
    if (static_cast<size_t>(n) < sizeof(small))
        return std::string(small, static_cast<size_t>(n));
    // n leaves out the terminator: the second pass needs n + 1 bytes, and resize drops the extra
    // one.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    formatFloat(out.data(), out.size(), fmt, v);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace lang
