/*
 * Chains clips into one stream of bytes. The caller's cursor holds both the member index and the
 * position inside that member, so the clip itself keeps no playing state. Format queries are
 * answered from the first member alone.
 */
#include "audio/CompositeAudioClip.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace audio {

CompositeAudioClip::CompositeAudioClip(AudioOutput* output,
                                       const std::vector<lang::Ptr<AudioClip>>& clips)
    : AudioClip(output), m_clips(clips) {}

CompositeAudioClip::~CompositeAudioClip() = default;

// With members of 100 and 50 bytes and a length of 120, the first call returns 100, the second 50
// and the third 0.
int CompositeAudioClip::getData(void* buffer, int length, AudioClipCursor* cursor) {
    auto* out = static_cast<unsigned char*>(buffer);
    const int last = static_cast<int>(m_clips.size()) - 1;
    int sum = 0;
    while (sum < length && cursor->index <= last) {
        const int n =
            m_clips[static_cast<size_t>(cursor->index)]->getData(out + sum, length - sum, cursor);
        sum += n;
        if (n != 0)
            continue;
        // The index stays on the last member, so further calls ask it again and keep getting its
        // end.
        if (cursor->index >= last)
            break;
        // The position belongs to the member just finished; the next one has to start from its
        // beginning.
        cursor->position = 0;
        ++cursor->index;
        // The caller takes an empty answer as the end of the whole clip, so a member
        // that ends before anything was gathered hands on to the next one at once.
        if (sum > 0)
            break;
    }
    return sum;
}

int CompositeAudioClip::audioFormat() const {
    return m_clips.empty() ? 0 : m_clips.front()->audioFormat();
}

int CompositeAudioClip::channels() const {
    return m_clips.empty() ? 0 : m_clips.front()->channels();
}

int CompositeAudioClip::sampleRate() const {
    return m_clips.empty() ? 0 : m_clips.front()->sampleRate();
}

int CompositeAudioClip::byteRate() const {
    return m_clips.empty() ? 0 : m_clips.front()->byteRate();
}

int CompositeAudioClip::blockAlign() const {
    return m_clips.empty() ? 0 : m_clips.front()->blockAlign();
}

int CompositeAudioClip::bitsPerSample() const {
    return m_clips.empty() ? 0 : m_clips.front()->bitsPerSample();
}

int CompositeAudioClip::dataSize() const {
    int64_t sum = 0;
    for (const lang::Ptr<AudioClip>& clip : m_clips) {
        const int size = clip->dataSize();
        if (size == -1)
            return -1;
        sum += size;
    }
    // Summed in 64 bits and capped, so a long list cannot wrap to a negative size such as the -1
    // for unknown.
    return static_cast<int>(std::min<int64_t>(sum, INT_MAX));
}

} // namespace audio
