#pragma once

#include "audio/AudioClip.h"

#include <vector>

namespace audio {

/// Several clips played one after the other as if they were one.
class CompositeAudioClip : public AudioClip {
public:
    /// Copies the list of members, in playing order. The output is not used.
    CompositeAudioClip(AudioOutput* output, const std::vector<lang::Ptr<AudioClip>>& clips);
    ~CompositeAudioClip() override;

    /// Reads on through the member at the cursor's index. When a member ends the call
    /// returns what it gathered and the next call goes on with the next member.
    int getData(void* buffer, int length, AudioClipCursor* cursor) override;

    /// The first member's values; 0 for a clip without members.
    int audioFormat() const override;
    int channels() const override;
    int sampleRate() const override;
    int byteRate() const override;
    int blockAlign() const override;
    int bitsPerSample() const override;
    /// The sum of the members' sizes, or -1 when any member's size is unknown.
    int dataSize() const override;

private:
    std::vector<lang::Ptr<AudioClip>> m_clips;
};

} // namespace audio
