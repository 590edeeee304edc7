/*
 * Plays the mixer's output through an OpenAL source. Starting creates the source and buffers,
 * fills and queues them, and then launches a thread that keeps remixing the played ones; stopping
 * joins that thread before it takes the OpenAL objects down. m_mutex serializes start, stop and
 * volume changes, while a process-wide list lets audio session interruptions reach the outputs.
 * The AudioOutput methods at the end forward to this implementation or to its mixer.
 */
#include "audio/OpenAL/AudioOutputImpl_OpenAL.h"

#include "audio/AudioOutput.h"
#include "lang/Assert.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Func1.h"
#include "lang/Functor.h"
#include "lang/throwError.h"
#include "platform/AudioSession/AudioSession.h"

#include <AL/alext.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

namespace audio {

namespace session = platform::audiosession;

namespace {

/// An OpenAL error after these steps is a fault of the program, not of its input.
void checkAL(const char* step) {
    // Reading the error also clears it, so a report can include errors from earlier calls that
    // were not checked.
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        lang::Debug::printf("OpenAL error 0x%x after %s\n", static_cast<unsigned>(error), step);
        lang::assertionFailed(step, __FILE__, __LINE__);
    }
}

void checkALC(ALCdevice* device, const char* step) {
    const ALCenum error = alcGetError(device);
    if (error != ALC_NO_ERROR) {
        lang::Debug::printf("OpenAL error 0x%x after %s\n", static_cast<unsigned>(error), step);
        lang::assertionFailed(step, __FILE__, __LINE__);
    }
}

/// The outputs that exist, which the session's interruption notices reach.
struct LiveOutputs {
    // Guards the list, and is held while an interruption is being passed on.
    std::mutex mutex;
    std::vector<AudioOutputImpl*> outputs;
};

LiveOutputs& liveOutputs() {
    static LiveOutputs s_live;
    return s_live;
}

/// A volume OpenAL accepts as a gain: finite and not negative.
float usableGain(float volume) {
    // NaN needs its own test because it compares false with everything and would pass the check
    // for negative values.
    if (std::isnan(volume) || volume < 0.0f)
        return 0.0f;
    return std::min(volume, FLT_MAX);
}

} // namespace

std::atomic<int> AudioOutputImpl::s_outputStartedCount{0};

// For 44100 Hz stereo at 16 bits a frame is 4 bytes: a fortieth of a second is 4410 bytes, whole
// frames make it 4412, and the next power of two is 8192.
unsigned int AudioOutputImpl::bufferSizeFor(const AudioConfiguration& config) {
    const auto frame = static_cast<unsigned>(config.channels * config.bitsPerSample / 8);
    unsigned raw = frame * static_cast<unsigned>(config.samplesPerSecond) / BUFFERS_PER_SECOND;
    raw = (raw + frame - 1) / frame * frame;
    unsigned size = 1;
    while (size < raw)
        size <<= 1;
    return size;
}

AudioOutputImpl::AudioOutputImpl(const AudioConfiguration& config) : m_config(config) {
    // Has to come first: the size calculations below divide by the frame size and the sample rate.
    validateConfiguration(config, "AudioOutput");

    static bool audioSessionInitialized = false;
    if (!audioSessionInitialized) {
        // A failure is tried again by the next output.
        const session::Status status = session::initialize(&interruptionListener, nullptr);
        audioSessionInitialized =
            status == session::Status::Success || status == session::Status::AlreadyInitialized;
    }

    m_device = alcOpenDevice(nullptr);
    if (!m_device)
        lang::throwError(lang::Exception(lang::Format("Unable to open the sound device")));
    m_context = alcCreateContext(m_device, nullptr);
    if (!m_context) {
        alcCloseDevice(m_device);
        lang::throwError(lang::Exception(lang::Format("Unable to create a sound context")));
    }
    checkALC(m_device, "alcCreateContext");

    // Any channel count other than one is treated as stereo, and any depth other than 8 bits as
    // 16.
    if (config.channels == 1)
        m_format = config.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    else
        m_format = config.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;

    m_bufferSize = bufferSizeFor(config);
    m_mixBuffer.assign(m_bufferSize, 0);
    const unsigned frameBytes = static_cast<unsigned>(config.channels * config.bitsPerSample / 8);
    const unsigned bufferMillis =
        m_bufferSize / frameBytes * 1000u / static_cast<unsigned>(config.samplesPerSecond);
    // A buffer of 8192 bytes at 44100 Hz, stereo, 16 bits lasts 46 ms, which gives a wait of 11
    // ms. The minimum of 1 keeps the refill loop from spinning on very short buffers.
    m_waitMillis = std::max(1u, bufferMillis / 4);

    // Listed last, because a constructor that throws runs no destructor and would leave a dangling
    // pointer in the list.
    LiveOutputs& live = liveOutputs();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.outputs.push_back(this);
}

