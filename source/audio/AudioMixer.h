#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioClipInstance.h"
#include "audio/AudioConfiguration.h"
#include "lang/Mutex.h"
#include "lang/Object.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace audio {

/// The software mixer of an output: clip instances on eight tracks, each track with a
/// volume and a limit on simultaneous instances, summed into 16-bit or 8-bit buffers.
/// The game thread starts, stops and adjusts instances; the output's refill thread
/// flushes and mixes. New instances reach the mixing thread through a queue, and the
/// instances it drops are handed back to be let go on the game thread, so a clip is
/// never destroyed on the mixing thread.
class AudioMixer : public lang::Object {
public:
    static constexpr int TRACK_COUNT = 8;
    /// Largest product of instance and track volume that mixing applies; louder ones
    /// are mixed at this gain, so the integer sums cannot overflow.
    static constexpr float MAX_VOLUME = 16.0f;

    AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;
    ~AudioMixer() override;

    void start();
    void stop();

    /// Queues a new instance and returns its id; -1 while stopped or when the track's
    /// limit is reached. Throws lang::Exception for a track outside 0 to 7.
    int playClip(AudioClip* clip, float volume, bool loop, int track);
    /// Instances on the track that are not ended, playing or queued.
    int getPlayingClipCount(int track);
    bool isClipPlaying(AudioClip* clip);
    bool isClipPlaying(int id);
    /// Marks every instance of the clip ended.
    void stopClip(AudioClip* clip);
    /// Marks every instance ended.
    void stopClips();
    /// Ids that match nothing are ignored.
    void setClipVolume(int id, float volume);
    /// Stores the volume clamped to [0, 1]; NaN stores 0.
    void setTrackVolume(float volume, int track);
    float getTrackVolume(int track) const;
    /// The most instances that may play at once on the track; -1 for no limit.
    void setClipCountLimit(int track, int limit);

    /// Moves queued instances to the active list and drops the ended ones. Mixing
    /// thread.
    void flushQueueAndRemoveEndedClips();
    /// Mixes one buffer of bytes of signed 16-bit samples. Mixing thread.
    void mixUnlimited16(const AudioConfiguration& output, void* buffer, unsigned int bytes);
    /// Mixes one buffer of bytes of unsigned 8-bit samples. Mixing thread.
    void mixUnlimited8(const AudioConfiguration& output, void* buffer, unsigned int bytes);

private:
    mutable lang::Mutex m_mutex;
    std::atomic<float> m_trackVolumes[TRACK_COUNT];
    int m_clipCountLimits[TRACK_COUNT];
    std::vector<uint8_t> m_scratch;
    std::vector<int32_t> m_accumulator;
    std::vector<AudioClipInstance> m_active;
    std::vector<AudioClipInstance> m_queue;
    /// Instances the mixing thread dropped, let go by the next call from the game thread.
    std::vector<AudioClipInstance> m_released;
    int m_nextId = 0;
    std::atomic<bool> m_started{false};

    static void checkTrack(int track);
    /// Lets go of the dropped instances; called with the lock held.
    void releaseDropped();
    float trackVolume(int track) const;
    /// Grows the scratch buffer and the accumulators for a mix into samples, clears the
    /// accumulators and flushes; returns the accumulators.
    int32_t* beginMix(unsigned int scratchBytes, size_t samples);
};

} // namespace audio
