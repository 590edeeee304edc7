/*
 * Helpers for the audio tests: they find and load fixtures, convert between 16-bit samples and
 * little-endian bytes, wrap bytes as streams or clips, drain a reader, and locate or patch fields
 * in RIFF data.
 */
#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace audiotest {

std::string fixturePath(const std::string& name) {
    // Without the variable the folder is looked up relative to the working directory.
    const char* dir = std::getenv("AUDIO_FIXTURE_DIR");
    return std::string(dir ? dir : "audio_fixtures") + "/" + name;
}

Bytes fixtureBytes(const std::string& name) {
    std::ifstream file(fixturePath(name), std::ios::binary);
    // A missing file is recorded as a failure but does not stop the caller, which goes on with
    // empty bytes.
    EXPECT_TRUE(file.good()) << "missing fixture " << fixturePath(name);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

lang::Ptr<io::InputStream> memoryStream(const Bytes& bytes, const std::string& name) {
    return new NamedByteStream(bytes, name);
}

// The step must be positive: with 0 no read would ever count as short and the loop would not end.
Bytes readAll(audio::AudioReader& reader, int step) {
    Bytes out;
    for (;;) {
        const size_t used = out.size();
        out.resize(used + static_cast<size_t>(step));
        // Reads into the freshly grown tail, then trims it to what arrived, a negative result
        // counting as 0. For 4004 bytes in steps of 333, twelve full reads are followed by one of
        // 8, which ends the loop.
        const int got = reader.readData(out.data() + used, static_cast<int>(used), step);
        out.resize(used + static_cast<size_t>(std::max(got, 0)));
        if (got < step)
            return out;
    }
}

Bytes pcm16(const std::vector<int16_t>& samples) {
    Bytes out(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // For example, -2 becomes 0xfffe and is stored as fe, ff.
        const auto v = static_cast<uint16_t>(samples[i]);
        out[2 * i] = static_cast<uint8_t>(v & 0xff);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return out;
}

std::vector<int16_t> samples16(const Bytes& bytes) {
    // An odd last byte is dropped.
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

lang::Ptr<audio::AudioClip> rawClip16(const std::vector<int16_t>& samples, int channels) {
    const Bytes bytes = pcm16(samples);
    return new audio::AudioClip(nullptr, bytes.data(), static_cast<int>(bytes.size()),
                                audio::AudioConfiguration{channels, 16, 44100});
}

void putU32(Bytes& b, size_t offset, uint32_t v) {
    // Overwrites four existing bytes, lowest first, so 200 is stored as c8 00 00 00; the vector is
    // not grown.
    for (int i = 0; i < 4; ++i)
        b[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

size_t findChunk(const Bytes& wav, const char* id) {
    size_t pos = 12;
    while (pos + 8 <= wav.size()) {
        if (std::memcmp(wav.data() + pos, id, 4) == 0)
            return pos;
        const uint32_t size = uint32_t{wav[pos + 4]} | (uint32_t{wav[pos + 5]} << 8) |
                              (uint32_t{wav[pos + 6]} << 16) | (uint32_t{wav[pos + 7]} << 24);
        // Chunks start at even distances, so an odd size is followed by a pad byte: a 7-byte body
        // advances 8 + 7 + 1 = 16.
        pos += 8 + size + (size & 1);
    }
    return std::string::npos;
}

} // namespace audiotest
