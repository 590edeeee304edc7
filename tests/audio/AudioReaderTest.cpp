/*
 * Checks what an AudioReader reports and delivers for WAV, raw PCM and MP3 input. A test loads a
 * fixture or builds bytes in memory, often damages or extends them, wraps them in a named stream
 * and constructs a reader, which parses the header at once and throws there when it is bad.
 * Samples are then pulled by byte offset into the decoded data and compared with a .raw fixture
 * holding the expected PCM. Since the offset is the caller's, the tests can repeat, jump back or
 * overshoot on one reader.
 */
#include "AudioTestSupport.h"

#include "audio/AudioReader.h"
#include "io/IOException.h"
#include "io/std/FileInputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using audio::AudioReader;
using audiotest::Bytes;
using audiotest::fixtureBytes;
using audiotest::memoryStream;
using audiotest::readAll;

// The stream's name matters because the reader's error messages quote it, as in "Failed to read 12
// bytes from test.wav".
lang::Ptr<AudioReader> wavReader(const Bytes& bytes, const std::string& name = "test.wav") {
    return new AudioReader(memoryStream(bytes, name), io::FileFormat::WAV);
}

/// Inserts a chunk with the given id and body, padded when odd, before the "data" chunk.
Bytes withChunkBeforeData(Bytes wav, const char* id, const std::string& body) {
    // The eight header bytes are the id and a size that counts the body without its pad. The RIFF
    // size at byte 4 of the file is left as it was, so the reader gets a file longer than that
    // field says.
    Bytes chunk(id, id + 4);
    chunk.resize(8);
    audiotest::putU32(chunk, 4, static_cast<uint32_t>(body.size()));
    chunk.insert(chunk.end(), body.begin(), body.end());
    if (body.size() % 2)
        chunk.push_back(0);
    // The file must already have a "data" chunk, as its position is used unchecked. Repeated calls
    // insert right before it, so chunks end up in the order of the calls.
    const size_t at = audiotest::findChunk(wav, "data");
    wav.insert(wav.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return wav;
}

TEST(AudioReaderTest, WavFilesFromSoxReadSampleForSample) {
    for (int bits : {8, 16}) {
        for (int channels : {1, 2}) {
            for (int rate : {8000, 11025, 22050, 44100, 48000}) {
                const std::string name = "pcm" + std::to_string(bits) + "_" +
                                         std::to_string(channels) + "ch_" + std::to_string(rate);
                SCOPED_TRACE(name);
                const Bytes expected = fixtureBytes(name + ".raw");
                lang::Ptr<AudioReader> reader =
                    new AudioReader(new io::FileInputStream(audiotest::fixturePath(name + ".wav")),
                                    io::FileFormat::WAV);
                EXPECT_EQ(reader->audioFormat(), 1);
                EXPECT_EQ(reader->channels(), channels);
                EXPECT_EQ(reader->bitsPerSample(), bits);
                EXPECT_EQ(reader->sampleRate(), rate);
                // For 16-bit stereo at 44100 Hz this is 2 * 16 / 8 = 4 bytes a frame, and the byte
                // rate below is 176400.
                EXPECT_EQ(reader->blockAlign(), channels * bits / 8);
                EXPECT_EQ(reader->byteRate(), rate * channels * bits / 8);
                // Stops the test on a mismatch, because the full read below writes dataSize()
                // bytes into a buffer of expected.size().
                ASSERT_EQ(reader->dataSize(), static_cast<int>(expected.size()));
                // 1001 frames: the odd step crosses sample boundaries on purpose.
                EXPECT_EQ(readAll(*reader, 333), expected);
                // The reader has just been read to its end, so this also shows that a WAV reader
                // can go back to offset 0 and deliver everything in one call.
                Bytes whole(expected.size());
                EXPECT_EQ(reader->readData(whole.data(), 0, reader->dataSize()),
                          reader->dataSize());
                EXPECT_EQ(whole, expected);
            }
        }
    }
}

TEST(AudioReaderTest, OddChunksBeforeTheDataArePadded) {
    const Bytes plain = fixtureBytes("pcm8_1ch_8000.wav");
    const Bytes expected = fixtureBytes("pcm8_1ch_8000.raw");
    Bytes wav = withChunkBeforeData(plain, "LIST", "INFOabc");
    wav = withChunkBeforeData(wav, "junk", "x");
    // The 7-byte body takes 8 + 7 + 1 = 16 bytes and the 1-byte body 8 + 1 + 1 = 10. A reader that
    // forgot a pad would look for the next chunk header one byte too early and miss the data.
    ASSERT_EQ(wav.size(), plain.size() + 16 + 10);
    lang::Ptr<AudioReader> reader = wavReader(wav);
    ASSERT_EQ(reader->dataSize(), static_cast<int>(expected.size()));
    EXPECT_EQ(readAll(*reader, 4096), expected);
}

TEST(AudioReaderTest, AnOddFmtChunkIsPaddedToo) {
    // A format chunk of 17 bytes: the standard 16 and one extra byte, then the pad.
    const Bytes plain = fixtureBytes("pcm16_2ch_22050.wav");
    // The first 36 bytes are the 12-byte RIFF header, the 8-byte fmt chunk header and its 16-byte
    // body; byte 16, changed next, starts the fmt size.
    Bytes wav(plain.begin(), plain.begin() + 36);
    audiotest::putU32(wav, 16, 17);
    wav.push_back(0x7f);
    wav.push_back(0);
    wav.insert(wav.end(), plain.begin() + 36, plain.end());
    lang::Ptr<AudioReader> reader = wavReader(wav);
    EXPECT_EQ(reader->channels(), 2);
    EXPECT_EQ(readAll(*reader, 4096), fixtureBytes("pcm16_2ch_22050.raw"));
}

TEST(AudioReaderTest, ALargerDataSizeThanTheStreamHoldsIsCut) {
    const Bytes expected = fixtureBytes("pcm16_1ch_8000.raw");
    // The last two values are the largest int and one that becomes -1 as an int, so a size taken
    // over without a check against the stream would show up in dataSize().
    for (uint32_t claimed : {100000u, 0x7fffffffu, 0xffffffffu}) {
        Bytes wav = fixtureBytes("pcm16_1ch_8000.wav");
        // The size field follows the four id bytes, hence the 4 added to the chunk's position.
        audiotest::putU32(wav, audiotest::findChunk(wav, "data") + 4, claimed);
        lang::Ptr<AudioReader> reader = wavReader(wav);
        EXPECT_EQ(reader->dataSize(), static_cast<int>(expected.size())) << claimed;
        EXPECT_EQ(readAll(*reader, 1000), expected) << claimed;
        unsigned char b[4];
        // An offset equal to dataSize() is already past the last byte and gives 0, not an error.
        EXPECT_EQ(reader->readData(b, reader->dataSize(), 4), 0);
    }
}

// Places each header defect in an otherwise good file, so that the expected message can only come
// from that defect. The cuts rely on the fixture's layout: RIFF header up to byte 12, fmt chunk up
// to 36, then the next chunk's header.
TEST(AudioReaderTest, HeaderCases) {
    const Bytes good = fixtureBytes("pcm16_1ch_8000.wav");
    const size_t data = audiotest::findChunk(good, "data");
    const Bytes riffOnly(good.begin(), good.begin() + 12);
    // Moves the 24-byte fmt chunk behind the data. The reader must refuse on reaching the data,
    // although a format would still follow.
    Bytes dataFirst = riffOnly;
    dataFirst.insert(dataFirst.end(), good.begin() + static_cast<std::ptrdiff_t>(data), good.end());
    dataFirst.insert(dataFirst.end(), good.begin() + 12, good.begin() + 36);
    Bytes notRiff = good;
    std::memcpy(notRiff.data(), "RIFX", 4);
    Bytes notWave = good;
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    Bytes bigFmt = good;
    audiotest::putU32(bigFmt, 16, 200);
    Bytes shortFmt = good;
    audiotest::putU32(shortFmt, 16, 12);
    // Ends exactly between two chunks, which counts as a clip without samples. Four bytes more, as
    // in the next case, leave half a chunk header, and that is an error.
    const Bytes noData(good.begin(), good.begin() + 36);
    const Bytes cutInChunkHeader(good.begin(), good.begin() + 40);
    // The fmt body starts at byte 20, so only 10 of its 16 bytes are left.
    const Bytes cutInFmt(good.begin(), good.begin() + 30);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* message; // null: reads as a silent clip
    };
    const Case cases[] = {
        {"empty", {}, "Failed to read 12 bytes from test.wav"},
        {"RIFF header only", riffOnly, nullptr},
        {"no data chunk", noData, nullptr},
        {"data before fmt", dataFirst, "Missing fmt chunk before data chunk in wav file"},
        {"not RIFF", notRiff, "Only RIFF/WAVE sounds are currently supported"},
        {"not WAVE", notWave, "Only RIFF/WAVE sounds are currently supported"},
        {"fmt over 128 bytes", bigFmt, "Invalid fmt chunk size 200 in wav file"},
        {"fmt under 16 bytes", shortFmt, "Invalid fmt chunk size 12 in wav file"},
        {"cut in a chunk header", cutInChunkHeader, "Failed to read 8 bytes from test.wav"},
        {"cut in fmt", cutInFmt, "Failed to read 16 bytes from test.wav"},
        {"float samples", fixtureBytes("float32.wav"),
         "WAV was not PCM! RIFF AudioEncoding TwoCC value: 0x3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.message) {
            // The constructor alone must throw; nothing is read from the reader.
            EXPECT_EQ(audiotest::messageOf([&] { wavReader(c.bytes); }), c.message);
        } else {
            lang::Ptr<AudioReader> reader = wavReader(c.bytes);
            EXPECT_EQ(reader->dataSize(), 0);
            unsigned char b[16];
            EXPECT_EQ(reader->readData(b, 0, 16), 0);
        }
    }
}

