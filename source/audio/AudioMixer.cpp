/*
 * Sums the playing clip instances into one output buffer with integer arithmetic and keeps the
 * lists that the game thread and the mixing thread share. playClip puts an instance in the queue;
 * each mix first runs the flush, which moves the queue into the active list and sets ended
 * instances aside, then fetches the remaining instances' bytes, scales them into 32-bit
 * accumulators and saturates these into the buffer. The lists change only under the mutex, while
 * volumes and ended marks are atomics. The mixing thread can therefore walk the active list
 * without the lock, since only its own flush changes that list.
 */
#include "audio/AudioMixer.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace audio {

namespace {

// Holds the mutex for a scope, so that returns from inside a loop, as in isClipPlaying, and
// exceptions unlock it too.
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
// The largest gain, 16 * 4096 = 65536, turns a sample of -32768 into -2^19. 1024 of those make
// 2^29, which on top of 2^30 still fits in 32 bits.
constexpr int32_t kGuardLimit = 1 << 30;

/// The fixed-point gain of an instance: its volume times its track's, in single
/// precision, scaled and truncated; NaN and negative products give 0.
int32_t gainOf(float volume, float trackVolume, float scale) {
    const float product = volume * trackVolume;
    // Written as a negated test because NaN compares false and must end here too.
    if (!(product > 0.0f))
        return 0;
    // At scale 4096, two volumes of 0.5 give 0.25 * 4096 = 1024. A product of 20 is cut to 16 and
    // gives 65536.
    return lang::toInt32(static_cast<double>(std::min(product, AudioMixer::MAX_VOLUME) * scale));
}

// The 16-bit kernels: acc[j] += (gain * s[j]) >> 12. Unity gain (4096) adds the samples
// as they are, and a gain that fits in 16 bits lets the compiler use 16-bit multiplies
// with 32-bit results, which vectorise far better; the results are the same.
constexpr int32_t kUnityGain = 4096;

// The shift rounds down: at gain 2048 a sample of 1000 adds 500, 1 adds 0 and -1 adds -1.
void addScaled(int32_t* acc, const int16_t* s, size_t count, int32_t gain) {
    if (gain == kUnityGain) {
        for (size_t j = 0; j < count; ++j)
            acc[j] += s[j];
    } else if (gain <= INT16_MAX) {
        const auto g = static_cast<int16_t>(gain);
        for (size_t j = 0; j < count; ++j)
            acc[j] += (int32_t{g} * s[j]) >> 12;
    } else {
        // Gains here reach 65536, and 65536 * -32768 is exactly the lowest 32-bit value, so a
        // larger MAX_VOLUME would overflow this product.
        for (size_t j = 0; j < count; ++j)
            acc[j] += (gain * s[j]) >> 12;
    }
}

/// Two instances at once, whose gains fit in 16 bits: one pass over the accumulators.
void addScaledPair(int32_t* acc, const int16_t* a, size_t countA, int16_t gainA, const int16_t* b,
                   size_t countB, int16_t gainB) {
    // The shared pass covers the length both have; at most one of the two tails below then runs.
    const size_t both = std::min(countA, countB);
    if (gainA == kUnityGain && gainB == kUnityGain) {
        for (size_t j = 0; j < both; ++j)
            acc[j] += a[j] + b[j];
    } else {
        // Each product is shifted before the two are added, which keeps the result equal to two
        // calls of addScaled.
        for (size_t j = 0; j < both; ++j)
            acc[j] += ((int32_t{gainA} * a[j]) >> 12) + ((int32_t{gainB} * b[j]) >> 12);
    }
    if (countA > both)
        addScaled(acc + both, a + both, countA - both, gainA);
    if (countB > both)
        addScaled(acc + both, b + both, countB - both, gainB);
}

/// One instance's share of a mix: its samples and its gain, which fits in 16 bits.
struct Share {
    const int16_t* samples;
    size_t count;
    int16_t gain;
};

/// Up to kGroupSize instances in as few passes over the accumulators as possible.
constexpr int kGroupSize = 4;

void addGroup(int32_t* acc, const Share* group, int size) {
    // Three shares go as a pair and a single one, and a size of 0 adds nothing, so the caller can
    // pass whatever is left at the end of its list.
    if (size < kGroupSize) {
        for (int k = 0; k + 1 < size; k += 2)
            addScaledPair(acc, group[k].samples, group[k].count, group[k].gain,
                          group[k + 1].samples, group[k + 1].count, group[k + 1].gain);
        if (size % 2)
            addScaled(acc, group[size - 1].samples, group[size - 1].count, group[size - 1].gain);
        return;
    }
    // The four-way pass can only run as far as the shortest share. With counts 100, 100, 60 and
    // 100 it covers 60 samples, and the loop at the end adds three tails of 40.
    size_t all = group[0].count;
    bool unity = true;
    for (int k = 0; k < kGroupSize; ++k) {
        all = std::min(all, group[k].count);
        unity = unity && group[k].gain == kUnityGain;
    }
    const int16_t* a = group[0].samples;
    const int16_t* b = group[1].samples;
    const int16_t* c = group[2].samples;
    const int16_t* d = group[3].samples;
    if (unity) {
        for (size_t j = 0; j < all; ++j)
            acc[j] += (a[j] + b[j]) + (c[j] + d[j]);
    } else {
        const int32_t ga = group[0].gain, gb = group[1].gain, gc = group[2].gain,
                      gd = group[3].gain;
        for (size_t j = 0; j < all; ++j)
            acc[j] += (((ga * a[j]) >> 12) + ((gb * b[j]) >> 12)) +
                      (((gc * c[j]) >> 12) + ((gd * d[j]) >> 12));
    }
    for (int k = 0; k < kGroupSize; ++k) {
        if (group[k].count > all)
            addScaled(acc + all, group[k].samples + all, group[k].count - all, group[k].gain);
    }
}

/// A mono instance on a stereo output: each value goes to both channels.
void addSpread(int32_t* acc, const int16_t* s, size_t count, int32_t gain) {
    // count is in mono samples and twice as many accumulators are written, so the caller may fetch
    // only half a buffer of bytes.
    for (size_t j = 0; j < count; ++j) {
        const int32_t v = (gain * s[j]) >> 12;
        acc[2 * j] += v;
        acc[2 * j + 1] += v;
    }
}

/// Writes the sums as 16-bit samples, saturated to [-32768, 32767].
void saturate16(const int32_t* acc, int16_t* out, size_t count) {
    size_t j = 0;
#if defined(__SSE2__)
    // The processor's saturating pack does exactly this, four sums at a time.
    for (; j + 8 <= count; j += 8) {
        // Unaligned loads and stores, so neither buffer has to start on a 16-byte boundary.
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i_u*>(acc + j));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i_u*>(acc + j + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i_u*>(out + j), _mm_packs_epi32(lo, hi));
    }
#endif
    // Takes the sums the vector loop leaves, at most seven, or all of them without SSE2.
    for (; j < count; ++j)
        out[j] = static_cast<int16_t>(std::clamp(acc[j], -32768, 32767));
}

