#pragma once

namespace math {

/// The process-wide source of random numbers. It is unguarded: call it from the
/// main thread only. Every run produces the same sequence.
class RandomUtil {
public:
    /// The next number in [0, 1).
    static double random();
};

} // namespace math
