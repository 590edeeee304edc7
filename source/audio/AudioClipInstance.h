#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioClipCursor.h"
#include "lang/Ptr.h"

#include <atomic>

namespace audio {

/// One playing of a clip on a track of the mixer, with its own cursor. Instances move
/// between the mixer's lists; moving hands the clip and cursor over without touching
/// their reference counts, so the mixing thread never changes a count.
class AudioClipInstance {
public:
    AudioClipInstance(AudioClip* clip, float volume, int id, int track, bool loop);
    AudioClipInstance(AudioClipInstance&& other) noexcept;
    AudioClipInstance& operator=(AudioClipInstance&& other) noexcept;
    AudioClipInstance(const AudioClipInstance&) = delete;
    AudioClipInstance& operator=(const AudioClipInstance&) = delete;
    ~AudioClipInstance();

    /// Reads the clip into buffer. A looping instance starts the clip over whenever it
    /// ends and fills the whole length (unless the clip delivers nothing even from its
    /// start); any other instance makes one read and is marked ended when that read
    /// delivers nothing. Returns the bytes delivered.
    int fetchData(void* buffer, int length);

    lang::Ptr<AudioClip> clip;
    lang::Ptr<AudioClipCursor> cursor;
    /// Not clamped; the mixer bounds the gain it makes of it.
    std::atomic<float> volume;
    int id;
    int track;
    bool loop;
    std::atomic<bool> ended;
};

} // namespace audio