// The 40-byte body is even and gets no pad, which covers skipping by the plain size, next to the
// odd sizes tested above.
TEST(AudioReaderTest, AListChunkBetweenFmtAndDataIsSkipped) {
    const Bytes wav =
        withChunkBeforeData(fixtureBytes("pcm16_2ch_44100.wav"), "LIST", std::string(40, 'i'));
    EXPECT_EQ(readAll(*wavReader(wav), 4096), fixtureBytes("pcm16_2ch_44100.raw"));
}

TEST(AudioReaderTest, RawPcmTakesItsLayoutFromTheConfiguration) {
    Bytes pcm(1000);
    // Since 7 is odd, the values repeat only after 256 bytes, so a read from a slightly wrong
    // offset gives different bytes. Offset 996 holds 60, 67, 74 and 81.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<uint8_t>(i * 7);
    AudioReader reader(memoryStream(pcm, "raw"), audio::AudioConfiguration{2, 16, 22050});
    EXPECT_EQ(reader.audioFormat(), 1);
    EXPECT_EQ(reader.channels(), 2);
    EXPECT_EQ(reader.bitsPerSample(), 16);
    EXPECT_EQ(reader.sampleRate(), 22050);
    EXPECT_EQ(reader.blockAlign(), 4);
    EXPECT_EQ(reader.byteRate(), 4 * 22050);
    EXPECT_EQ(reader.dataSize(), 1000);
    unsigned char b[16] = {};
    // Only 4 of the 1000 bytes lie at or after 996, so the read is cut to them. The reads after it
    // start at the end, start far beyond it or ask for nothing, and each gives 0.
    EXPECT_EQ(reader.readData(b, 996, 16), 4);
    EXPECT_EQ(Bytes(b, b + 4), Bytes(pcm.begin() + 996, pcm.end()));
    EXPECT_EQ(reader.readData(b, 1000, 16), 0);
    EXPECT_EQ(reader.readData(b, 5000, 16), 0);
    EXPECT_EQ(reader.readData(b, 10, 0), 0);
}