AudioOutputImpl::~AudioOutputImpl() {
    {
        // Leaves the list before anything is torn down, so no interruption can restart this
        // output. The lock is released before stopOutput, which takes m_mutex; the listener takes
        // the two in the order list, then m_mutex.
        LiveOutputs& live = liveOutputs();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.outputs.erase(std::remove(live.outputs.begin(), live.outputs.end(), this),
                           live.outputs.end());
    }
    stopOutput();
    // A context must not be current when it is destroyed, and the device can be closed only after
    // its contexts are gone.
    alcMakeContextCurrent(nullptr);
    checkALC(m_device, "alcMakeContextCurrent");
    alcDestroyContext(m_context);
    checkALC(m_device, "alcDestroyContext");
    alcCloseDevice(m_device);
}

// m_mixBuffer is shared by all buffers, which works because alBufferData copies the samples before
// it returns.
void AudioOutputImpl::mixInto(ALuint buffer) {
    if (m_config.bitsPerSample == 16)
        m_mixer.mixUnlimited16(m_config, m_mixBuffer.data(), m_bufferSize);
    else
        m_mixer.mixUnlimited8(m_config, m_mixBuffer.data(), m_bufferSize);
    alBufferData(buffer, m_format, m_mixBuffer.data(), static_cast<ALsizei>(m_bufferSize),
                 m_config.samplesPerSecond);
}

