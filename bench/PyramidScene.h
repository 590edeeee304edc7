#pragma once

// The box pyramid the benchmarks build: 1 x 1 m boxes over a ground whose top is at
// y = 50 m (y pointing down), the base row the smallest that holds every box, rows
// centred on x = 32 with centres 1.125 m apart, each row starting 0.05 m above the one
// below; bottom row first, left to right, so the top row may be partial.

#include <vector>

namespace bench {

struct BoxPosition {
    double x;
    double y;
};

inline std::vector<BoxPosition> pyramid(int boxes) {
    int base = 1;
    while (base * (base + 1) / 2 < boxes)
        ++base;
    std::vector<BoxPosition> placed;
    for (int row = 0; static_cast<int>(placed.size()) < boxes; ++row) {
        const int count = base - row;
        const double y = 50.0 - 0.05 - 0.5 - row * 1.05;
        const double x0 = 32.0 - (count - 1) * 1.125 / 2.0;
        for (int i = 0; i < count && static_cast<int>(placed.size()) < boxes; ++i)
            placed.push_back({x0 + i * 1.125, y});
    }
    return placed;
}

} // namespace bench