// The bytes are a valid WAV file, so the refusal depends on the format passed in and not on the
// content.
TEST(AudioReaderTest, OtherFileKindsAreRefusedWithTheStreamsName) {
    const Bytes wav = fixtureBytes("pcm16_1ch_8000.wav");
    for (io::FileFormat f : {io::FileFormat::PNG, io::FileFormat::RAW, io::FileFormat::BMP}) {
        EXPECT_EQ(audiotest::ioMessageOf(
                      [&] { AudioReader reader(memoryStream(wav, "sounds/x.png"), f); }),
                  "Unsupported audio file format while reading sounds/x.png");
    }
}

TEST(AudioReaderTest, Mp3FilesDecodeLikeTheMpg123Program) {
    struct Case {
        const char* name;
        int channels;
        int rate;
    };
    for (const Case& c : {Case{"tone44s", 2, 44100}, Case{"tone22m", 1, 22050}}) {
        SCOPED_TRACE(c.name);
        const Bytes expected = fixtureBytes(std::string(c.name) + ".raw");
        // Keeps an empty or stunted fixture from making the comparison below pass with hardly any
        // sound decoded.
        ASSERT_GT(expected.size(), 10000u);
        lang::Ptr<AudioReader> reader = new AudioReader(
            new io::FileInputStream(audiotest::fixturePath(std::string(c.name) + ".mp3")),
            io::FileFormat::MP3);
        EXPECT_EQ(reader->audioFormat(), 0);
        EXPECT_EQ(reader->channels(), c.channels);
        EXPECT_EQ(reader->sampleRate(), c.rate);
        EXPECT_EQ(reader->bitsPerSample(), 16);
        // The decoded length is not known up front, so -1 stands for it and callers must read
        // until a short read. The byte rate and block size are likewise left at 0.
        EXPECT_EQ(reader->dataSize(), -1);
        EXPECT_EQ(reader->byteRate(), 0);
        EXPECT_EQ(reader->blockAlign(), 0);
        // A stereo MP3 frame at 44100 Hz decodes to 1152 * 4 = 4608 bytes, so 4096-byte reads end
        // inside frames. The reader must keep the rest for the next read and fill each request,
        // because readAll takes a short read for the end.
        EXPECT_EQ(readAll(*reader, 4096), expected);
    }
}

