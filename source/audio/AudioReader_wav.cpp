/*
 * Parses the RIFF/WAVE chunks up to the data chunk and then serves bytes from inside that chunk.
 * The header pass fixes the layout fields, m_dataOffset and m_dataSize, which later reads rely on
 * to clamp and place each request. Each read seeks first, so requests may come in any order.
 */
#include "audio/AudioReader.h"

#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace audio {

namespace {

// Bounds the stack buffer that the fmt chunk is read into.
constexpr int kMaxFmtChunk = 128;
// The last field used, bits per sample, ends at byte 16.
constexpr int kMinFmtChunk = 16;

/// Skips count bytes, or up to the end when fewer are left.
void skipBytes(io::InputStream& in, uint64_t count) {
    // The stream skips by int, so a larger count goes in several steps; a step without progress
    // ends the loop.
    while (count > 0) {
        const int step = static_cast<int>(std::min<uint64_t>(count, INT_MAX));
        const int skipped = in.skip(step);
        if (skipped <= 0)
            return;
        count -= static_cast<uint64_t>(skipped);
    }
}

} // namespace

void AudioReader::readHeader_wav() {
    // Taken before anything is read, so that start minus what is left later gives the data's
    // position. With 1044 bytes at first and 1000 left, the data starts at 44.
    const int start = m_stream->available();
    unsigned char riff[12];
    readFully(m_stream, riff, sizeof riff);
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        lang::throwError(
            lang::Exception(lang::Format("Only RIFF/WAVE sounds are currently supported")));

    bool fmtSeen = false;
    while (m_stream->available() >= 1) {
        unsigned char header[8];
        readFully(m_stream, header, sizeof header);
        const uint32_t size = getUInt32LE(header, 4);
        // Every chunk of odd size is followed by one pad byte.
        const uint32_t pad = size & 1;

        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < kMinFmtChunk || size > kMaxFmtChunk)
                lang::throwError(lang::Exception(lang::Format(
                    "Invalid fmt chunk size {0} in wav file", static_cast<double>(size))));
            unsigned char fmt[kMaxFmtChunk];
            readFully(m_stream, fmt, static_cast<int>(size));
            m_audioFormat = getUInt16LE(fmt, 0);
            if (m_audioFormat != 1)
                lang::throwError(lang::Exception(lang::Format(
                    "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x{0,x}", m_audioFormat)));
            m_channels = getUInt16LE(fmt, 2);
            m_sampleRate = static_cast<int>(std::min<uint32_t>(getUInt32LE(fmt, 4), INT_MAX));
            m_byteRate = static_cast<int>(std::min<uint32_t>(getUInt32LE(fmt, 8), INT_MAX));
            m_blockAlign = getUInt16LE(fmt, 12);
            m_bitsPerSample = getUInt16LE(fmt, 14);
            fmtSeen = true;
            skipBytes(*m_stream, pad);
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!fmtSeen)
                lang::throwError(lang::Exception(
                    lang::Format("Missing fmt chunk before data chunk in wav file")));
            const int left = m_stream->available();
            m_dataOffset = start - left;
            // A size that promises more than the stream holds is cut to what is there.
            uint32_t usable = std::min<uint32_t>(size, INT_MAX);
            // A negative answer gives no limit, so the declared size stands.
            if (left >= 0)
                usable = std::min(usable, static_cast<uint32_t>(left));
            m_dataSize = static_cast<int>(usable);
            return;
        } else {
            // Added in 64 bits, since a size of 0xFFFFFFFF plus its pad byte would wrap to 0.
            skipBytes(*m_stream, uint64_t{size} + pad);
        }
    }
}

int AudioReader::readData_wav(void* buffer, int offset, int size) {
    if (offset < 0 || size <= 0)
        return 0;
    const int64_t end = int64_t{offset} + size;
    // A request across the end is shortened: with 1000 bytes of data, offset 900 and size 200 give
    // 100.
    const int64_t count = end <= m_dataSize ? size : int64_t{m_dataSize} - offset;
    if (count <= 0)
        return 0;
    const int64_t position = int64_t{m_dataOffset} + offset;
    if (position > INT_MAX ||
        !m_stream->seek(static_cast<int>(position), io::InputStream::SEEK_FROM_START))
        return 0;
    return std::max(0, m_stream->read(buffer, static_cast<int>(count)));
}

} // namespace audio
