/*
 * Checks that clips hand out their audio data piece by piece through a cursor the caller holds,
 * both for single clips and for composites that play several in a row. The tests call getData and
 * compare the returned byte count, the buffer and the cursor. Input comes from fixture files read
 * through memory streams, or from raw buffers filled with one byte value, so that the value tells
 * which member was delivered.
 */
#include "AudioTestSupport.h"

#include "audio/AudioClip.h"
#include "audio/CompositeAudioClip.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using audio::AudioClip;
using audio::AudioClipCursor;
using audio::CompositeAudioClip;
using audiotest::Bytes;

// A 16-bit stereo clip whose bytes all equal fill. The local buffer is gone on return, so this
// relies on the clip keeping its own copy.
lang::Ptr<AudioClip> rawClip(int bytes, uint8_t fill) {
    const Bytes pcm(static_cast<size_t>(bytes), fill);
    return new AudioClip(nullptr, pcm.data(), bytes, audio::AudioConfiguration{2, 16, 44100});
}

TEST(AudioClipTest, GetDataAdvancesTheCursorOfEachInstance) {
    const Bytes wav = audiotest::fixtureBytes("pcm16_2ch_11025.wav");
    const Bytes expected = audiotest::fixtureBytes("pcm16_2ch_11025.raw");
    lang::Ptr<AudioClip> clip =
        new AudioClip(nullptr, audiotest::memoryStream(wav, "c.wav"), io::FileFormat::WAV);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->sampleRate(), 11025);
    EXPECT_EQ(clip->dataSize(), static_cast<int>(expected.size()));
    lang::Ptr<AudioClipCursor> a = new AudioClipCursor;
    lang::Ptr<AudioClipCursor> b = new AudioClipCursor;
    Bytes buf(1000);
    EXPECT_EQ(clip->getData(buf.data(), 1000, a.ptr()), 1000);
    EXPECT_EQ(clip->getData(buf.data(), 1000, a.ptr()), 1000);
    EXPECT_EQ(a->position, 2000);
    // The second read started at 1000, so the buffer now holds bytes 1000 to 1999 of the expected
    // data.
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), expected.begin() + 1000));
    // The second instance starts at the beginning, unaffected.
    EXPECT_EQ(clip->getData(buf.data(), 1000, b.ptr()), 1000);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), expected.begin()));
    buf.resize(4096);
    // The count is what remains after the first 2000 bytes, and the read after that gives 0.
    EXPECT_EQ(clip->getData(buf.data(), 4096, a.ptr()), static_cast<int>(expected.size()) - 2000);
    EXPECT_EQ(clip->getData(buf.data(), 4096, a.ptr()), 0);
    EXPECT_EQ(a->index, 0);
}

TEST(AudioClipTest, RawClipKeepsItsOwnCopy) {
    Bytes pcm(64, 9);
    lang::Ptr<AudioClip> clip =
        new AudioClip(nullptr, pcm.data(), 64, audio::AudioConfiguration{1, 8, 8000});
    // Changes the source after construction; a clip that only pointed to it would deliver zeros
    // below.
    pcm.assign(64, 0);
    lang::Ptr<AudioClipCursor> cursor = new AudioClipCursor;
    Bytes buf(64);
    EXPECT_EQ(clip->getData(buf.data(), 64, cursor.ptr()), 64);
    EXPECT_EQ(buf, Bytes(64, 9));
    EXPECT_EQ(clip->bitsPerSample(), 8);
    EXPECT_EQ(clip->blockAlign(), 1);
}

TEST(AudioClipTest, CompositeDeliversEachMemberAndEndsWithZero) {
    lang::Ptr<CompositeAudioClip> clip =
        new CompositeAudioClip(nullptr, {rawClip(1000, 1), rawClip(500, 2)});
    EXPECT_EQ(clip->dataSize(), 1500);
    EXPECT_EQ(clip->channels(), 2);
    lang::Ptr<AudioClipCursor> cursor = new AudioClipCursor;
    Bytes buf(4096);
    // One call does not cross from one member into the next: 4096 bytes are asked for, yet the
    // calls give 1000, then 500.
    EXPECT_EQ(clip->getData(buf.data(), 4096, cursor.ptr()), 1000);
    EXPECT_EQ(buf[999], 1);
    EXPECT_EQ(clip->getData(buf.data(), 4096, cursor.ptr()), 500);
    EXPECT_EQ(buf[0], 2);
    EXPECT_EQ(clip->getData(buf.data(), 4096, cursor.ptr()), 0);
    // At the end the index stays on the last member instead of moving past it.
    EXPECT_EQ(cursor->index, 1);
}

TEST(AudioClipTest, CompositeGoesOnWhenAMemberEndsExactlyAtACall) {
    // Members that end on a call boundary, and an empty one, must not end the whole clip:
    // an empty answer means the end to the mixer.
    lang::Ptr<CompositeAudioClip> clip = new CompositeAudioClip(
        nullptr, {rawClip(1024, 1), rawClip(0, 9), rawClip(1024, 2), rawClip(100, 3)});
    lang::Ptr<AudioClipCursor> cursor = new AudioClipCursor;
    Bytes buf(1024);
    std::vector<int> counts;
    std::vector<int> firsts;
    for (int i = 0; i < 5; ++i) {
        counts.push_back(clip->getData(buf.data(), 1024, cursor.ptr()));
        firsts.push_back(buf[0]);
    }
    // The empty second member is passed over within a call, so no 0 appears before the end, and
    // reading on after the end keeps giving 0.
    EXPECT_EQ(counts, (std::vector<int>{1024, 1024, 100, 0, 0}));
    // Only the first three calls deliver data, so the buffer is not compared for the last two.
    EXPECT_EQ((std::vector<int>{firsts[0], firsts[1], firsts[2]}), (std::vector<int>{1, 2, 3}));
}

TEST(AudioClipTest, CompositeSizeIsUnknownWithAnMp3Member) {
    const Bytes mp3 = audiotest::fixtureBytes("tone22m.mp3");
    lang::Ptr<AudioClip> song =
        new AudioClip(nullptr, audiotest::memoryStream(mp3, "s.mp3"), io::FileFormat::MP3);
    lang::Ptr<CompositeAudioClip> clip = new CompositeAudioClip(nullptr, {rawClip(10, 0), song});
    // One member of unknown size makes the total unknown, even though the raw member's 10 bytes
    // are known.
    EXPECT_EQ(clip->dataSize(), -1);
    EXPECT_EQ(clip->sampleRate(), 44100);
}

TEST(AudioClipTest, CompositeWithoutMembersIsSilent) {
    lang::Ptr<CompositeAudioClip> clip = new CompositeAudioClip(nullptr, {});
    lang::Ptr<AudioClipCursor> cursor = new AudioClipCursor;
    unsigned char b[16];
    EXPECT_EQ(clip->getData(b, 16, cursor.ptr()), 0);
    EXPECT_EQ(clip->dataSize(), 0);
    EXPECT_EQ(clip->channels(), 0);
    EXPECT_EQ(clip->sampleRate(), 0);
}

TEST(AudioClipTest, ReaderErrorsLeaveTheConstructor) {
    // Three bytes cannot satisfy the reader's 12-byte read, so construction itself throws, with
    // the stream's name in the message.
    EXPECT_EQ(audiotest::messageOf([] {
                  AudioClip clip(nullptr, audiotest::memoryStream(Bytes(3, 1), "three.wav"),
                                 io::FileFormat::WAV);
              }),
              "Failed to read 12 bytes from three.wav");
}

} // namespace
