/*
 * Drives one mixer from two threads at once: a mixing thread pulls buffers without pause while the
 * test thread plays, changes, queries and stops clips over 400 rounds. Every clip records the
 * thread that runs its destructor. After the mixing thread has been joined, the test requires all
 * 400 clips to be gone, each destroyed on the test thread.
 */
#include "AudioTestSupport.h"

#include "audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using audio::AudioClip;
using audio::AudioConfiguration;
using audio::AudioMixer;

/// A clip that notes which thread destroys it.
class WatchedClip : public AudioClip {
public:
    WatchedClip(const audiotest::Bytes& pcm, std::vector<std::thread::id>* destroyers,
                std::mutex* mutex)
        : AudioClip(nullptr, pcm.data(), static_cast<int>(pcm.size()),
                    AudioConfiguration{2, 16, 44100}),
          m_destroyers(destroyers), m_mutex(mutex) {}
    ~WatchedClip() override {
        std::lock_guard<std::mutex> lock(*m_mutex);
        m_destroyers->push_back(std::this_thread::get_id());
    }

private:
    std::vector<std::thread::id>* m_destroyers;
    std::mutex* m_mutex;
};

TEST(AudioMixerThreadTest, GameThreadAndMixingThreadShareTheMixer) {
    AudioMixer mixer;
    mixer.start();
    mixer.setClipCountLimit(1, 3);
    std::vector<std::thread::id> destroyers;
    std::mutex destroyersMutex;
    std::atomic<bool> done{false};
    std::atomic<int> buffers{0};

    std::thread mixing([&] {
        const AudioConfiguration out{2, 16, 44100};
        std::vector<int16_t> buffer(1024);
        while (!done.load()) {
            mixer.mixUnlimited16(out, buffer.data(), 2048);
            buffers.fetch_add(1);
        }
    });

    // 300 samples are less than one 1024-sample buffer, so clips that do not loop run out quickly.
    // The largest value, 299 * 37 = 11063, fits int16_t.
    std::vector<int16_t> samples(300);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 37);
    const audiotest::Bytes pcm = audiotest::pcm16(samples);
    int played = 0;
    for (int round = 0; round < 400; ++round) {
        // The game thread makes a clip, plays it, and drops its own reference at once, as
        // the registry does when it replaces or releases a sound.
        lang::Ptr<AudioClip> clip = new WatchedClip(pcm, &destroyers, &destroyersMutex);
        // Every third round loops and so ends only by being stopped; odd rounds go to the limited
        // track 1.
        const int id = mixer.playClip(clip.ptr(), 0.5f, round % 3 == 0, round % 2);
        if (id >= 0)
            ++played;
        mixer.setClipVolume(id, 0.25f);
        mixer.setTrackVolume(static_cast<float>(round % 10) / 10.0f, 0);
        mixer.isClipPlaying(clip.ptr());
        if (round % 5 == 0)
            mixer.stopClip(clip.ptr());
        if (round % 50 == 49)
            mixer.stopClips();
        clip.reset();
        mixer.getPlayingClipCount(1);
        if (round % 20 == 0)
            std::this_thread::yield();
    }
    mixer.stopClips();
    // Let the mixing thread drop every instance, then stop it.
    const int seen = buffers.load();
    while (buffers.load() < seen + 3)
        std::this_thread::yield();
    done.store(true);
    mixing.join();
    // This is the last mixer call before the count, so references handed back by the mixing thread
    // have to be released by here.
    mixer.stop();

    EXPECT_GT(played, 0);
    std::lock_guard<std::mutex> lock(destroyersMutex);
    EXPECT_EQ(destroyers.size(), 400u);
    for (const std::thread::id& id : destroyers)
        EXPECT_EQ(id, std::this_thread::get_id());
}

} // namespace
