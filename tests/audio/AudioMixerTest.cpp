/*
 * Checks the mixer's arithmetic and bookkeeping one buffer at a time on a single thread, so
 * results do not depend on timing. clipOf turns literal sample values into a raw clip, playClip
 * queues it on a started mixer, and mix pulls one buffer and returns it as ints. The sound tests
 * rest on one formula: gain is volume times track volume times 4096, truncated, and a sample
 * contributes (gain * sample) >> 12. Other tests follow an instance's id, its track's limit, when
 * it counts as playing and when its clip is let go.
 */
#include "AudioTestSupport.h"

#include "audio/AudioMixer.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using audio::AudioClip;
using audio::AudioConfiguration;
using audio::AudioMixer;
using audiotest::Bytes;

/// A raw clip of samples: 16-bit signed values, or 8-bit stored bytes.
lang::Ptr<AudioClip> clipOf(const std::vector<int>& samples, int channels, int bits) {
    Bytes bytes;
    for (int s : samples) {
        // 8-bit samples are unsigned with silence at 128, so 228 stands for +100 and 28 for -100.
        if (bits == 8) {
            bytes.push_back(static_cast<uint8_t>(s));
        } else {
            // Low byte first: -1000 is 0xfc18 and is stored as 0x18, 0xfc.
            bytes.push_back(static_cast<uint8_t>(s & 0xff));
            bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xff));
        }
    }
    return new AudioClip(nullptr, bytes.data(), static_cast<int>(bytes.size()),
                         AudioConfiguration{channels, bits, 44100});
}

/// One buffer of the given number of samples, as signed values (16-bit) or bytes (8-bit).
std::vector<int> mix(AudioMixer& mixer, const AudioConfiguration& out, size_t samples) {
    std::vector<int> result;
    if (out.bitsPerSample == 16) {
        // The filler has to be overwritten: where silence is expected, a buffer the mixer left
        // untouched would fail the comparison. The mixer takes its length in bytes, hence samples
        // * 2 below.
        std::vector<int16_t> buffer(samples, 12345);
        mixer.mixUnlimited16(out, buffer.data(), static_cast<unsigned>(samples * 2));
        result.assign(buffer.begin(), buffer.end());
    } else {
        std::vector<uint8_t> buffer(samples, 77);
        mixer.mixUnlimited8(out, buffer.data(), static_cast<unsigned>(samples));
        result.assign(buffer.begin(), buffer.end());
    }
    return result;
}

struct Instance {
    std::vector<int> samples;
    int channels;
    float volume;
    bool loop = false;
};

// The size of expected also sets the buffer length, which is how a three-sample loop is made to
// fill eight samples. All instances of a case play on track 0.
struct Case {
    const char* what;
    int outChannels;
    int bits;
    float trackVolume;
    std::vector<Instance> instances;
    std::vector<int> expected;
};

