#pragma once

#include "audio/AudioClipCursor.h"
#include "audio/AudioConfiguration.h"
#include "audio/AudioReader.h"
#include "io/FileFormat.h"
#include "io/InputStream.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

namespace audio {

class AudioOutput;

/// A sound that any number of instances play at once. It keeps its byte stream open
/// and decodes on demand through its reader; each instance brings its own cursor.
class AudioClip : public lang::Object {
public:
    /// Reads the header of a WAV or MP3 stream at once; reader errors pass out. The
    /// output is not used.
    AudioClip(AudioOutput* output, lang::Ptr<io::InputStream> stream, io::FileFormat format);
    /// A clip over its own copy of byteCount bytes of raw PCM in the given layout.
    AudioClip(AudioOutput* output, const void* pcm, int byteCount,
              const AudioConfiguration& config);
    /// A clip without stream or reader, for clips made of others.
    explicit AudioClip(AudioOutput* output);
    ~AudioClip() override;

    /// Delivers up to length bytes from the cursor's position and advances it; 0 means
    /// nothing more from there.
    virtual int getData(void* buffer, int length, AudioClipCursor* cursor);

    virtual int audioFormat() const;
    virtual int channels() const;
    virtual int sampleRate() const;
    virtual int byteRate() const;
    virtual int blockAlign() const;
    virtual int bitsPerSample() const;
    /// Bytes of PCM, or -1 when not known in advance (MP3).
    virtual int dataSize() const;

private:
    lang::Ptr<io::InputStream> m_stream;
    lang::Ptr<AudioReader> m_reader;
};

} // namespace audio
