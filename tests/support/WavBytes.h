#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

/// A WAV file of 16-bit mono samples at 22050 Hz, a ramp of the given count, whose data
/// chunk claims dataBytes (by default what it holds).
inline std::vector<uint8_t> monoWav(int samples, int64_t dataBytes = -1) {
    std::vector<uint8_t> b;
    b.reserve(44 + static_cast<size_t>(samples) * 2);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint32_t bytes = static_cast<uint32_t>(samples) * 2;
    tag("RIFF");
    u32(36 + bytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes < 0 ? bytes : static_cast<uint32_t>(dataBytes));
    for (int i = 0; i < samples; ++i)
        u16(static_cast<uint32_t>(i * 37));
    return b;
}

} // namespace testsupport
