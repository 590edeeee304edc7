#pragma once

#include "audio/AudioConfiguration.h"
#include "lang/Object.h"

namespace audio {

/// The input of a platform without sound recording: it checks its configuration and
/// records nothing.
class AudioInputImpl : public lang::Object {
public:
    explicit AudioInputImpl(const AudioConfiguration& config);

    bool startInput() { return true; }
    void stopInput() {}
};

} // namespace audio
