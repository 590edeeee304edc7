// Eight looping 44.1 kHz stereo tracks mixed for ten seconds of sound in the output's
// buffers, through the mixer, against a floor of a plain saturating 16-bit sum of the
// same samples. At volume 1 both give the same samples, which the run checks; at volume
// 0.8 the mixer scales every sample as well.
#include "audio/AudioClip.h"
#include "audio/AudioMixer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTracks = 8;
constexpr int kRate = 44100;
constexpr unsigned kBufferBytes = 8192; // the output's buffer at 44.1 kHz stereo 16-bit
constexpr size_t kBufferSamples = kBufferBytes / 2;
constexpr double kSeconds = 10.0;
// Whole buffers covering ten seconds of stereo frames.
constexpr size_t kBuffers =
    (static_cast<size_t>(kSeconds * kRate) * 2 + kBufferSamples - 1) / kBufferSamples;

/// Each track's samples: stereo, a different length per track, loud enough that the
/// sum saturates now and then.
std::vector<std::vector<int16_t>> makeTracks() {
    std::vector<std::vector<int16_t>> tracks;
    uint32_t seed = 12345;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<int16_t> samples(static_cast<size_t>(kRate * (1.0 + 0.1 * t)) * 2);
        for (int16_t& s : samples) {
            seed = seed * 1664525u + 1013904223u;
            s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 12000 - 6000);
        }
        tracks.push_back(std::move(samples));
    }
    return tracks;
}

const std::vector<std::vector<int16_t>>& tracks() {
    static const std::vector<std::vector<int16_t>> s_tracks = makeTracks();
    return s_tracks;
}

/// The mixer with the eight tracks looping, one per track.
struct MixerRun {
    audio::AudioMixer mixer;
    std::vector<lang::Ptr<audio::AudioClip>> clips;
    explicit MixerRun(float volume) {
        mixer.start();
        for (int t = 0; t < kTracks; ++t) {
            const std::vector<int16_t>& s = tracks()[static_cast<size_t>(t)];
            clips.push_back(new audio::AudioClip(nullptr, s.data(), static_cast<int>(s.size() * 2),
                                                 audio::AudioConfiguration{2, 16, kRate}));
            mixer.playClip(clips.back().ptr(), volume, true, t);
        }
    }
    void mixTenSeconds(std::vector<int16_t>& out) {
        const audio::AudioConfiguration config{2, 16, kRate};
        for (size_t b = 0; b < kBuffers; ++b)
            mixer.mixUnlimited16(config, out.data() + b * kBufferSamples, kBufferBytes);
    }
};

/// The floor: the eight tracks' samples summed and saturated, buffer by buffer, straight
/// from memory.
void sumTenSeconds(std::vector<int16_t>& out) {
    size_t pos[kTracks] = {};
    for (size_t b = 0; b < kBuffers; ++b) {
        int16_t* dst = out.data() + b * kBufferSamples;
        size_t done = 0;
        while (done < kBufferSamples) {
            // The longest span in which no track wraps around.
            size_t span = kBufferSamples - done;
            for (int t = 0; t < kTracks; ++t)
                span = std::min(span, tracks()[static_cast<size_t>(t)].size() - pos[t]);
            const int16_t* src[kTracks];
            for (int t = 0; t < kTracks; ++t)
                src[t] = tracks()[static_cast<size_t>(t)].data() + pos[t];
            for (size_t j = 0; j < span; ++j) {
                int32_t sum = 0;
                for (int t = 0; t < kTracks; ++t)
                    sum += src[t][j];
                dst[done + j] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
            }
            done += span;
            for (int t = 0; t < kTracks; ++t) {
                pos[t] += span;
                if (pos[t] == tracks()[static_cast<size_t>(t)].size())
                    pos[t] = 0;
            }
        }
    }
}

struct Result {
    double ratio = 0;
    double realTime = 0;
    bool same = false;
};
Result s_results[2]; // volume 1, volume 0.8

void BM_Mixer(benchmark::State& st) {
    MixerRun run(1.0f);
    std::vector<int16_t> out(kBuffers * kBufferSamples);
    for (auto _ : st) {
        run.mixTenSeconds(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Mixer)->Unit(benchmark::kMillisecond);

void BM_SaturatingSum(benchmark::State& st) {
    std::vector<int16_t> out(kBuffers * kBufferSamples);
    for (auto _ : st) {
        sumTenSeconds(out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SaturatingSum)->Unit(benchmark::kMillisecond);

/// Both in turn within each iteration, so that a busy machine slows both alike; "ratio"
/// is the mixer's time over the floor's, "realtime" the mixer's time over ten seconds.
/// The argument picks the volume: 0 for 1, 1 for 0.8.
void BM_MixerOverFloor(benchmark::State& st) {
    const float volume = st.range(0) == 0 ? 1.0f : 0.8f;
    Result& result = s_results[st.range(0)];
    std::vector<int16_t> mixed(kBuffers * kBufferSamples);
    std::vector<int16_t> summed(kBuffers * kBufferSamples);
    std::chrono::steady_clock::duration mixer{}, floor{};
    int64_t rounds = 0;
    for (auto _ : st) {
        MixerRun run(volume); // every round starts all tracks from their beginning
        const auto t0 = std::chrono::steady_clock::now();
        run.mixTenSeconds(mixed);
        const auto t1 = std::chrono::steady_clock::now();
        sumTenSeconds(summed);
        const auto t2 = std::chrono::steady_clock::now();
        mixer += t1 - t0;
        floor += t2 - t1;
        ++rounds;
    }
    result.same = mixed == summed;
    result.ratio = static_cast<double>(mixer.count()) / static_cast<double>(floor.count());
    const double seconds =
        std::chrono::duration<double>(mixer).count() / static_cast<double>(rounds);
    result.realTime = seconds / (static_cast<double>(kBuffers * kBufferSamples) / 2.0 / kRate);
    st.counters["ratio"] = result.ratio;
    st.counters["realtime"] = result.realTime;
}
BENCHMARK(BM_MixerOverFloor)->Arg(0)->Arg(1)->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Result& unity = s_results[0];
    const Result& scaled = s_results[1];
    if (unity.ratio > 0) {
        std::printf("volume 1: mixer / saturating sum time: %.2f (target at most 1.5); mixing "
                    "takes %.4f of real time (1 / %.0f); samples %s\n",
                    unity.ratio, unity.realTime, 1.0 / unity.realTime,
                    unity.same ? "equal" : "DIFFER");
    }
    if (scaled.ratio > 0) {
        std::printf("volume 0.8: mixer / saturating sum time: %.2f; mixing takes %.4f of real "
                    "time (1 / %.0f)\n",
                    scaled.ratio, scaled.realTime, 1.0 / scaled.realTime);
    }
    benchmark::Shutdown();
    return unity.same || unity.ratio == 0 ? 0 : 1;
}
