/*
 * Tests the output as a whole, with playback through OpenAL and an audio session driven by testing
 * hooks. A RecordingClip notes each request of the refill thread, which shows from outside how
 * much is asked, from which position, and whether requests stop. Interruptions are fired by hand
 * and the session calls they cause are compared in order. The session set-up and the count of
 * started outputs belong to the process, so tests that depend on them compare with earlier values
 * or skip.
 */
#include "AudioTestSupport.h"

#include "audio/AudioInput.h"
#include "audio/AudioOutput.h"
#include "audio/OpenAL/AudioOutputImpl_OpenAL.h"
#include "platform/AudioSession/AudioSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// OpenAL Soft hands its source updates to its mixing thread through atomics that
// ThreadSanitizer cannot see, since the library is not instrumented; its memory calls are
// left out of the race reports. Our own threads and the mixer stay checked.
extern "C" const char* __tsan_default_suppressions() {
    // The ThreadSanitizer runtime finds this function by its unmangled name. The string is a
    // suppression rule matched against the library's file name, so it applies only while the
    // library is loaded under that name.
    return "called_from_lib:libopenal.so.1\n";
}

namespace {

using audio::AudioConfiguration;
using audio::AudioOutput;
using audio::AudioOutputImpl;
namespace session = platform::audiosession;

/// An endless clip that notes every request: the cursor position and the length asked.
class RecordingClip : public audio::AudioClip {
public:
    explicit RecordingClip(int channels) : audio::AudioClip(nullptr), m_channels(channels) {}

    // Fills the whole length with a ramp that continues from the cursor and always returns length,
    // so the clip never ends. The request is noted before the cursor moves; requests without a gap
    // therefore satisfy position + length = next position.
    int getData(void* buffer, int length, audio::AudioClipCursor* cursor) override {
        auto* samples = static_cast<int16_t*>(buffer);
        for (int i = 0; i < length / 2; ++i)
            samples[i] = static_cast<int16_t>((cursor->position / 2 + i) % 1000);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.emplace_back(cursor->position, length);
        }
        cursor->position += length;
        return length;
    }
    int channels() const override { return m_channels; }
    int dataSize() const override { return -1; }

