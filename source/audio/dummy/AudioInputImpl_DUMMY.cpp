/*
 * Backs AudioInput with an implementation that only validates the configuration; starting then
 * reports success without recording, and stopping does nothing.
 */
#include "audio/dummy/AudioInputImpl_DUMMY.h"

#include "audio/AudioInput.h"

namespace audio {

AudioInputImpl::AudioInputImpl(const AudioConfiguration& config) {
    validateConfiguration(config, "AudioInput");
}

AudioInput::AudioInput(const AudioConfiguration& config) : m_impl(new AudioInputImpl(config)) {}

AudioInput::~AudioInput() = default;

bool AudioInput::startInput() {
    return m_impl->startInput();
}

void AudioInput::stopInput() {
    m_impl->stopInput();
}

} // namespace audio
