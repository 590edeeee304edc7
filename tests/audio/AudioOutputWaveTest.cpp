// A clip played through the output into OpenAL Soft's wave writer, configured for plain
// 16-bit stereo without dither or limiter, comes out as exactly the mixer's sums, buffer
// by buffer.
#include "AudioTestSupport.h"

#include "audio/AudioMixer.h"
#include "audio/AudioOutput.h"
#include "audio/OpenAL/AudioOutputImpl_OpenAL.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using audio::AudioClip;
using audio::AudioConfiguration;
using audiotest::Bytes;

std::string wavePath() {
    return "/tmp/audio_wave_test_" + std::to_string(getpid()) + ".wav";
}

/// Points OpenAL at its wave writer before anything in the process opens a device.
bool configureWaveOutput() {
    const std::string conf = "/tmp/audio_wave_test_" + std::to_string(getpid()) + ".conf";
    std::ofstream out(conf);
    out << "[general]\nsample-type = int16\noutput-limiter = false\ndither = false\n"
           "frequency = 44100\nchannels = stereo\n[wave]\nfile = "
        << wavePath() << "\n";
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return true;
}
const bool kWaveConfigured = configureWaveOutput();

struct Play {
    lang::Ptr<AudioClip> clip;
    float volume;
    int track;
};

/// The mixer's own sums for the plays, in buffers of bytes, the second play starting
/// `delay` buffers after the first, until both have ended.
std::vector<int16_t> mixOffline(const std::vector<Play>& plays, const float trackVolumes[],
                                unsigned bytes, int delay) {
    const AudioConfiguration out{2, 16, 44100};
    audio::AudioMixer mixer;
    mixer.start();
    for (int t = 0; t < audio::AudioMixer::TRACK_COUNT; ++t)
        mixer.setTrackVolume(trackVolumes[t], t);
    std::vector<int16_t> result;
    std::vector<int16_t> block(bytes / 2);
    const int first = mixer.playClip(plays[0].clip.ptr(), plays[0].volume, false, plays[0].track);
    int second = -1;
    for (int b = 0; b < 1000; ++b) {
        if (b == delay)
            second = mixer.playClip(plays[1].clip.ptr(), plays[1].volume, false, plays[1].track);
        mixer.mixUnlimited16(out, block.data(), bytes);
        result.insert(result.end(), block.begin(), block.end());
        if (b >= delay && !mixer.isClipPlaying(first) && !mixer.isClipPlaying(second))
            break;
    }
    return result;
}

std::vector<int16_t> samplesOfWave(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t data = audiotest::findChunk(bytes, "data");
    if (data == std::string::npos || bytes.size() < data + 8)
        return {};
    return audiotest::samples16(
        Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(data) + 8, bytes.end()));
}

/// Whether the written samples, from `at`, hold the expected ones buffer by buffer
/// (`buffer` samples each) in order, with nothing but silence between two buffers: what
/// the output plays when its source ran dry on a busy machine and was started again.
bool holdsTheBuffers(const std::vector<int16_t>& written, size_t at,
                     const std::vector<int16_t>& expected, size_t buffer) {
    size_t pos = at;
    for (size_t first = 0; first < expected.size(); first += buffer) {
        const auto from = expected.begin() + static_cast<std::ptrdiff_t>(first);
        const size_t n = std::min(buffer, expected.size() - first);
        while (written.size() - pos < n ||
               !std::equal(from, from + static_cast<std::ptrdiff_t>(n),
                           written.begin() + static_cast<std::ptrdiff_t>(pos))) {
            // One stereo frame of silence more, never before the first buffer.
            if (first == 0 || written.size() - pos < n + 2 || written[pos] != 0 ||
                written[pos + 1] != 0)
                return false;
            pos += 2;
        }
        pos += n;
    }
    return true;
}

