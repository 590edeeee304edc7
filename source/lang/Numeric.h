#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Number conversions as they behaved on the original 32-bit ARM devices.
namespace lang {

/// `long` was 32 bits there; data and messages that relied on it use this type.
using Long32 = int32_t;

/// Float to int: truncates toward zero, saturates at the range and turns NaN into 0.
int32_t toInt32(double v);
uint32_t toUint32(double v);
/// The same for 64-bit integers.
int64_t toInt64(double v);

/// snprintf of one floating-point value, except that NaN prints without a sign
/// ("nan", never "-nan"). Returns what snprintf returns.
int formatFloat(char* buf, size_t size, const char* fmt, double v);
std::string formatFloat(const char* fmt, double v);

} // namespace lang
