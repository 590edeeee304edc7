#pragma once

namespace audio {

/// The sample layout of an output, an input or a raw clip.
struct AudioConfiguration {
    /// 1 or 2.
    int channels;
    /// 8 or 16 for outputs and raw clips.
    int bitsPerSample;
    int samplesPerSecond;
};

} // namespace audio