bool AudioOutputImpl::startOutput() {
    m_mutex.lock();
    // A second start while running changes nothing and still returns true.
    if (!m_started.load()) {
        m_started.store(true);
        ++s_outputStartedCount;
        m_mixer.start();

        session::setCategory(session::Category::AmbientSound);
        session::setActive(true);

        alcMakeContextCurrent(m_context);
        checkALC(m_device, "alcMakeContextCurrent");
        alcProcessContext(m_context);
        checkALC(m_device, "alcProcessContext");
        alGenBuffers(BUFFER_COUNT, m_buffers);
        checkAL("alGenBuffers");
        alGenSources(1, &m_source);
        checkAL("alGenSources");

        alGetSourcef(m_source, AL_MIN_GAIN, &m_minGain);
        alGetSourcef(m_source, AL_MAX_GAIN, &m_maxGain);
        // -1 means that no volume was ever set, as setMasterVolume stores no negative value. A
        // volume set before the start is kept and applied below.
        if (m_masterVolume == -1.0f)
            m_masterVolume = m_maxGain;
        alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(m_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSource3f(m_source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
        // No rolloff, and a position relative to the listener, keep distance from changing the
        // loudness.
        alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(m_source, AL_GAIN, m_masterVolume);

        // All buffers are filled and queued before playing, so the source has sound until the
        // first refill.
        for (ALuint buffer : m_buffers)
            mixInto(buffer);
        alSourceQueueBuffers(m_source, BUFFER_COUNT, m_buffers);
        checkAL("alSourceQueueBuffers");
        alSourcePlay(m_source);
        checkAL("alSourcePlay");

        // Created last: the thread uses the source, the buffers and m_mixBuffer without taking
        // m_mutex, so they must be ready by now.
        m_thread = new lang::Thread(
            lang::Functor(new lang::Func1<void, void (AudioOutputImpl::*)(), AudioOutputImpl*>(
                &AudioOutputImpl::threadFunc, this)),
            true);
        m_thread->setPriority(m_thread->priority() + 5);
    }
    m_mutex.unlock();
    return true;
}

void AudioOutputImpl::stopOutput() {
    m_mutex.lock();
    if (m_started.load()) {
        // Cleared before the join, or the thread's loop would never end. The join happens with
        // m_mutex held, so the refill path must not lock that mutex.
        m_started.store(false);
        --s_outputStartedCount;
        // Joins the refill thread, which ends at its next check of the flag.
        m_thread = nullptr;

        // Another output's start may have made its own context current meanwhile.
        alcMakeContextCurrent(m_context);
        alSourceStop(m_source);
        checkAL("alSourceStop");
        ALint state = AL_PLAYING;
        // Waits for the source to leave the playing state, for at most 1000 sleeps of 1 ms.
        for (int i = 0; i < 1000; ++i) {
            alGetSourcei(m_source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING)
                break;
            lang::Thread::sleep(1);
        }
        // Detaches the queue; OpenAL refuses to delete buffers that are still attached to a
        // source.
        alSourcei(m_source, AL_BUFFER, 0);
        checkAL("alSourcei(AL_BUFFER)");
        alDeleteSources(1, &m_source);
        checkAL("alDeleteSources");
        alDeleteBuffers(BUFFER_COUNT, m_buffers);
        checkAL("alDeleteBuffers");

        m_mixer.stop();
        // The session is shared by the whole process, so only the last output to stop deactivates
        // it.
        if (s_outputStartedCount.load() == 0)
            session::setActive(false);

        alcMakeContextCurrent(nullptr);
        checkALC(m_device, "alcMakeContextCurrent");
        alcSuspendContext(m_context);
    }
    m_mutex.unlock();
}

void AudioOutputImpl::setMasterVolume(float volume) {
    const float gain = usableGain(volume);
    m_mutex.lock();
    // The source exists only while started; otherwise the gain is just stored for the next start.
    if (m_started.load()) {
        alcMakeContextCurrent(m_context);
        alSourcef(m_source, AL_GAIN, gain);
        checkAL("alSourcef(AL_GAIN)");
    }
    m_masterVolume = gain;
    m_mutex.unlock();
}

void AudioOutputImpl::threadFunc() {
    // The thread works on this output's context whichever one the process has current.
    PFNALCSETTHREADCONTEXTPROC setThreadContext = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context"))
        setThreadContext = reinterpret_cast<PFNALCSETTHREADCONTEXTPROC>(
            alcGetProcAddress(nullptr, "alcSetThreadContext"));
    if (setThreadContext)
        setThreadContext(m_context);
    while (m_started.load()) {
        // Waiting a part of a buffer's length keeps up with the source without
        // holding a processor.
        lang::Thread::sleep(m_waitMillis);
        fillBuffer();
    }
    if (setThreadContext)
        setThreadContext(nullptr);
}

void AudioOutputImpl::fillBuffer() {
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    // With fewer than two buffers played, the refill is left to a later round.
    if (processed < REFILL_THRESHOLD)
        return;
    // Keeps the count within the names array.
    processed = std::min(processed, BUFFER_COUNT);
    ALuint names[BUFFER_COUNT];
    // Returns the names of the played buffers, oldest first; queuing them again in that order puts
    // their new sound behind what is still waiting.
    alSourceUnqueueBuffers(m_source, processed, names);
    for (int i = 0; i < processed; ++i)
        mixInto(names[i]);
    alSourceQueueBuffers(m_source, processed, names);
    ALint state = AL_PLAYING;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    // The source ran dry before the refill: start it again.
    if (state == AL_STOPPED)
        alSourcePlay(m_source);
}

void AudioOutputImpl::interruptionListener(void*, uint32_t state) {
    LiveOutputs& live = liveOutputs();
    // Held through the calls, so an output being destroyed cannot get past its removal from the
    // list while it is used here.
    std::lock_guard<std::mutex> lock(live.mutex);
    for (AudioOutputImpl* output : live.outputs) {
        if (state == session::INTERRUPTION_BEGIN)
            output->stopOutput();
        else if (state == session::INTERRUPTION_END)
            output->startOutput();
    }
}

AudioOutput::AudioOutput(const AudioConfiguration& config) : m_impl(new AudioOutputImpl(config)) {}

AudioOutput::~AudioOutput() = default;

bool AudioOutput::startOutput() {
    return m_impl->startOutput();
}

void AudioOutput::stopOutput() {
    m_impl->stopOutput();
}

bool AudioOutput::isStarted() const {
    return m_impl->isStarted();
}

// Clip and track calls go straight to the mixer and do not take the output's m_mutex.
int AudioOutput::playClip(AudioClip* clip, float volume, bool loop, int track) {
    return m_impl->mixer().playClip(clip, volume, loop, track);
}

void AudioOutput::stopClip(AudioClip* clip) {
    m_impl->mixer().stopClip(clip);
}

void AudioOutput::stopClips() {
    m_impl->mixer().stopClips();
}

bool AudioOutput::isClipPlaying(AudioClip* clip) {
    return m_impl->mixer().isClipPlaying(clip);
}

bool AudioOutput::isClipPlaying(int id) {
    return m_impl->mixer().isClipPlaying(id);
}

void AudioOutput::setClipVolume(int id, float volume) {
    m_impl->mixer().setClipVolume(id, volume);
}

void AudioOutput::setTrackVolume(float volume, int track) {
    m_impl->mixer().setTrackVolume(volume, track);
}

float AudioOutput::getTrackVolume(int track) const {
    return m_impl->mixer().getTrackVolume(track);
}

void AudioOutput::setClipCountLimit(int track, int limit) {
    m_impl->mixer().setClipCountLimit(track, limit);
}

void AudioOutput::setMasterVolume(float volume) {
    m_impl->setMasterVolume(volume);
}

float AudioOutput::getMasterVolume() const {
    return m_impl->getMasterVolume();
}

} // namespace audio
