/*
 * Holds a rectangle as four public edges and derives width and height from them by subtraction.
 */
#pragma once

#include <cstdint>

namespace gr {

/// Integer rectangle in pixels; right and bottom are exclusive.
class Rect {
public:
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    Rect() = default;
    /// (0, 0, w, h).
    Rect(int32_t w, int32_t h) : right(w), bottom(h) {}
    Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    void setLeft(int32_t v) { left = v; }
    void setTop(int32_t v) { top = v; }
    void setRight(int32_t v) { right = v; }
    void setBottom(int32_t v) { bottom = v; }

    // The edges are not checked for order, so right below left gives a negative width: left 10 and
    // right 4 give -6.
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }

    bool operator==(const Rect& o) const = default;
};

} // namespace gr
