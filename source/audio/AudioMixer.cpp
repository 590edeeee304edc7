#include "audio/AudioMixer.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace audio {

namespace {

class Lock {
public:
    explicit Lock(lang::Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    ~Lock() { m_mutex.unlock(); }

private:
    lang::Mutex& m_mutex;
};

/// After this many instances the accumulators are pulled back into a range that the
/// next as many instances at the largest gain cannot carry past 32 bits.
constexpr int kInstancesPerGuard = 1024;
constexpr int32_t kGuardLimit = 1 << 30;

/// The fixed-point gain of an instance: its volume times its track's, in single
/// precision, scaled and truncated; NaN and negative products give 0.
int32_t gainOf(float volume, float trackVolume, float scale) {
    const float product = volume * trackVolume;
    if (!(product > 0.0f))
        return 0;
    return lang::toInt32(static_cast<double>(std::min(product, AudioMixer::MAX_VOLUME) * scale));
}

void guardAccumulators(int32_t* acc, size_t count) {
    for (size_t i = 0; i < count; ++i)
        acc[i] = std::clamp(acc[i], -kGuardLimit, kGuardLimit);
}

} // namespace

AudioMixer::AudioMixer() {
    for (int t = 0; t < TRACK_COUNT; ++t) {
        m_trackVolumes[t].store(1.0f, std::memory_order_relaxed);
        m_clipCountLimits[t] = -1;
    }
}

AudioMixer::~AudioMixer() {
    m_mutex.lock();
    m_started.store(false);
    m_mutex.unlock();
}

void AudioMixer::start() {
    m_started.store(true);
}

void AudioMixer::stop() {
    m_started.store(false);
    Lock lock(m_mutex);
    releaseDropped();
}

void AudioMixer::checkTrack(int track) {
    if (track < 0 || track >= TRACK_COUNT)
        lang::throwError(lang::Exception(
            lang::Format("Track {0} out of bounds! Range [0-{1}]", track, TRACK_COUNT - 1)));
}

void AudioMixer::releaseDropped() {
    m_released.clear();
}

int AudioMixer::playClip(AudioClip* clip, float volume, bool loop, int track) {
    if (!m_started.load())
        return -1;
    const int playing = getPlayingClipCount(track);
    if (static_cast<unsigned>(playing) >= static_cast<unsigned>(m_clipCountLimits[track]))
        return -1;
    Lock lock(m_mutex);
    const int id = m_nextId++;
    m_queue.emplace_back(clip, volume, id, track, loop);
    return id;
}

int AudioMixer::getPlayingClipCount(int track) {
    checkTrack(track);
    Lock lock(m_mutex);
    releaseDropped();
    int count = 0;
    for (const std::vector<AudioClipInstance>* list : {&m_active, &m_queue}) {
        for (const AudioClipInstance& instance : *list) {
            if (instance.track == track && !instance.ended.load(std::memory_order_relaxed))
                ++count;
        }
    }
    return count;
}

bool AudioMixer::isClipPlaying(AudioClip* clip) {
    Lock lock(m_mutex);
    releaseDropped();
    for (const std::vector<AudioClipInstance>* list : {&m_active, &m_queue}) {
        for (const AudioClipInstance& instance : *list) {
            if (instance.clip.ptr() == clip && !instance.ended.load(std::memory_order_relaxed))
                return true;
        }
    }
    return false;
}

bool AudioMixer::isClipPlaying(int id) {
    if (id == -1)
        return false;
    Lock lock(m_mutex);
    releaseDropped();
    for (const std::vector<AudioClipInstance>* list : {&m_active, &m_queue}) {
        for (const AudioClipInstance& instance : *list) {
            if (instance.id == id && !instance.ended.load(std::memory_order_relaxed))
                return true;
        }
    }
    return false;
}

void AudioMixer::stopClip(AudioClip* clip) {
    Lock lock(m_mutex);
    releaseDropped();
    for (std::vector<AudioClipInstance>* list : {&m_active, &m_queue}) {
        for (AudioClipInstance& instance : *list) {
            if (instance.clip.ptr() == clip)
                instance.ended.store(true, std::memory_order_relaxed);
        }
    }
}

void AudioMixer::stopClips() {
    Lock lock(m_mutex);
    releaseDropped();
    for (std::vector<AudioClipInstance>* list : {&m_active, &m_queue}) {
        for (AudioClipInstance& instance : *list)
            instance.ended.store(true, std::memory_order_relaxed);
    }
}

void AudioMixer::setClipVolume(int id, float volume) {
    Lock lock(m_mutex);
    releaseDropped();
    for (std::vector<AudioClipInstance>* list : {&m_active, &m_queue}) {
        for (AudioClipInstance& instance : *list) {
            if (instance.id == id)
                instance.volume.store(volume, std::memory_order_relaxed);
        }
    }
}

void AudioMixer::setTrackVolume(float volume, int track) {
    checkTrack(track);
    const float clamped = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    m_trackVolumes[track].store(clamped, std::memory_order_relaxed);
}

float AudioMixer::getTrackVolume(int track) const {
    checkTrack(track);
    return trackVolume(track);
}

float AudioMixer::trackVolume(int track) const {
    return m_trackVolumes[track].load(std::memory_order_relaxed);
}

void AudioMixer::setClipCountLimit(int track, int limit) {
    checkTrack(track);
    m_clipCountLimits[track] = limit;
}

void AudioMixer::flushQueueAndRemoveEndedClips() {
    Lock lock(m_mutex);
    for (AudioClipInstance& queued : m_queue)
        m_active.push_back(std::move(queued));
    m_queue.clear();
    // Survivors keep their order; every slot written to has already been moved from, so
    // no reference is dropped here.
    size_t kept = 0;
    for (size_t i = 0; i < m_active.size(); ++i) {
        if (m_active[i].ended.load(std::memory_order_relaxed)) {
            m_released.push_back(std::move(m_active[i]));
        } else {
            if (kept != i)
                m_active[kept] = std::move(m_active[i]);
            ++kept;
        }
    }
    m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(kept), m_active.end());
}

