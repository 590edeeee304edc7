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

/// Throws lang::Exception unless the configuration is one an output or input can use:
/// 1 or 2 channels, 8 or 16 bits, and a rate from 8000 to 96000 Hz of the usual set.
/// owner names the class in the message, such as "AudioOutput".
void validateConfiguration(const AudioConfiguration& config, const char* owner);

} // namespace audio
