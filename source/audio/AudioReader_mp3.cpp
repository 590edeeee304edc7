#include "audio/AudioReader.h"

#include "io/IOException.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <mpg123.h>

#include <cstdio>
#include <mutex>

namespace audio {

namespace {

constexpr int kFeedBytes = 2048;

/// Guards sm_refCount, so the library is set up once even if readers come from
/// several threads.
std::mutex& refCountMutex() {
    static std::mutex s_mutex;
    return s_mutex;
}

[[noreturn]] void fail(const char* pattern, const lang::Ptr<io::InputStream>& stream) {
    lang::throwError(io::IOException(lang::Format(pattern, stream->toString())));
}

} // namespace

int AudioReader::sm_refCount = 0;

void AudioReader::init_mp3() {
    std::lock_guard<std::mutex> lock(refCountMutex());
    if (sm_refCount == 0 && mpg123_init() != MPG123_OK)
        fail("Failed to initialize MPG123 while reading {0}", m_stream);
    ++sm_refCount;
    m_mp3Counted = true;
}

void AudioReader::deinit_mp3() {
    if (m_mpg123) {
        mpg123_delete(m_mpg123);
        m_mpg123 = nullptr;
    }
    if (!m_mp3Counted)
        return;
    m_mp3Counted = false;
    std::lock_guard<std::mutex> lock(refCountMutex());
    if (--sm_refCount == 0)
        mpg123_exit();
}

void AudioReader::readHeader_mp3() {
    int error = MPG123_OK;
    m_mpg123 = mpg123_new(nullptr, &error);
    if (!m_mpg123)
        fail("Failed to allocate MPG123 while reading {0}", m_stream);
    // A stream whose layer, version or rate changes part way is not decoded on: seeking
    // in such a stream writes past the decoder's own buffers in this library version.
    mpg123_param(m_mpg123, MPG123_ADD_FLAGS, MPG123_NO_FRANKENSTEIN, 0.0);
    if (mpg123_open_feed(m_mpg123) != MPG123_OK)
        fail("Failed to open MPG123 feed while reading {0}", m_stream);

    unsigned char input[kFeedBytes];
    for (;;) {
        const int got = m_stream->read(input, kFeedBytes);
        // The stream ended before the decoder found a format.
        if (got <= 0)
            fail("Failed to read MP3 header while reading {0}", m_stream);
        size_t done = 0;
        const int answer =
            mpg123_decode(m_mpg123, input, static_cast<size_t>(got), nullptr, 0, &done);
        if (answer == MPG123_NEW_FORMAT)
            break;
        if (answer != MPG123_NEED_MORE)
            fail("Failed to read MP3 header while reading {0}", m_stream);
    }

    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_getformat(m_mpg123, &rate, &channels, &encoding);
    if ((encoding & MPG123_ENC_8) == MPG123_ENC_8)
        m_bitsPerSample = 8;
    else if (encoding & MPG123_ENC_16)
        m_bitsPerSample = 16;
    else if (encoding & MPG123_ENC_32)
        m_bitsPerSample = 32;
    else
        fail("Invalid bits per sample while reading {0}", m_stream);
    m_sampleRate = static_cast<int>(rate);
    m_channels = channels;
    m_dataSize = -1;
}

int AudioReader::readData_mp3(void* buffer, int offset, int size) {
    LANG_ASSERT(offset >= 0 && size >= 0);
    const int frameBytes = m_channels * (m_bitsPerSample / 8);
    const off_t frame = offset / frameBytes;
    unsigned char input[kFeedBytes];

    if (mpg123_tell(m_mpg123) != frame) {
        // Each round either lands or feeds more of the stream, so the stream's end
        // ends the search; so does an answer that is an error.
        for (;;) {
            off_t inputOffset = 0;
            const off_t answer = mpg123_feedseek(m_mpg123, frame, SEEK_SET, &inputOffset);
            if (answer == 0 || answer == frame) {
                if (!m_stream->seek(static_cast<int>(inputOffset),
                                    io::InputStream::SEEK_FROM_START))
                    return 0;
                break;
            }
            if (answer < 0 && answer != MPG123_NEED_MORE)
                return 0;
            const int got = m_stream->read(input, kFeedBytes);
            if (got <= 0 || mpg123_feed(m_mpg123, input, static_cast<size_t>(got)) != MPG123_OK)
                return 0;
        }
    }

    auto* out = static_cast<unsigned char*>(buffer);
    const auto wanted = static_cast<size_t>(size);
    size_t total = 0;
    int answer = mpg123_decode(m_mpg123, nullptr, 0, out, wanted, &total);
    // Input is fed only while the buffer has room: fed bytes the decoder cannot turn
    // into output would pile up inside it.
    while (answer == MPG123_NEED_MORE && total < wanted) {
        const int got = m_stream->read(input, kFeedBytes);
        if (got < 0) {
            lang::Debug::printf(
                "AudioReader::readData_mp3() ANOMALOUS BUFFER READ, returned len: %d\n", got);
            break;
        }
        if (got == 0)
            break;
        size_t done = 0;
        answer = mpg123_decode(m_mpg123, input, static_cast<size_t>(got), out + total,
                               wanted - total, &done);
        total += done;
    }
    return static_cast<int>(total);
}

} // namespace audio