int32_t* AudioMixer::beginMix(unsigned int bytes, size_t samples) {
    if (m_scratch.size() < bytes)
        m_scratch.resize(bytes);
    if (m_accumulator.size() < samples)
        m_accumulator.resize(samples);
    std::fill_n(m_accumulator.data(), samples, 0);
    flushQueueAndRemoveEndedClips();
    return m_accumulator.data();
}

void AudioMixer::mixUnlimited16(const AudioConfiguration& output, void* buffer,
                                unsigned int bytes) {
    const size_t samples = bytes / 2;
    int32_t* acc = beginMix(bytes, samples);

    const auto* scratch = reinterpret_cast<const int16_t*>(m_scratch.data());
    int mixed = 0;
    for (size_t i = 0; i < m_active.size(); ++i) {
        AudioClipInstance& instance = m_active[i];
        if (instance.ended.load(std::memory_order_relaxed))
            continue;
        const bool spread = output.channels == 2 && instance.clip->channels() == 1;
        const int request = static_cast<int>(spread ? bytes / 2 : bytes);
        const int n = instance.fetchData(m_scratch.data(), request);
        const int32_t gain = gainOf(instance.volume.load(std::memory_order_relaxed),
                                    trackVolume(instance.track), 4096.0f);
        if (gain < 1 || n <= 0)
            continue;
        const size_t count = static_cast<size_t>(n) / 2;
        if (spread) {
            for (size_t j = 0; j < count; ++j) {
                const int32_t v = (gain * scratch[j]) >> 12;
                acc[2 * j] += v;
                acc[2 * j + 1] += v;
            }
        } else {
            for (size_t j = 0; j < count; ++j)
                acc[j] += (gain * scratch[j]) >> 12;
        }
        if (++mixed % kInstancesPerGuard == 0)
            guardAccumulators(acc, samples);
    }

    auto* out = static_cast<int16_t*>(buffer);
    for (size_t j = 0; j < samples; ++j)
        out[j] = static_cast<int16_t>(std::clamp(acc[j], -32768, 32767));
}

void AudioMixer::mixUnlimited8(const AudioConfiguration&, void* buffer, unsigned int bytes) {
    const size_t samples = bytes;
    int32_t* acc = beginMix(bytes, samples);

    const uint8_t* scratch = m_scratch.data();
    int mixed = 0;
    for (size_t i = 0; i < m_active.size(); ++i) {
        AudioClipInstance& instance = m_active[i];
        if (instance.ended.load(std::memory_order_relaxed))
            continue;
        const int n = instance.fetchData(m_scratch.data(), static_cast<int>(bytes));
        const int32_t gain = gainOf(instance.volume.load(std::memory_order_relaxed),
                                    trackVolume(instance.track), 256.0f);
        if (gain <= 0 || n <= 0)
            continue;
        for (size_t j = 0; j < static_cast<size_t>(n); ++j)
            acc[j] += (gain * (scratch[j] - 128)) >> 8;
        if (++mixed % kInstancesPerGuard == 0)
            guardAccumulators(acc, samples);
    }

    auto* out = static_cast<uint8_t*>(buffer);
    for (size_t j = 0; j < samples; ++j)
        out[j] = static_cast<uint8_t>(std::clamp(acc[j] + 128, 0, 255));
}

} // namespace audio