// Runs after every kInstancesPerGuard instances. A sum needs 2048 full-scale samples at the
// largest gain to get as far as the limit, so ordinary mixes pass unchanged.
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

// Lowers the flag first, so playClip refuses from then on. Active and queued instances stay in
// their lists, which lets them go on after the next start.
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

// Clearing may drop the last reference to a clip and destroy it, so this belongs in calls from the
// game thread.
void AudioMixer::releaseDropped() {
    m_released.clear();
}

int AudioMixer::playClip(AudioClip* clip, float volume, bool loop, int track) {
    if (!m_started.load())
        return -1;
    // This call checks the track before it is used as an index below, and it takes the lock
    // itself, so it comes before the lock here.
    const int playing = getPlayingClipCount(track);
    // As unsigned, a limit of -1 becomes 4294967295, which no count reaches. A limit of 0 refuses
    // every clip, and a limit of 3 refuses the fourth.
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
    // Queued instances count as well, so several plays between two mixes cannot get past the
    // limit.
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
    // playClip returns -1 when it refuses, while real ids count up from 0.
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

// Only marks the instances: they count as not playing at once, but stay in their lists until the
// mixing thread's next flush takes them out.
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

// The lock keeps the flush from moving an instance between lists while its volume is being set.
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
    // NaN is tested first because its comparisons are all false, so the clamp would not replace
    // it.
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

// The queue is emptied before the sweep, so an instance stopped while still queued is dropped
// without being heard.
void AudioMixer::flushQueueAndRemoveEndedClips() {
    Lock lock(m_mutex);
    for (AudioClipInstance& queued : m_queue)
        m_active.push_back(std::move(queued));
    m_queue.clear();
    // Survivors keep their order; every slot written to has already been moved from, so
    // no reference is dropped here.
    size_t kept = 0;
    // With A, B and C active and B ended, A stays, B goes to the released list, C moves to slot 1,
    // and the emptied slot 2 is erased.
    for (size_t i = 0; i < m_active.size(); ++i) {
        if (m_active[i].ended.load(std::memory_order_relaxed)) {
            m_released.push_back(std::move(m_active[i]));
        } else {
            // Until the first gap a survivor is already in its place, and it must not be moved
            // onto itself.
            if (kept != i)
                m_active[kept] = std::move(m_active[i]);
            ++kept;
        }
    }
    m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(kept), m_active.end());
}