TEST(AudioMixerTest, WorkedNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Some rows traced: at half volume (2048 * -1001) >> 12 is -500.5 rounded down to -501, while
    // 1001 gives 500. Two bytes of 228 add 100 each, and 128 + 200 is cut to 255; three of 28 add
    // up to -300 and are cut to 0. Volume 1e30 counts as 16, so 1000 becomes 16000.
    const Case cases[] = {
        {"volume 1 on a track at 1 reproduces the samples (gain 4096)",
         2,
         16,
         1.0f,
         {{{1000, -1000, 32767, -32768}, 2, 1.0f}},
         {1000, -1000, 32767, -32768}},
        {"volume 0.0002 gives gain 0: silence",
         2,
         16,
         1.0f,
         {{{1000, -1000, 32767, -32768}, 2, 0.0002f}},
         {0, 0, 0, 0}},
        {"half volume: (2048 * s) >> 12, shifted arithmetically",
         1,
         16,
         1.0f,
         {{{1001, -1001, 3, -3}, 1, 0.5f}},
         {500, -501, 1, -2}},
        {"track volume multiplies: 0.5 * 0.5 gives gain 1024",
         1,
         16,
         0.5f,
         {{{4000, -4000}, 1, 0.5f}},
         {1000, -1000}},
        {"gain truncates toward zero: 0.3 * 4096 = 1228.8 -> 1228",
         1,
         16,
         1.0f,
         {{{10000}, 1, 0.3f}},
         {(1228 * 10000) >> 12}},
        {"two full-scale instances saturate",
         2,
         16,
         1.0f,
         {{{30000, -30000}, 2, 1.0f}, {{30000, -30000}, 2, 1.0f}},
         {32767, -32768}},
        {"sums under full scale add exactly",
         1,
         16,
         1.0f,
         {{{100, 200, -300}, 1, 1.0f}, {{1, 2, 3}, 1, 1.0f}},
         {101, 202, -297}},
        {"mono on a stereo output fills both channels",
         2,
         16,
         1.0f,
         {{{100, -200}, 1, 1.0f}},
         {100, 100, -200, -200}},
        {"a short clip leaves the rest of the buffer silent",
         1,
         16,
         1.0f,
         {{{5, 6}, 1, 1.0f}},
         {5, 6, 0, 0}},
        {"a looping clip that ends mid-buffer starts over in the same buffer",
         1,
         16,
         1.0f,
         {{{1, 2, 3}, 1, 1.0f, true}},
         {1, 2, 3, 1, 2, 3, 1, 2}},
        {"8-bit: an accumulated 200 is written as 255",
         1,
         8,
         1.0f,
         {{{228}, 1, 1.0f}, {{228}, 1, 1.0f}},
         {255}},
        {"8-bit: an accumulated -300 is written as 0",
         1,
         8,
         1.0f,
         {{{28}, 1, 1.0f}, {{28}, 1, 1.0f}, {{28}, 1, 1.0f}},
         {0}},
        {"8-bit: volume 1 keeps the bytes, half volume halves around 128",
         1,
         8,
         1.0f,
         {{{0, 128, 255}, 1, 1.0f}, {{228, 28, 128}, 1, 0.5f}},
         {0 + 50, 128 - 50, 255}},
        {"8-bit clips are added byte for byte, without spreading",
         2,
         8,
         1.0f,
         {{{138, 148}, 1, 1.0f}},
         {138, 148}},
        {"a NaN volume is silent", 1, 16, 1.0f, {{{1000}, 1, nan}}, {0}},
        {"a negative volume is silent", 1, 16, 1.0f, {{{1000}, 1, -2.0f}}, {0}},
        {"a huge volume is mixed at volume 16, without overflow",
         1,
         16,
         1.0f,
         {{{1000, -1, 32767, -32768}, 1, 1e30f}},
         {16000, -16, 32767, -32768}},
        {"an infinite volume too", 1, 16, 1.0f, {{{-1000}, 1, inf}}, {-16000}},
        {"8-bit at a huge volume", 1, 8, 1.0f, {{{129, 127}, 1, 1e9f}}, {128 + 16, 128 - 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AudioMixer mixer;
        mixer.start();
        mixer.setTrackVolume(c.trackVolume, 0);
        std::vector<lang::Ptr<AudioClip>> clips;
        for (const Instance& i : c.instances) {
            clips.push_back(clipOf(i.samples, i.channels, c.bits));
            ASSERT_GE(mixer.playClip(clips.back().ptr(), i.volume, i.loop, 0), 0);
        }
        const AudioConfiguration out{c.outChannels, c.bits, 44100};
        EXPECT_EQ(mix(mixer, out, c.expected.size()), c.expected);
    }
}

// Builds the expected output with a plain model of the mixer: every instance adds into 32-bit sums
// over all six buffers, and only the finished sums are clamped. Then six real buffers are mixed
// and compared sample by sample.
TEST(AudioMixerTest, ManyInstancesSumAsTheFormulaSays) {
    // Instances of every kind together, over several buffers: unity and other gains,
    // gains beyond 16 bits, mono on stereo, clips shorter than a buffer, looping ones.
    struct Spec {
        size_t frames;
        int channels;
        float volume;
        bool loop;
    };
    // A buffer takes 1024 frames, so the 10-frame clip ends in the first, the 4100-frame one four
    // frames into the fifth, and the 3000-frame loop wraps inside the third. Volume 9.5 falls on
    // track 1 and gives gain 35020, more than a signed 16-bit value holds.
    const Spec specs[] = {{3000, 2, 1.0f, true},  {700, 2, 0.5f, false}, {2500, 2, 0.3f, true},
                          {5000, 2, 1.0f, false}, {900, 1, 0.8f, true},  {4100, 2, 9.5f, false},
                          {3333, 2, 1.0f, true},  {1200, 2, 1.7f, true}, {10, 2, 1.0f, false},
                          {6000, 1, 1.0f, false}, {2047, 2, 0.7f, true}};
    const size_t bufferSamples = 2048; // 1024 stereo frames
    const int buffers = 6;
    AudioMixer mixer;
    mixer.start();
    mixer.setTrackVolume(0.9f, 1);
    std::vector<lang::Ptr<AudioClip>> clips;
    std::vector<std::vector<int>> data;
    std::vector<int32_t> expected(bufferSamples * buffers, 0);
    uint32_t seed = 7;
    for (size_t i = 0; i < std::size(specs); ++i) {
        const Spec& spec = specs[i];
        std::vector<int> samples(spec.frames * static_cast<size_t>(spec.channels));
        for (int& v : samples) {
            // Unsigned arithmetic wraps without undefined behaviour, and the fixed start value
            // gives the same samples on every run. The upper 16 bits, 0 to 65535, are folded to
            // -10000 to 9999.
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<int>(seed >> 16) % 20000 - 10000;
        }
        const int track = static_cast<int>(i % 2);
        clips.push_back(clipOf(samples, spec.channels, 16));
        ASSERT_GE(mixer.playClip(clips.back().ptr(), spec.volume, spec.loop, track), 0);
        const float trackVolume = track == 1 ? 0.9f : 1.0f;
        // The cast truncates: 0.3 on track 0 gives 1228.8 and so 1228. A gain rounded to 1229
        // would already turn a sample of -10000 into -3001 instead of -2999 and fail the exact
        // comparison.
        const auto gain = static_cast<int32_t>(spec.volume * trackVolume * 4096.0f);
        // Each buffer asks for one buffer's worth of the clip: half as many samples when
        // mono is spread; a clip that does not loop delivers one read per buffer.
        size_t position = 0;
        const size_t request = spec.channels == 1 ? bufferSamples / 2 : bufferSamples;
        for (int b = 0; b < buffers; ++b) {
            for (size_t j = 0; j < request; ++j) {
                // The end is tested before reading, so a loop that ends exactly with a buffer
                // wraps at the start of the next one. Without looping, position stays at the end
                // and later buffers add nothing.
                if (position == samples.size()) {
                    if (!spec.loop)
                        break;
                    position = 0;
                }
                const int32_t v = (gain * samples[position++]) >> 12;
                const size_t at = static_cast<size_t>(b) * bufferSamples;
                if (spec.channels == 1) {
                    expected[at + 2 * j] += v;
                    expected[at + 2 * j + 1] += v;
                } else {
                    expected[at + j] += v;
                }
            }
        }
    }
    std::vector<int> got;
    for (int b = 0; b < buffers; ++b) {
        const std::vector<int> buffer = mix(mixer, AudioConfiguration{2, 16, 44100}, bufferSamples);
        got.insert(got.end(), buffer.begin(), buffer.end());
    }
    std::vector<int> want;
    // Clamped once, after all instances are in: cutting a running sum would lose what a later
    // sample of opposite sign takes back.
    for (int32_t v : expected)
        want.push_back(std::clamp(v, -32768, 32767));
    EXPECT_EQ(got, want);
}

// Volume 1e9 is mixed as 16, so each loud instance adds 32767 * 16 = 524272 to the left sum, and
// 5000 of them make 2621360000, beyond the 2147483647 of an int32_t. The quiet clip pulls the
// other way by 5; had the total been cut to 16 bits before it was added, the left sample would be
// 32762.
TEST(AudioMixerTest, ManyLoudInstancesNeverOverflowTheSums) {
    AudioMixer mixer;
    mixer.start();
    lang::Ptr<AudioClip> loud = clipOf({32767, -32768}, 2, 16);
    lang::Ptr<AudioClip> quiet = clipOf({-5, 5}, 2, 16);
    for (int i = 0; i < 5000; ++i)
        mixer.playClip(loud.ptr(), 1e9f, true, 1);
    mixer.playClip(quiet.ptr(), 1.0f, true, 1);
    const AudioConfiguration out{2, 16, 44100};
    EXPECT_EQ(mix(mixer, out, 2), (std::vector<int>{32767, -32768}));
}

TEST(AudioMixerTest, AMutedInstanceStillAdvancesAndEndsOnTime) {
    AudioMixer mixer;
    mixer.start();
    lang::Ptr<AudioClip> clip = clipOf({100, 200, 300, 400}, 1, 16);
    // Volume 0.0002 gives 0.8192, truncated to gain 0. A silent instance still has to move its
    // cursor, or this one would never end.
    const int id = mixer.playClip(clip.ptr(), 0.0002f, false, 0);
    const AudioConfiguration out{1, 16, 44100};
    EXPECT_EQ(mix(mixer, out, 4), (std::vector<int>{0, 0, 0, 0}));
    // The first buffer took all four samples, yet the instance still plays: it ends only when the
    // next buffer finds nothing left to read.
    EXPECT_TRUE(mixer.isClipPlaying(id));
    mix(mixer, out, 4);
    EXPECT_FALSE(mixer.isClipPlaying(id));
    EXPECT_FALSE(mixer.isClipPlaying(clip.ptr()));
}

TEST(AudioMixerTest, MonoOnStereoConsumesHalfAsManyBytes) {
    AudioMixer mixer;
    mixer.start();
    lang::Ptr<AudioClip> clip = clipOf({1, 2, 3, 4, 5, 6}, 1, 16);
    mixer.playClip(clip.ptr(), 1.0f, false, 0);
    const AudioConfiguration out{2, 16, 44100};
    // Four output samples are two stereo frames, so just two mono samples are read. A cursor moved
    // by the output's eight bytes instead of four would make the next buffer start at 5 rather
    // than 3.
    EXPECT_EQ(mix(mixer, out, 4), (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(mix(mixer, out, 4), (std::vector<int>{3, 3, 4, 4}));
}

TEST(AudioMixerTest, AnEmptyLoopingClipDoesNotSpin) {
    AudioMixer mixer;
    mixer.start();
    lang::Ptr<AudioClip> empty = clipOf({}, 2, 16);
    lang::Ptr<AudioClip> tone = clipOf({7, -7}, 2, 16);
    // Rewinding this clip never yields a sample, so a mixer that retried until the buffer was full
    // would hang in the next mix. The instance adds nothing, stays playing, and must not keep the
    // tone from being mixed.
    const int id = mixer.playClip(empty.ptr(), 1.0f, true, 0);
    mixer.playClip(tone.ptr(), 1.0f, true, 0);
    const AudioConfiguration out{2, 16, 44100};
    EXPECT_EQ(mix(mixer, out, 4), (std::vector<int>{7, -7, 7, -7}));
    EXPECT_TRUE(mixer.isClipPlaying(id));
}

TEST(AudioMixerTest, TrackVolumesAreClampedToZeroAndOne) {
    AudioMixer mixer;
    EXPECT_EQ(mixer.getTrackVolume(2), 1.0f);
    mixer.setTrackVolume(1.5f, 2);
    EXPECT_EQ(mixer.getTrackVolume(2), 1.0f);
    mixer.setTrackVolume(-1.0f, 2);
    EXPECT_EQ(mixer.getTrackVolume(2), 0.0f);
    mixer.setTrackVolume(0.25f, 2);
    EXPECT_EQ(mixer.getTrackVolume(2), 0.25f);
    // NaN compares false with everything, so a clamp made of plain comparisons can let it through;
    // it has to end up as 0.
    mixer.setTrackVolume(std::numeric_limits<float>::quiet_NaN(), 2);
    EXPECT_EQ(mixer.getTrackVolume(2), 0.0f);
    EXPECT_EQ(mixer.getTrackVolume(3), 1.0f);
}

TEST(AudioMixerTest, TracksOutsideZeroToSevenThrowAndChangeNothing) {
    AudioMixer mixer;
    mixer.start();
    lang::Ptr<AudioClip> clip = clipOf({1}, 1, 16);
    for (int track : {8, -1, 100}) {
        const std::string expected =
            "Track " + std::to_string(track) + " out of bounds! Range [0-7]";
        EXPECT_EQ(audiotest::messageOf([&] { mixer.getPlayingClipCount(track); }), expected);
        EXPECT_EQ(audiotest::messageOf([&] { mixer.setTrackVolume(0.5f, track); }), expected);
        EXPECT_EQ(audiotest::messageOf([&] { mixer.getTrackVolume(track); }), expected);
        EXPECT_EQ(audiotest::messageOf([&] { mixer.setClipCountLimit(track, 1); }), expected);
        EXPECT_EQ(audiotest::messageOf([&] { mixer.playClip(clip.ptr(), 1.0f, false, track); }),
                  expected);
    }
    for (int t = 0; t < AudioMixer::TRACK_COUNT; ++t)
        EXPECT_EQ(mixer.getTrackVolume(t), 1.0f);
    EXPECT_FALSE(mixer.isClipPlaying(clip.ptr()));
    // Id 0 shows that the refused calls used up no ids, and 7 is the last track that is accepted.
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, false, 7), 0);
}

TEST(AudioMixerTest, ClipCountLimitsPerTrack) {
    AudioMixer mixer;
    mixer.start();
    lang::Ptr<AudioClip> clip = clipOf({1, 2}, 1, 16);
    mixer.setClipCountLimit(3, 2);
    const int a = mixer.playClip(clip.ptr(), 1.0f, true, 3);
    const int b = mixer.playClip(clip.ptr(), 1.0f, true, 3);
    EXPECT_EQ(mixer.getPlayingClipCount(3), 2);
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, true, 3), -1);
    // Other tracks are not limited.
    EXPECT_GE(mixer.playClip(clip.ptr(), 1.0f, true, 4), 0);
    // Both still count once mixed (active rather than queued).
    mix(mixer, AudioConfiguration{1, 16, 44100}, 2);
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, true, 3), -1);
    // A stopped instance frees its place before the next flush.
    AudioMixer other;
    other.start();
    other.setClipCountLimit(3, 2);
    const int c = other.playClip(clip.ptr(), 1.0f, true, 3);
    other.playClip(clip.ptr(), 1.0f, true, 3);
    lang::Ptr<AudioClip> second = clipOf({1}, 1, 16);
    // Refused while both places are taken, so the success after stopClip can only come from a
    // place it freed.
    EXPECT_EQ(other.playClip(second.ptr(), 1.0f, true, 3), -1);
    other.stopClip(clip.ptr());
    EXPECT_FALSE(other.isClipPlaying(c));
    EXPECT_GE(other.playClip(second.ptr(), 1.0f, true, 3), 0);
    EXPECT_NE(a, b);

    // Limit 0 admits nothing, while -1 lifts the limit: 20 plays in a row are accepted.
    mixer.setClipCountLimit(5, 0);
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, false, 5), -1);
    mixer.setClipCountLimit(5, -1);
    for (int i = 0; i < 20; ++i)
        EXPECT_GE(mixer.playClip(clip.ptr(), 1.0f, false, 5), 0);
}

