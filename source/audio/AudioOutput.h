#pragma once

#include "audio/AudioClip.h"
#include "audio/AudioConfiguration.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

namespace audio {

class AudioOutputImpl;

/// The sound device of the game: plays clips on the eight tracks of its mixer through
/// the platform's sound output, refilled by a thread of its own while started.
class AudioOutput : public lang::Object {
public:
    /// Throws lang::Exception for a configuration it cannot play or when no sound
    /// device can be opened.
    explicit AudioOutput(const AudioConfiguration& config);
    ~AudioOutput() override;

    /// Starts playback; does nothing when started. Always true.
    bool startOutput();
    /// Stops playback; playing instances stay and go on at the next start.
    void stopOutput();
    bool isStarted() const;

    /// The new instance's id, or -1 while stopped or when the track's limit is reached.
    int playClip(AudioClip* clip, float volume, bool loop, int track);
    void stopClip(AudioClip* clip);
    void stopClips();
    bool isClipPlaying(AudioClip* clip);
    bool isClipPlaying(int id);
    void setClipVolume(int id, float volume);
    /// Clamped to [0, 1].
    void setTrackVolume(float volume, int track);
    float getTrackVolume(int track) const;
    /// -1 for no limit.
    void setClipCountLimit(int track, int limit);
    /// Applied to the output while started and kept for later starts. Negative and NaN
    /// volumes are kept as 0.
    void setMasterVolume(float volume);
    /// -1 until set or until the first start, which reads the output's largest gain.
    float getMasterVolume() const;

    AudioOutputImpl* getImpl() const { return m_impl.ptr(); }

private:
    lang::Ptr<AudioOutputImpl> m_impl;
};

} // namespace audio
