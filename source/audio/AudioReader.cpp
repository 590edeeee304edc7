/*
 * Ties one stream to one sample format and routes header and data reads to the code for that
 * format. Both constructors go through reset, which clears the fields and lets the format's header
 * step fill them; readData then chooses by the stored format. Raw PCM has no header, so its layout
 * comes from the caller.
 */
#include "audio/AudioReader.h"

#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

namespace audio {

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, io::FileFormat format) {
    // WAV and MP3 streams describe their own layout, so the zeros are not used for them.
    reset(stream, format, AudioConfiguration{0, 0, 0});
}

AudioReader::AudioReader(lang::Ptr<io::InputStream> stream, const AudioConfiguration& config) {
    reset(stream, io::FileFormat::UNKNOWN, config);
}

AudioReader::~AudioReader() {
    deinit_mp3();
}

void AudioReader::reset(lang::Ptr<io::InputStream> stream, io::FileFormat format,
                        const AudioConfiguration& config) {
    // Also runs for a new reader, and again after a failed init_mp3, so deinit_mp3 has to cope
    // with having no decoder.
    deinit_mp3();
    m_stream = stream;
    m_format = static_cast<int>(format);
    m_audioFormat = 0;
    m_channels = 0;
    m_sampleRate = 0;
    m_byteRate = 0;
    m_blockAlign = 0;
    m_bitsPerSample = 0;
    m_dataSize = 0;
    m_dataOffset = 0;

    switch (format) {
    case io::FileFormat::UNKNOWN:
        readHeader_raw(config);
        break;
    case io::FileFormat::MP3:
        // A constructor that throws runs no destructor, so the decoder is let go here.
        try {
            init_mp3();
            readHeader_mp3();
        } catch (...) {
            deinit_mp3();
            throw;
        }
        break;
    case io::FileFormat::WAV:
        readHeader_wav();
        break;
    default:
        lang::throwError(io::IOException(
            lang::Format("Unsupported audio file format while reading {0}", m_stream->toString())));
    }
}

int AudioReader::readData(void* buffer, int offset, int size) {
    switch (static_cast<io::FileFormat>(m_format)) {
    case io::FileFormat::WAV:
        return readData_wav(buffer, offset, size);
    case io::FileFormat::MP3:
        return readData_mp3(buffer, offset, size);
    default:
        lang::throwError(io::IOException(
            lang::Format("Unsupported audio file format while reading {0}", m_stream->toString())));
    }
}

void AudioReader::readHeader_raw(const AudioConfiguration& config) {
    m_audioFormat = 1;
    m_channels = config.channels;
    m_bitsPerSample = config.bitsPerSample;
    m_sampleRate = config.samplesPerSecond;
    // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes per frame, and at 44100 Hz a byte rate of
    // 176400.
    m_blockAlign = m_channels * m_bitsPerSample / 8;
    m_byteRate = m_blockAlign * m_sampleRate;
    // Whatever the stream reports as available now counts as samples, so it must stand at its
    // first sample.
    m_dataSize = m_stream->available();
    m_dataOffset = 0;
    // Raw data is read the way WAV samples are.
    m_format = static_cast<int>(io::FileFormat::WAV);
}

// Makes a single read and treats a short one as failure; it does not try again for the rest.
void AudioReader::readFully(const lang::Ptr<io::InputStream>& in, void* buffer, int count) {
    if (in->read(buffer, count) != count)
        lang::throwError(io::IOException(
            lang::Format("Failed to read {0} bytes from {1}", count, in->toString())));
}

// Built byte by byte, so neither the alignment of the buffer nor the processor's byte order
// matters: 0x44, 0xAC gives 0xAC44 = 44100.
uint16_t AudioReader::getUInt16LE(const void* buffer, int position) {
    const auto* b = static_cast<const unsigned char*>(buffer) + position;
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t AudioReader::getUInt32LE(const void* buffer, int position) {
    const auto* b = static_cast<const unsigned char*>(buffer) + position;
    // The bytes are widened to unsigned first, because a top byte of 0x80 or more shifted by 24
    // does not fit in a signed int.
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

} // namespace audio