TEST(AudioOutputWaveTest, SilenceIsAllowedOnlyBetweenWholeBuffers) {
    const std::vector<int16_t> expected = {1, 2, 3, 4, 0, 0, 5, 6, 7, 8};
    const struct {
        const char* what;
        std::vector<int16_t> written;
        bool holds;
    } cases[] = {
        {"the same samples", {1, 2, 3, 4, 0, 0, 5, 6, 7, 8}, true},
        {"silence between buffers", {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 5, 6, 7, 8}, true},
        {"more samples after the last", {1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 9, 9}, true},
        {"silence inside a buffer", {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 7, 8}, false},
        {"a buffer missing", {1, 2, 3, 4, 0, 0, 7, 8}, false},
        {"a changed sample", {1, 2, 3, 4, 0, 0, 5, 6, 7, 9}, false},
        {"the end cut off", {1, 2, 3, 4, 0, 0, 5, 6}, false},
        {"half a frame of silence", {1, 2, 3, 4, 0, 0, 0, 5, 6, 7, 8}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holdsTheBuffers(c.written, 0, expected, 6), c.holds) << c.what;
}

TEST(AudioOutputWaveTest, TheWaveFileHoldsTheMixersSums) {
    ASSERT_TRUE(kWaveConfigured);
    // A stereo clip and a mono one, spread over both channels; no sample of the first is
    // 0, so the signal's start can be found.
    std::vector<int16_t> stereo(2 * 20000);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<int16_t>(1 + (i * 7919) % 30000 - (i % 2 ? 15000 : 0));
    std::vector<int16_t> mono(9000);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<int16_t>((i * 104729) % 40000) - 20000;
    const std::vector<Play> plays = {{audiotest::rawClip16(stereo, 2), 0.7f, 1},
                                     {audiotest::rawClip16(mono, 1), 1.3f, 2}};
    float trackVolumes[audio::AudioMixer::TRACK_COUNT] = {1, 0.9f, 0.6f, 1, 1, 1, 1, 1};

    const AudioConfiguration config{2, 16, 44100};
    const unsigned bytes = audio::AudioOutputImpl::bufferSizeFor(config);
    // The second clip may reach the mixer some buffers after the first, more of them
    // when the machine is busy.
    constexpr int kLatestDelay = 24;
    std::vector<std::vector<int16_t>> expected;
    for (int delay = 0; delay <= kLatestDelay; ++delay) {
        expected.push_back(mixOffline(plays, trackVolumes, bytes, delay));
        ASSERT_GT(expected.back().size(), stereo.size());
    }
    const auto matches = [&](const std::vector<int16_t>& written) {
        size_t start = 0;
        while (start < written.size() && written[start] == 0)
            ++start;
        if (start == written.size() || start % 2 != 0)
            return false;
        return std::any_of(expected.begin(), expected.end(), [&](const auto& e) {
            return holdsTheBuffers(written, start, e, bytes / 2);
        });
    };

    bool matched = false;
    {
        audio::AudioOutput output(config);
        output.startOutput();
        for (int t = 0; t < audio::AudioMixer::TRACK_COUNT; ++t)
            output.setTrackVolume(trackVolumes[t], t);
        const int a = output.playClip(plays[0].clip.ptr(), plays[0].volume, false, plays[0].track);
        const int b = output.playClip(plays[1].clip.ptr(), plays[1].volume, false, plays[1].track);
        for (int i = 0; i < 300 && (output.isClipPlaying(a) || output.isClipPlaying(b)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The writer plays the queued buffers out in real time, later on a busy machine.
        for (int i = 0; i < 200 && !matched; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            matched = matches(samplesOfWave(wavePath()));
        }
    }
    const std::vector<int16_t> written = samplesOfWave(wavePath());
    std::remove(wavePath().c_str());
    EXPECT_TRUE(std::any_of(written.begin(), written.end(), [](int16_t s) { return s != 0; }))
        << "nothing was played";
    EXPECT_TRUE(matched);
}

} // namespace
