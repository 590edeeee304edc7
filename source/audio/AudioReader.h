#pragma once

#include "audio/AudioConfiguration.h"
#include "io/FileFormat.h"
#include "io/InputStream.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>

struct mpg123_handle_struct;

namespace audio {

/// Reads the PCM samples of a WAV file, an MP3 file (decoded by mpg123 through its
/// feed interface) or raw PCM from a stream. The header is read on construction;
/// malformed or unsupported streams throw there.
class AudioReader : public lang::Object {
public:
    /// Reads the header of a WAV or MP3 stream.
    AudioReader(lang::Ptr<io::InputStream> stream, io::FileFormat format);
    /// Raw PCM in the given layout: the rest of the stream is the data.
    AudioReader(lang::Ptr<io::InputStream> stream, const AudioConfiguration& config);
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;
    ~AudioReader() override;

    /// Starts over on a stream: UNKNOWN means raw PCM in config's layout.
    void reset(lang::Ptr<io::InputStream> stream, io::FileFormat format,
               const AudioConfiguration& config);

    /// Reads up to size bytes of PCM starting offset bytes into the data; returns the
    /// count delivered, 0 at or past the end.
    int readData(void* buffer, int offset, int size);

    int audioFormat() const { return m_audioFormat; }
    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }
    int byteRate() const { return m_byteRate; }
    int blockAlign() const { return m_blockAlign; }
    int bitsPerSample() const { return m_bitsPerSample; }
    /// Bytes of PCM; -1 when not known in advance (MP3).
    int dataSize() const { return m_dataSize; }

    /// One read that must deliver exactly count bytes, else io::IOException.
    static void readFully(const lang::Ptr<io::InputStream>& in, void* buffer, int count);
    static uint16_t getUInt16LE(const void* buffer, int position);
    static uint32_t getUInt32LE(const void* buffer, int position);

    /// MP3 readers alive: the first sets the decoder library up, the last shuts it down.
    static int sm_refCount;

private:
    lang::Ptr<io::InputStream> m_stream;
    int m_format = 0;
    int m_audioFormat = 0;
    int m_channels = 0;
    int m_sampleRate = 0;
    int m_byteRate = 0;
    int m_blockAlign = 0;
    int m_bitsPerSample = 0;
    int m_dataSize = 0;
    int m_dataOffset = 0;
    mpg123_handle_struct* m_mpg123 = nullptr;
    bool m_mp3Counted = false;

    void init_mp3();
    void readHeader_mp3();
    int readData_mp3(void* buffer, int offset, int size);
    void deinit_mp3();
    void readHeader_wav();
    int readData_wav(void* buffer, int offset, int size);
    void readHeader_raw(const AudioConfiguration& config);
};

} // namespace audio