TEST(AudioReaderTest, Mp3ReadsSeekWhenTheOffsetMoves) {
    const Bytes expected = fixtureBytes("tone44s.raw");
    lang::Ptr<AudioReader> reader = new AudioReader(
        new io::FileInputStream(audiotest::fixturePath("tone44s.mp3")), io::FileFormat::MP3);
    Bytes got(8192);
    // Sequential, then back to the start as a looping instance does.
    ASSERT_EQ(reader->readData(got.data(), 0, 8192), 8192);
    // This offset is where the previous read stopped, so decoding simply continues. The later read
    // at 0 does not follow on from 16384 and needs a seek.
    ASSERT_EQ(reader->readData(got.data(), 8192, 8192), 8192);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + 8192));
    ASSERT_EQ(reader->readData(got.data(), 0, 8192), 8192);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
    // Past the end: nothing, and the reader still starts over afterwards.
    EXPECT_EQ(reader->readData(got.data(), static_cast<int>(expected.size()) + 40000, 4096), 0);
    ASSERT_EQ(reader->readData(got.data(), 0, 4096), 4096);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 4096, expected.begin()));
}

TEST(AudioReaderTest, DecoderLibraryIsCountedByMp3Readers) {
    const Bytes mp3 = fixtureBytes("tone22m.mp3");
    // Counts are compared with this starting value, not with zero, so readers alive elsewhere do
    // not matter.
    const int before = AudioReader::sm_refCount;
    {
        lang::Ptr<AudioReader> a = new AudioReader(memoryStream(mp3, "a.mp3"), io::FileFormat::MP3);
        lang::Ptr<AudioReader> b = new AudioReader(memoryStream(mp3, "b.mp3"), io::FileFormat::MP3);
        lang::Ptr<AudioReader> w = new AudioReader(
            memoryStream(fixtureBytes("pcm8_1ch_8000.wav"), "w.wav"), io::FileFormat::WAV);
        // The two MP3 readers add one each and the WAV reader adds none. Leaving the scope
        // releases all three and must bring the count back.
        EXPECT_EQ(AudioReader::sm_refCount, before + 2);
    }
    EXPECT_EQ(AudioReader::sm_refCount, before);
    // A reader whose header fails gives its count back.
    audiotest::messageOf(
        [&] { AudioReader r(memoryStream(Bytes(100, 0), "zero.mp3"), io::FileFormat::MP3); });
    EXPECT_EQ(AudioReader::sm_refCount, before);
}