TEST(AudioMixerTest, IdsCountUpAndStoppedInstancesLeaveAtTheNextFlush) {
    AudioMixer mixer;
    lang::Ptr<AudioClip> clip = clipOf({1, 2}, 1, 16);
    // A mixer that is not started refuses with -1 and uses up no id; the first accepted play gets
    // 0.
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, false, 0), -1);
    mixer.start();
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, true, 0), 0);
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, true, 1), 1);
    mixer.stop();
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, true, 0), -1);
    mixer.start();
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, true, 0), 2);
    EXPECT_FALSE(mixer.isClipPlaying(-1));
    EXPECT_TRUE(mixer.isClipPlaying(1));
    EXPECT_TRUE(mixer.isClipPlaying(clip.ptr()));
    const AudioConfiguration out{1, 16, 44100};
    // stop has not removed anything: two instances of {1, 2} from before it and one from after
    // sound together, hence {3, 6}.
    EXPECT_EQ(mix(mixer, out, 2), (std::vector<int>{3, 6}));
    mixer.setClipVolume(1, 0.0f);
    // Id 99 belongs to no instance, and the call has to be ignored. With id 1 silenced, two
    // instances are left: {2, 4}.
    mixer.setClipVolume(99, 0.0f);
    EXPECT_EQ(mix(mixer, out, 2), (std::vector<int>{2, 4}));
    mixer.stopClips();
    EXPECT_FALSE(mixer.isClipPlaying(clip.ptr()));
    EXPECT_EQ(mix(mixer, out, 2), (std::vector<int>{0, 0}));
    // stopClips does not reset the ids, so the next is 3; the stopped instances no longer count on
    // track 0.
    EXPECT_EQ(mixer.playClip(clip.ptr(), 1.0f, false, 0), 3);
    EXPECT_EQ(mixer.getPlayingClipCount(0), 1);
}

