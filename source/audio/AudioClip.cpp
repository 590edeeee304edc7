/*
 * Serves sound data to playing instances by passing each request to an AudioReader, which knows
 * the layout and decodes. The clip holds no playing position of its own: getData reads from the
 * caller's cursor and moves it on, so instances sharing a clip do not disturb each other.
 */
#include "audio/AudioClip.h"

#include "io/ByteArrayInputStream.h"

namespace audio {

AudioClip::AudioClip(AudioOutput*, lang::Ptr<io::InputStream> stream, io::FileFormat format)
    : m_stream(stream), m_reader(new AudioReader(stream, format)) {}

// The reader is built from m_stream, so m_stream must stay declared before m_reader in the class.
AudioClip::AudioClip(AudioOutput*, const void* pcm, int byteCount, const AudioConfiguration& config)
    : m_stream(new io::ByteArrayInputStream(pcm, byteCount)),
      m_reader(new AudioReader(m_stream, config)) {}

AudioClip::AudioClip(AudioOutput*) {}

AudioClip::~AudioClip() = default;

int AudioClip::getData(void* buffer, int length, AudioClipCursor* cursor) {
    const int n = m_reader->readData(buffer, cursor->position, length);
    // A read of 0 bytes leaves the cursor where it was.
    cursor->position += n;
    return n;
}

int AudioClip::audioFormat() const {
    return m_reader->audioFormat();
}

int AudioClip::channels() const {
    return m_reader->channels();
}

int AudioClip::sampleRate() const {
    return m_reader->sampleRate();
}

int AudioClip::byteRate() const {
    return m_reader->byteRate();
}

int AudioClip::blockAlign() const {
    return m_reader->blockAlign();
}

int AudioClip::bitsPerSample() const {
    return m_reader->bitsPerSample();
}

int AudioClip::dataSize() const {
    return m_reader->dataSize();
}

} // namespace audio
