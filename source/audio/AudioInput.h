#pragma once

#include "audio/AudioConfiguration.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

namespace audio {

class AudioInputImpl;

/// The sound input of the game. On this platform it records nothing.
class AudioInput : public lang::Object {
public:
    /// Throws lang::Exception for a configuration an input cannot use.
    explicit AudioInput(const AudioConfiguration& config);
    ~AudioInput() override;

    /// Always true.
    bool startInput();
    void stopInput();

private:
    lang::Ptr<AudioInputImpl> m_impl;
};

} // namespace audio
