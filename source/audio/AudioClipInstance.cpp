/*
 * Carries one playing of a clip: the mixer calls fetchData for each buffer, and the cursor
 * remembers between calls how far the clip has been read. The volume and the ended mark are
 * atomics because the game thread sets them while the mixing thread reads them.
 */
#include "audio/AudioClipInstance.h"

#include <utility>

namespace audio {

AudioClipInstance::AudioClipInstance(AudioClip* clip_, float volume_, int id_, int track_,
                                     bool loop_)
    : clip(clip_), cursor(new AudioClipCursor), volume(volume_), id(id_), track(track_),
      loop(loop_), ended(false) {}

// Atomics cannot be moved, so their values are loaded and stored one by one. The mixer moves
// instances under its lock, so no volume or stop is lost in between.
AudioClipInstance::AudioClipInstance(AudioClipInstance&& other) noexcept
    : clip(std::move(other.clip)), cursor(std::move(other.cursor)),
      volume(other.volume.load(std::memory_order_relaxed)), id(other.id), track(other.track),
      loop(other.loop), ended(other.ended.load(std::memory_order_relaxed)) {}

AudioClipInstance& AudioClipInstance::operator=(AudioClipInstance&& other) noexcept {
    clip = std::move(other.clip);
    cursor = std::move(other.cursor);
    volume.store(other.volume.load(std::memory_order_relaxed), std::memory_order_relaxed);
    id = other.id;
    track = other.track;
    loop = other.loop;
    ended.store(other.ended.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

AudioClipInstance::~AudioClipInstance() = default;

int AudioClipInstance::fetchData(void* buffer, int length) {
    auto* out = static_cast<unsigned char*>(buffer);
    int sum = 0;
    bool rewound = false;
    for (;;) {
        // A loop over a 1000-byte clip with length 2500 reads 1000, rewinds, reads 1000, rewinds
        // and reads 500.
        const int n = clip->getData(out + sum, length - sum, cursor.ptr());
        if (n <= 0) {
            if (!loop) {
                ended.store(true, std::memory_order_relaxed);
                return sum;
            }
            // Nothing even from the start: an empty clip, which must not spin.
            if (rewound)
                return sum;
            // A composite clip also needs its member index back at 0 to start over.
            cursor->position = 0;
            cursor->index = 0;
            rewound = true;
            continue;
        }
        // Data arrived, so the next end of the clip may rewind again.
        rewound = false;
        sum += n;
        if (!loop || sum >= length)
            return sum;
    }
}

} // namespace audio