    // Returns a copy, so the caller can walk the list while the refill thread goes on adding to
    // the real one.
    std::vector<std::pair<int, int>> requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    /// Waits up to two seconds for at least n requests.
    bool waitForRequests(size_t n) {
        for (int i = 0; i < 400; ++i) {
            if (requests().size() >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    int m_channels;
    std::mutex m_mutex;
    std::vector<std::pair<int, int>> m_requests;
};

TEST(AudioOutputTest, ConfigurationsAreCheckedInOrder) {
    struct Case {
        AudioConfiguration config;
        const char* problem; // null: accepted
    };
    // The rows with several faults fix the order: {0, 24, 44000} is wrong in all three values and
    // reports channels; {1, 24, 44000} reports bits per sample before the rate.
    const Case cases[] = {
        {{3, 16, 44100}, "Unsupported count of channels while creating "},
        {{0, 24, 44000}, "Unsupported count of channels while creating "},
        {{2, 24, 44100}, "Unsupported bits per sample while creating "},
        {{1, 24, 44000}, "Unsupported bits per sample while creating "},
        {{2, 16, 44000}, "Unsupported samples per second while creating "},
        {{1, 8, 7999}, "Unsupported samples per second while creating "},
        {{2, 16, 64000}, nullptr},
        {{2, 16, 88200}, nullptr},
        {{1, 8, 8000}, nullptr},
        {{2, 16, 96000}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.config.channels) + " " +
                     std::to_string(c.config.bitsPerSample) + " " +
                     std::to_string(c.config.samplesPerSecond));
        // The message ends in the class name, so one row checks both AudioOutput and AudioInput.
        // An accepted configuration throws nothing, for which messageOf is expected to give an
        // empty string.
        const std::string problem = c.problem ? c.problem : "";
        EXPECT_EQ(audiotest::messageOf([&] { AudioOutput output(c.config); }),
                  c.problem ? problem + "AudioOutput" : "");
        EXPECT_EQ(audiotest::messageOf([&] { audio::AudioInput input(c.config); }),
                  c.problem ? problem + "AudioInput" : "");
    }
    audio::AudioInput input(AudioConfiguration{1, 16, 22050});
    EXPECT_TRUE(input.startInput());
    input.stopInput();
}

TEST(AudioOutputTest, BufferSizesPerConfiguration) {
    struct Case {
        AudioConfiguration config;
        unsigned bytes;
    };
    // In time these sizes last about 46, 43, 46, 46 and 32 ms: 8192 / (2 * 2 * 44100) s is 46.4
    // ms, and 256 / 8000 s is 32 ms.
    const Case cases[] = {
        {{2, 16, 44100}, 8192}, {{2, 16, 48000}, 8192}, {{1, 16, 44100}, 4096},
        {{1, 16, 22050}, 2048}, {{1, 8, 8000}, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(AudioOutputImpl::bufferSizeFor(c.config), c.bytes);
        // From outside: what the refill thread asks of a playing clip.
        AudioOutput output(c.config);
        output.startOutput();
        // The clip has the output's channel count; a mono clip on a stereo output would be asked
        // for only half the bytes.
        lang::Ptr<RecordingClip> clip = new RecordingClip(c.config.channels);
        ASSERT_GE(output.playClip(clip.ptr(), 1.0f, true, 0), 0);
        ASSERT_TRUE(clip->waitForRequests(2));
        output.stopOutput();
        for (const auto& request : clip->requests())
            EXPECT_EQ(request.second, static_cast<int>(c.bytes));
    }
}

TEST(AudioOutputTest, MasterVolume) {
    AudioOutput output(AudioConfiguration{2, 16, 44100});
    // Before the first start, with nothing set, the volume reads as -1. A value set earlier is
    // kept for the start, as preset shows below.
    EXPECT_EQ(output.getMasterVolume(), -1.0f);
    output.startOutput();
    EXPECT_EQ(output.getMasterVolume(), 1.0f);
    output.setMasterVolume(0.5f);
    EXPECT_EQ(output.getMasterVolume(), 0.5f);
    output.stopOutput();
    output.startOutput();
    EXPECT_EQ(output.getMasterVolume(), 0.5f);
    // What OpenAL would refuse as a gain is kept as 0, while started or not.
    output.setMasterVolume(-1.0f);
    EXPECT_EQ(output.getMasterVolume(), 0.0f);
    output.setMasterVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(output.getMasterVolume(), 0.0f);
    output.setMasterVolume(std::numeric_limits<float>::infinity());
    EXPECT_GT(output.getMasterVolume(), 1e30f);
    output.stopOutput();
    output.setMasterVolume(-3.0f);
    output.startOutput();
    EXPECT_EQ(output.getMasterVolume(), 0.0f);

    AudioOutput preset(AudioConfiguration{2, 16, 44100});
    preset.setMasterVolume(0.25f);
    preset.startOutput();
    EXPECT_EQ(preset.getMasterVolume(), 0.25f);
}

TEST(AudioOutputTest, StartingAndStoppingTwiceChangeNothing) {
    // The count is shared by all outputs of the process, so the test compares with its value on
    // entry instead of 0. A second start must not raise it, nor a second stop lower it, or it
    // would no longer tell how many outputs run.
    const int before = AudioOutputImpl::s_outputStartedCount.load();
    AudioOutput output(AudioConfiguration{1, 16, 22050});
    EXPECT_FALSE(output.isStarted());
    EXPECT_TRUE(output.startOutput());
    EXPECT_TRUE(output.startOutput());
    EXPECT_TRUE(output.isStarted());
    EXPECT_EQ(AudioOutputImpl::s_outputStartedCount.load(), before + 1);
    output.stopOutput();
    output.stopOutput();
    EXPECT_FALSE(output.isStarted());
    EXPECT_EQ(AudioOutputImpl::s_outputStartedCount.load(), before);
}

TEST(AudioOutputTest, ClipsWaitForTheStartAndGoOnAfterAStop) {
    AudioOutput output(AudioConfiguration{2, 16, 44100});
    lang::Ptr<RecordingClip> clip = new RecordingClip(2);
    EXPECT_EQ(output.playClip(clip.ptr(), 1.0f, true, 0), -1);
    output.startOutput();
    output.setTrackVolume(1.5f, 3);
    EXPECT_EQ(output.getTrackVolume(3), 1.0f);
    output.setClipCountLimit(3, 1);
    const int id = output.playClip(clip.ptr(), 1.0f, true, 3);
    ASSERT_GE(id, 0);
    EXPECT_EQ(output.playClip(clip.ptr(), 1.0f, true, 3), -1);
    EXPECT_TRUE(output.isClipPlaying(id));
    ASSERT_TRUE(clip->waitForRequests(2));
    output.stopOutput();
    EXPECT_EQ(output.playClip(clip.ptr(), 1.0f, true, 0), -1);
    EXPECT_TRUE(output.isClipPlaying(clip.ptr()));
    // Taken after stopOutput, so one request more can only come from the restarted output.
    const size_t seen = clip->requests().size();
    output.startOutput();
    ASSERT_TRUE(clip->waitForRequests(seen + 1));
    // The instance goes on from where the mixer left it: no restart, no gap.
    const auto requests = clip->requests();
    // With 8192-byte buffers the positions must run 0, 8192, 16384 and so on, also across the
    // stop.
    for (size_t i = 1; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].first, requests[i - 1].first + requests[i - 1].second) << i;
    output.setClipVolume(id, 0.5f);
    output.stopClip(clip.ptr());
    EXPECT_FALSE(output.isClipPlaying(id));
    output.stopClips();
}

TEST(AudioOutputTest, TheRefillThreadWaitsBetweenChecks) {
    AudioOutput output(AudioConfiguration{2, 16, 44100});
    // 8192 bytes of 44.1 kHz stereo last 46 ms; the thread waits a quarter of that.
    EXPECT_EQ(output.getImpl()->refillWaitMillis(), 11u);
    output.startOutput();
    lang::Ptr<RecordingClip> clip = new RecordingClip(2);
    output.playClip(clip.ptr(), 1.0f, true, 0);
    timespec cpu0{}, cpu1{};
    // This clock adds up the processor time of all threads in the process. The test thread sleeps
    // between the two readings, so nearly all that is counted belongs to the background threads.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    // The nanosecond difference is negative when a second boundary lies between the readings, and
    // the seconds make up for it: 1.9 s to 2.1 s gives 1 - 0.8 = 0.2.
    const double cpu = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) +
                       static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
    output.stopOutput();
    // A thread that spins holds a whole processor; this one and OpenAL's own together
    // use a small part of one.
    EXPECT_LT(cpu, 0.3 * wall);
    // And it kept the source fed: about 17 buffers in 0.8 s.
    EXPECT_GE(clip->requests().size(), 10u);
}

TEST(AudioOutputTest, AnInterruptionStopsAndRestartsTheOutputInOrder) {
    AudioOutput output(AudioConfiguration{2, 16, 44100});
    ASSERT_TRUE(session::testing::isInitialized());
    output.startOutput();
    output.setMasterVolume(0.75f);
    lang::Ptr<RecordingClip> clip = new RecordingClip(2);
    const int id = output.playClip(clip.ptr(), 1.0f, true, 0);
    ASSERT_TRUE(clip->waitForRequests(2));
    EXPECT_EQ(session::testing::category(), session::Category::AmbientSound);
    EXPECT_TRUE(session::testing::isActive());

    session::testing::clearCalls();
    session::testing::fireInterruption(session::INTERRUPTION_BEGIN);
    EXPECT_FALSE(output.isStarted());
    EXPECT_FALSE(session::testing::isActive());
    EXPECT_EQ(session::testing::calls(), (std::vector<std::string>{"active 0"}));
    const size_t seen = clip->requests().size();
    // 100 ms is longer than two buffers and several refill waits, so a thread still running would
    // have asked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(clip->requests().size(), seen);

    session::testing::fireInterruption(session::INTERRUPTION_END);
    EXPECT_TRUE(output.isStarted());
    // The list still begins with the call made when the interruption began. On restart the
    // category is set before the session is activated.
    EXPECT_EQ(session::testing::calls(),
              (std::vector<std::string>{"active 0", "category ambient", "active 1"}));
    EXPECT_EQ(output.getMasterVolume(), 0.75f);
    EXPECT_TRUE(output.isClipPlaying(id));
    ASSERT_TRUE(clip->waitForRequests(seen + 1));
}

TEST(AudioOutputTest, InterruptionsReachEveryLiveOutputAndNoDestroyedOne) {
    {
        // This output is destroyed while still started. Destruction has to unregister it and take
        // it out of the started count, or the session would not go inactive when the other two
        // stop.
        AudioOutput first(AudioConfiguration{2, 16, 44100});
        first.startOutput();
    }
    AudioOutput second(AudioConfiguration{1, 16, 22050});
    AudioOutput third(AudioConfiguration{2, 8, 11025});
    second.startOutput();
    third.startOutput();
    session::testing::clearCalls();
    session::testing::fireInterruption(session::INTERRUPTION_BEGIN);
    EXPECT_FALSE(second.isStarted());
    EXPECT_FALSE(third.isStarted());
    // The session goes inactive only when the last started output stops.
    EXPECT_EQ(session::testing::calls(), (std::vector<std::string>{"active 0"}));
    session::testing::fireInterruption(session::INTERRUPTION_END);
    EXPECT_TRUE(second.isStarted());
    EXPECT_TRUE(third.isStarted());
    second.stopOutput();
    EXPECT_TRUE(session::testing::isActive());
    third.stopOutput();
    EXPECT_FALSE(session::testing::isActive());
}

TEST(AudioOutputTest, AFailedSessionSetUpIsTriedAgainByTheNextOutput) {
    // Set-up happens once per process, so its failure can be tested only if no earlier test has
    // already brought the session up.
    if (session::testing::isInitialized())
        GTEST_SKIP() << "the session was set up by an earlier test in this process";
    session::testing::failNextInitialize();
    AudioOutput first(AudioConfiguration{2, 16, 44100});
    EXPECT_FALSE(session::testing::isInitialized());
    AudioOutput second(AudioConfiguration{2, 16, 44100});
    EXPECT_TRUE(session::testing::isInitialized());
    second.startOutput();
    // The repeated set-up must also have connected the interruption handler, not just marked the
    // session as initialized.
    session::testing::fireInterruption(session::INTERRUPTION_BEGIN);
    EXPECT_FALSE(second.isStarted());
}

} // namespace
