#pragma once

#include <cstdint>
#include <functional>

namespace quartzcore {

/// The clock that frames are measured with, in microseconds. It reads the system clock
/// unless a source is installed: a headless run installs a scripted clock so that every
/// frame's time is known in advance.
class MediaClock {
public:
    using Source = std::function<int64_t()>;

    static int64_t currentTimeMicros();
    /// An empty source returns to the system clock.
    static void setSource(Source source);
};

} // namespace quartzcore
