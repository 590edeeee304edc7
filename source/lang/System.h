#pragma once

#include <cstdint>

namespace lang {

/// Wall-clock time since the Unix epoch; moves with the system clock.
class System {
public:
    static int64_t currentTimeMillis();
    static int64_t currentTimeMicros();

    /// The same conversions from a seconds and microseconds pair.
    static int64_t toMillis(int64_t seconds, int64_t micros) {
        return seconds * 1000 + micros / 1000;
    }
    static int64_t toMicros(int64_t seconds, int64_t micros) { return seconds * 1000000 + micros; }
};

} // namespace lang