// A clip must be destroyed on the game thread, whichever thread drops the instance. The mixing
// side passes its reference back, and a later game-thread call, here isClipPlaying, releases it.
// One thread plays both roles here, so the count shows at which call the clip goes.
TEST(AudioMixerTest, InstancesKeepTheirClipAliveUntilTheGameThreadLetsGo) {
    int destroyed = 0;
    class Watched : public AudioClip {
    public:
        Watched(const Bytes& pcm, int* destroyed)
            : AudioClip(nullptr, pcm.data(), static_cast<int>(pcm.size()),
                        AudioConfiguration{1, 16, 44100}),
              m_destroyed(destroyed) {}
        ~Watched() override { ++*m_destroyed; }

    private:
        int* m_destroyed;
    };
    AudioMixer mixer;
    mixer.start();
    const AudioConfiguration out{1, 16, 44100};
    {
        lang::Ptr<AudioClip> clip = new Watched(audiotest::pcm16({1, 2}), &destroyed);
        mixer.playClip(clip.ptr(), 1.0f, false, 0);
    }
    EXPECT_EQ(destroyed, 0);
    mix(mixer, out, 2);
    mix(mixer, out, 2); // ends it
    mix(mixer, out, 2); // drops it from the mix: the mixing thread only hands it back
    EXPECT_EQ(destroyed, 0);
    EXPECT_FALSE(mixer.isClipPlaying(0));
    EXPECT_EQ(destroyed, 1);
}

} // namespace
