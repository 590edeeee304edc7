#pragma once

#include <cstdint>

namespace framework {

/// One touch as the platform reports it. The id is the platform's own touch object
/// and stays the same for the whole life of the touch; positions are in pixels.
struct TouchEvent {
    const void* id = nullptr;
    int32_t x = 0;
    int32_t y = 0;

    /// The same touch, wherever it is now.
    friend bool operator==(const TouchEvent& a, const TouchEvent& b) { return a.id == b.id; }
};

} // namespace framework
