/*
 * Checks a sample layout before an output or input uses it: the tests run in order, the first that
 * fails picks the message, and a single throw at the end adds the owner's name.
 */
#include "audio/AudioConfiguration.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace audio {

void validateConfiguration(const AudioConfiguration& config, const char* owner) {
    // Rates must match exactly: 44100 passes, 44000 does not.
    static const int kRates[] = {8000,  11025, 12000, 16000, 22050, 24000,
                                 32000, 44100, 48000, 64000, 88200, 96000};
    const char* problem = nullptr;
    if (config.channels != 1 && config.channels != 2)
        problem = "Unsupported count of channels while creating ";
    else if (config.bitsPerSample != 8 && config.bitsPerSample != 16)
        problem = "Unsupported bits per sample while creating ";
    else if (std::find(std::begin(kRates), std::end(kRates), config.samplesPerSecond) ==
             std::end(kRates))
        problem = "Unsupported samples per second while creating ";
    // Null here means that all three tests passed.
    if (problem)
        lang::throwError(lang::Exception(lang::Format(std::string(problem) + owner)));
}

} // namespace audio