TEST(AudioReaderTest, AStreamThatChangesItsFormatEndsThere) {
    // Two files back to back: mono 22.05 kHz, then stereo 44.1 kHz. Decoding ends where
    // the second begins, and seeking back in such a stream stays within the decoder's
    // buffers.
    Bytes joined = fixtureBytes("tone22m.mp3");
    const size_t firstSize = fixtureBytes("tone22m.raw").size();
    const Bytes second = fixtureBytes("tone44s.mp3");
    joined.insert(joined.end(), second.begin(), second.end());
    AudioReader reader(memoryStream(joined, "joined.mp3"), io::FileFormat::MP3);
    EXPECT_EQ(reader.channels(), 1);
    const Bytes first = readAll(reader, 4096);
    // The bounds are loose because the exact stopping point is left open: at least half of the
    // first file, and at most one stereo frame of 4608 bytes beyond it.
    EXPECT_GE(first.size(), firstSize / 2);
    EXPECT_LE(first.size(), firstSize + 4608);
    // Starts again at offset 0 after the decoder has met the format change. Only the amount is
    // checked, not the samples.
    EXPECT_LE(readAll(reader, 4096).size(), firstSize + 4608);
    Bytes part(3000);
    EXPECT_LE(reader.readData(part.data(), 2000, 3000), 3000);
}

TEST(AudioReaderTest, DamagedMp3FilesFailClearlyOrEndEarly) {
    const Bytes mp3 = fixtureBytes("tone44s.mp3");
    const Bytes expected = fixtureBytes("tone44s.raw");
    // No bytes, zeros without a frame sync, and a real beginning that is too short all end in the
    // same message.
    for (const Bytes& bad : {Bytes{}, Bytes(5000, 0), Bytes(mp3.begin(), mp3.begin() + 100)}) {
        EXPECT_EQ(audiotest::ioMessageOf(
                      [&] { AudioReader r(memoryStream(bad, "bad.mp3"), io::FileFormat::MP3); }),
                  "Failed to read MP3 header while reading bad.mp3");
    }
    Bytes text(4000, 'A');
    EXPECT_EQ(audiotest::ioMessageOf(
                  [&] { AudioReader r(memoryStream(text, "bad.mp3"), io::FileFormat::MP3); }),
              "Failed to read MP3 header while reading bad.mp3");

    // Cut short: what there is decodes, then the reads end.
    const Bytes cut(mp3.begin(), mp3.begin() + static_cast<std::ptrdiff_t>(mp3.size() / 3));
    AudioReader shortReader(memoryStream(cut, "cut.mp3"), io::FileFormat::MP3);
    const Bytes partial = readAll(shortReader, 4096);
    // A third of the compressed file gives only roughly a third of the sound, so the result is
    // held between a quarter and a half.
    EXPECT_GT(partial.size(), expected.size() / 4);
    EXPECT_LT(partial.size(), expected.size() / 2);
    unsigned char b[4096];
    EXPECT_EQ(shortReader.readData(b, static_cast<int>(expected.size()), 4096), 0);

    // Damaged in the middle: every read returns, and no more than the whole file comes out.
    Bytes flipped = mp3;
    // Changes each seventh byte of the second quarter. The first quarter stays intact, so the
    // header is still accepted and the damage is met while decoding.
    for (size_t i = mp3.size() / 4; i < mp3.size() / 2; i += 7)
        flipped[i] ^= 0x5a;
    AudioReader damaged(memoryStream(flipped, "flipped.mp3"), io::FileFormat::MP3);
    EXPECT_LE(readAll(damaged, 4096).size(), expected.size() + 4096);
}

} // namespace