// The buffers grow but never shrink, so mixes no larger than an earlier one allocate nothing here.
int32_t* AudioMixer::beginMix(unsigned int scratchBytes, size_t samples) {
    if (m_scratch.size() < scratchBytes)
        m_scratch.resize(scratchBytes);
    if (m_accumulator.size() < samples)
        m_accumulator.resize(samples);
    std::fill_n(m_accumulator.data(), samples, 0);
    // Flushing before the mix lets clips queued since the last buffer sound in this one.
    flushQueueAndRemoveEndedClips();
    return m_accumulator.data();
}

void AudioMixer::mixUnlimited16(const AudioConfiguration& output, void* buffer,
                                unsigned int bytes) {
    const size_t samples = bytes / 2;
    int32_t* acc = beginMix(kGroupSize * bytes, samples);

    // Instances whose gains fit in 16 bits are summed in groups, each fetched into its own
    // part of the scratch buffer; a group is added once it is full or the list ends.
    Share group[kGroupSize];
    int grouped = 0;
    int mixed = 0;
    for (size_t i = 0; i < m_active.size(); ++i) {
        AudioClipInstance& instance = m_active[i];
        // The game thread may have stopped the instance since the flush.
        if (instance.ended.load(std::memory_order_relaxed))
            continue;
        // A mono clip fills two output values per sample, so half the bytes cover the whole
        // buffer.
        const bool spread = output.channels == 2 && instance.clip->channels() == 1;
        const int request = static_cast<int>(spread ? bytes / 2 : bytes);
        // The slot after those of the waiting shares. An instance that is skipped or added at once
        // leaves it free for the next one.
        uint8_t* data = m_scratch.data() + static_cast<size_t>(grouped) * bytes;
        // Fetched before the gain is looked at, so a muted instance keeps moving through its clip
        // and still comes to its end.
        const int n = instance.fetchData(data, request);
        const int32_t gain = gainOf(instance.volume.load(std::memory_order_relaxed),
                                    trackVolume(instance.track), 4096.0f);
        if (gain < 1 || n <= 0)
            continue;
        const auto* s = reinterpret_cast<const int16_t*>(data);
        const size_t count = static_cast<size_t>(n) / 2;
        if (spread) {
            addSpread(acc, s, count, gain);
        } else if (gain > INT16_MAX) {
            addScaled(acc, s, count, gain);
        } else {
            // Products of the volumes below 8 come here, since 8 * 4096 = 32768 no longer fits in
            // 16 bits.
            group[grouped++] = Share{s, count, static_cast<int16_t>(gain)};
            if (grouped == kGroupSize) {
                // The shares point into the scratch buffer, so they must be added before their
                // slots are used again.
                addGroup(acc, group, grouped);
                grouped = 0;
            }
        }
        // Up to three shares counted here may still wait in the group and be added after the
        // clamp; the room left above the limit covers them.
        if (++mixed % kInstancesPerGuard == 0)
            guardAccumulators(acc, samples);
    }
    // Adds the last one to three shares, if there are any.
    addGroup(acc, group, grouped);

    saturate16(acc, static_cast<int16_t*>(buffer), samples);
}

// Unlike the 16-bit mix, this adds each instance as soon as it is fetched, so one buffer's worth
// of scratch is enough.
void AudioMixer::mixUnlimited8(const AudioConfiguration&, void* buffer, unsigned int bytes) {
    const size_t samples = bytes;
    int32_t* acc = beginMix(bytes, samples);

    // Taken after beginMix, whose resize may move the storage.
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
        // Unsigned 8-bit samples rest at 128, which is taken off before scaling. At gain 128, half
        // volume, a sample of 192 adds (64 * 128) >> 8 = 32.
        for (size_t j = 0; j < static_cast<size_t>(n); ++j)
            acc[j] += (gain * (scratch[j] - 128)) >> 8;
        if (++mixed % kInstancesPerGuard == 0)
            guardAccumulators(acc, samples);
    }

    auto* out = static_cast<uint8_t*>(buffer);
    // Puts the resting level back, so that a sum of 32 becomes 160 and a mix without instances
    // comes out as 128 throughout.
    for (size_t j = 0; j < samples; ++j)
        out[j] = static_cast<uint8_t>(std::clamp(acc[j] + 128, 0, 255));
}

} // namespace audio
