#pragma once

#include "audio/AudioConfiguration.h"
#include "audio/AudioMixer.h"
#include "lang/Mutex.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/Thread.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace audio {

/// The output on OpenAL: one source fed by six queued buffers, which a refill thread
/// mixes anew as the source plays them. Joins the audio session, whose interruptions
/// stop and restart every live output.
class AudioOutputImpl : public lang::Object {
public:
    static constexpr int BUFFER_COUNT = 6;
    /// Buffers last about this fraction of a second.
    static constexpr int BUFFERS_PER_SECOND = 40;
    /// The refill thread mixes once this many buffers have been played.
    static constexpr int REFILL_THRESHOLD = 2;

    /// Throws lang::Exception for a configuration it cannot play ("Unsupported ... while
    /// creating AudioOutput") and when no OpenAL device or context can be made.
    explicit AudioOutputImpl(const AudioConfiguration& config);
    AudioOutputImpl(const AudioOutputImpl&) = delete;
    AudioOutputImpl& operator=(const AudioOutputImpl&) = delete;
    ~AudioOutputImpl() override;

    bool startOutput();
    void stopOutput();
    bool isStarted() const { return m_started.load(); }

    AudioMixer& mixer() { return m_mixer; }
    const AudioMixer& mixer() const { return m_mixer; }

    void setMasterVolume(float volume);
    float getMasterVolume() const { return m_masterVolume; }

    /// Bytes per buffer: a fortieth of a second of frames, rounded up to whole frames
    /// and then to a power of two.
    static unsigned int bufferSizeFor(const AudioConfiguration& config);
    unsigned int bufferSize() const { return m_bufferSize; }
    /// How long the refill thread waits between checks: a quarter of a buffer's length.
    unsigned int refillWaitMillis() const { return m_waitMillis; }

    /// Outputs started and not yet stopped, in the whole process.
    static std::atomic<int> s_outputStartedCount;

    /// The refill loop: runs while started.
    void threadFunc();

private:
    AudioConfiguration m_config;
    AudioMixer m_mixer;
    lang::Ptr<lang::Thread> m_thread;
    lang::Mutex m_mutex;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    ALuint m_buffers[BUFFER_COUNT] = {};
    ALuint m_source = 0;
    ALenum m_format = 0;
    float m_masterVolume = -1.0f;
    float m_minGain = 0.0f;
    float m_maxGain = 1.0f;
    unsigned int m_bufferSize = 0;
    unsigned int m_waitMillis = 1;
    std::vector<uint8_t> m_mixBuffer;
    std::atomic<bool> m_started{false};

    void fillBuffer();
    /// Mixes one buffer and hands it to OpenAL's buffer name.
    void mixInto(ALuint buffer);

    static void interruptionListener(void* userData, uint32_t state);
};

} // namespace audio
