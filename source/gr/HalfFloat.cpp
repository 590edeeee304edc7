#include "gr/HalfFloat.h"

#include <bit>

namespace gr {

float halfToFloat(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    const uint32_t exp = (h >> 10) & 0x1F;
    uint32_t mant = h & 0x3FF;
    if (exp == 0x1F)
        return std::bit_cast<float>(sign | 0x7F800000u | (mant << 13));
    if (exp != 0)
        return std::bit_cast<float>(sign | ((exp + 127 - 15) << 23) | (mant << 13));
    if (mant == 0)
        return std::bit_cast<float>(sign);
    // Subnormal: shift the mantissa up until its leading bit is the implicit one.
    uint32_t e = 127 - 15 + 1;
    while ((mant & 0x400) == 0) {
        mant <<= 1;
        --e;
    }
    return std::bit_cast<float>(sign | (e << 23) | ((mant & 0x3FF) << 13));
}

uint16_t floatToHalf(float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const uint32_t abs = bits & 0x7FFFFFFF;
    if (abs > 0x7F800000)
        return static_cast<uint16_t>(sign | 0x7E00);
    if (abs == 0x7F800000)
        return static_cast<uint16_t>(sign | 0x7C00);
    const uint32_t exp = abs >> 23;
    if (exp > 127 - 15) {
        // Normal range: rebias, add half an ulp, truncate; a carry may reach infinity.
        const uint32_t h = (abs - ((127u - 15u) << 23) + 0x1000) >> 13;
        return static_cast<uint16_t>(sign | (h >= 0x7C00 ? 0x7C00 : h));
    }
    // Subnormal range: units of 2^-24.
    const uint32_t shift = 126 - exp;
    if (shift > 24)
        return 0;
    const uint32_t mant = (abs & 0x7FFFFF) | 0x800000;
    const uint32_t h = (mant + (1u << (shift - 1))) >> shift;
    return h == 0 ? 0 : static_cast<uint16_t>(sign | h);
}

} // namespace gr
