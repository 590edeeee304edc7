#pragma once

#include <cstdint>
#include <functional>

namespace lang {

/// Wall-clock time since the Unix epoch; moves with the system clock.
class System {
public:
    static int64_t currentTimeMillis();
    static int64_t currentTimeMicros();

    /// Microseconds since the epoch.
    using Source = std::function<int64_t()>;
    /// Test seam: both clocks read the source instead of the system clock. An empty
    /// source returns to the system clock.
    static void setSource(Source source);

    /// The same conversions from a seconds and microseconds pair.
    static int64_t toMillis(int64_t seconds, int64_t micros) {
        return seconds * 1000 + micros / 1000;
    }
    static int64_t toMicros(int64_t seconds, int64_t micros) { return seconds * 1000000 + micros; }
};

} // namespace lang
