#pragma once

#include "lang/Numeric.h"

#include <cstdint>

/// 0xAARRGGBB of components in 0 to 255, each converted toward zero and shifted into
/// place unmasked, so a value out of range spills into its neighbours.
inline uint32_t colourWord(float a, float r, float g, float b) {
    const auto component = [](float value, int shift) {
        return static_cast<uint32_t>(lang::toInt32(static_cast<double>(value))) << shift;
    };
    return component(a, 24) | component(r, 16) | component(g, 8) | component(b, 0);
}
