// The sample game, the bundle built beside the game program, against its targets and the
// LÖVE pyramid anchor (../shared/bench/love-pyramid) run in the same session:
// - start-up: the game program started as a child process, headless, running one frame,
//   from the start of the process to its exit (so the figure also holds the shutdown
//   and its saves: an upper bound of the time to the first drawn frame); target 0.3 s;
// - peak memory: the largest resident set (ru_maxrss) of the game program playing
//   level 1; target 100 MB. Beside it the same of its floor, sample_game_memory_floor: a
//   program that only draws with OpenGL ES 2 at the game's screen size and plays through
//   OpenAL, what the drivers alone take (Mesa's llvmpipe maps most of libLLVM);
// - level frame: the ms per frame of level 1, the game run in this process in the
//   application shell as the program runs it, each frame 1/60 s of game time; against
//   the frame (physics + draw) of LÖVE's pyramid with as many bodies at the same screen
//   size; target 0.9 times LÖVE's.
// Level 1 is played by the recorded game of the replay test (a tap on the level's button,
// one shot, the level won); without that file the menu key opens the level and 600
// frames of it run. The frames measured are those from the one after the game logs that
// the level started to the one that logs its end, or, while the game logs no start, every
// frame after the first few. Beside each level frame the benchmark reports how much of it
// the main thread (the game, the physics and the draw calls) was busy; the rest is the wait
// for the GL driver's raster threads.
//
// Run:   build/default/bench/sample_game_bench
// LÖVE needs love, xvfb-run and xauth and the anchor's folder (LOVE_PYRAMID_DIR, else
// the one configured at build time); without them only our figures are reported.
#include "HeadlessGame.h"
#include "LovePyramid.h"
#include "RatioReporter.h"
#include "host/GameLua.h"
#include "lang/Assert.h"
#include "platform/UIKit/EventScript.h"

#include <benchmark/benchmark.h>
#include <box2d/b2_world.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kLevelFrames = 600;
constexpr int64_t kFrameMicros = 16667;
/// The events before this frame open level 1.
constexpr int kMenuFrames = 4;
constexpr const char* kLevelStarted = "level 1 started";
constexpr double kStartUpTarget = 0.3;
constexpr double kMemoryTarget = 100;
constexpr double kFrameTarget = 0.9;

/// A folder below the temporary folder, removed with what it holds.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "sample_game_bench_XXXXXX").string();
        LANG_ASSERT(mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    fs::path path() const { return m_dir; }

private:
    fs::path m_dir;
};

/// The events that play level 1, and the refreshes they need (-1: the script's own).
struct LevelEvents {
    std::string path;
    int refreshes;
};

LevelEvents levelEvents(const fs::path& folder) {
    if (fs::exists(LEVEL1_REPLAY))
        return {LEVEL1_REPLAY, -1};
    const fs::path path = folder / "level1.events";
    std::ofstream(path) << "frame 2\nkey down KEY_MENU\nframe 3\nkey up KEY_MENU\n";
    return {path.string(), kLevelFrames};
}

struct ChildRun {
    double seconds = 0;
    /// The peak resident set, in MB.
    double peakMegabytes = 0;
    int status = -1;
};

/// Runs a program headless with the arguments, its output in the log file, and measures it
/// from its start to its exit.
ChildRun runChild(const char* program, const std::vector<std::string>& arguments,
                  const fs::path& log) {
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Headless whatever the desktop, with the sound on OpenAL Soft's null output.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("ALSOFT_DRIVERS=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("ALSOFT_DRIVERS=null");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ChildRun run;
    const bench::Clock::time_point start = bench::Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "sample_game_bench: cannot start %s: %s\n", argv[0],
                     std::strerror(spawned));
        return run;
    }
    int status = 0;
    rusage usage{};
    LANG_ASSERT(wait4(pid, &status, 0, &usage) == pid);
    run.seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ChildRun runGame(const std::vector<std::string>& arguments, const fs::path& log) {
    return runChild(GAME_PROGRAM, arguments, log);
}

struct Results {
    std::vector<double> startUp;
    std::vector<double> peakMemory;
    std::vector<double> floorMemory;
    std::vector<double> levelFrame;
    std::vector<double> levelMainThread;
    std::vector<double> loveFrame;
    int bodies = 0;
    bool levelSeen = false;
};

Results& results() {
    static Results r;
    return r;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        // A first start: no saved files yet.
        const TempFolder appdata;
        const ChildRun run = runGame({"--frames", "1", "--appdata", appdata.path().string()},
                                     appdata.path() / "log.txt");
        if (run.status != 0) {
            state.SkipWithError("the game program failed");
            return;
        }
        state.counters["startup_s"] = run.seconds;
        results().startUp.push_back(run.seconds);
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_PeakMemoryOfLevel1(benchmark::State& state) {
    for (auto _ : state) {
        const TempFolder folder;
        const fs::path appdata = folder.path() / "appdata";
        const LevelEvents events = levelEvents(folder.path());
        std::vector<std::string> args{"--events", events.path, "--appdata", appdata.string()};
        if (events.refreshes >= 0)
            args.insert(args.end(), {"--frames", std::to_string(events.refreshes)});
        const ChildRun run = runGame(args, folder.path() / "log.txt");
        if (run.status != 0) {
            state.SkipWithError("the game program failed");
            return;
        }
        state.counters["peak_MB"] = run.peakMegabytes;
        results().peakMemory.push_back(run.peakMegabytes);
    }
}
BENCHMARK(BM_PeakMemoryOfLevel1)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_PeakMemoryOfTheFloor(benchmark::State& state) {
    for (auto _ : state) {
        const TempFolder folder;
        const ChildRun run = runChild(MEMORY_FLOOR_PROGRAM, {}, folder.path() / "log.txt");
        if (run.status != 0) {
            state.SkipWithError("the floor program failed");
            return;
        }
        state.counters["peak_MB"] = run.peakMegabytes;
        results().floorMemory.push_back(run.peakMegabytes);
    }
}
BENCHMARK(BM_PeakMemoryOfTheFloor)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

/// Standard output, where the game's log and its scripts' print go, in a file while it
/// lasts, and how far it had got.
class CapturedOutput {
public:
    explicit CapturedOutput(const fs::path& file) : m_file(file) {
        std::fflush(stdout);
        m_saved = dup(1);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        LANG_ASSERT(m_saved >= 0 && fd >= 0);
        dup2(fd, 1);
        close(fd);
    }
    ~CapturedOutput() { restore(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    size_t size() const {
        std::fflush(stdout);
        struct stat st {};
        fstat(1, &st);
        return static_cast<size_t>(st.st_size);
    }
    /// Gives standard output back and returns what was written.
    std::string text() {
        restore();
        std::ifstream in(m_file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path m_file;
    int m_saved = -1;

    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
        m_saved = -1;
    }
};

/// The CPU time the calling thread has used, in ms.
double threadCpuMillis() {
    timespec t{};
    LANG_ASSERT(clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_Level1Frames(benchmark::State& state) {
    for (auto _ : state) {
        const TempFolder folder;
        const fs::path appdata = folder.path() / "appdata";
        fs::create_directories(appdata);
        CapturedOutput log(folder.path() / "log.txt");
        std::vector<double> frames;
        std::vector<double> busy;
        std::vector<size_t> logAt;
        int bodies = 0;
        {
            const LevelEvents events = levelEvents(folder.path());
            bench::HeadlessGame game({fs::path(GAME_BUNDLE).string(), appdata.string(), kWidth,
                                      kHeight, kFrameMicros, events.refreshes,
                                      uikit::EventScript::load(events.path)});
            for (;;) {
                const bench::Clock::time_point start = bench::Clock::now();
                const double cpu = threadCpuMillis();
                if (!game.refresh())
                    break;
                frames.push_back(bench::millis(bench::Clock::now() - start));
                busy.push_back(threadCpuMillis() - cpu);
                logAt.push_back(log.size());
                if (frames.size() > size_t(kMenuFrames) && game.host().world())
                    bodies = std::max(bodies, game.host().world()->GetBodyCount());
            }
        }
        // The level's frames: from the one after the frame that logged its start to the
        // one that logged its end.
        const auto frameOf = [&](size_t offset) {
            return static_cast<size_t>(std::upper_bound(logAt.begin(), logAt.end(), offset) -
                                       logAt.begin());
        };
        const std::string text = log.text();
        const size_t started = text.find(kLevelStarted);
        size_t first = kMenuFrames;
        size_t end = frames.size();
        if (started != std::string::npos) {
            first = frameOf(started) + 1;
            results().levelSeen = true;
            for (const char* ending : {"level 1 won", "level 1 lost"}) {
                const size_t at = text.find(ending, started);
                if (at != std::string::npos)
                    end = std::min(end, frameOf(at) + 1);
            }
        }
        LANG_ASSERT(first < end);
        double total = 0;
        double totalBusy = 0;
        for (size_t i = first; i < end; ++i) {
            total += frames[i];
            totalBusy += busy[i];
        }
        const double count = static_cast<double>(end - first);
        const double mean = total / count;
        state.counters["frames"] = count;
        state.counters["frame_ms"] = mean;
        state.counters["main_thread_ms"] = totalBusy / count;
        state.counters["bodies"] = bodies;
        results().levelFrame.push_back(mean);
        results().levelMainThread.push_back(totalBusy / count);
        results().bodies = std::max(results().bodies, bodies);
    }
}
BENCHMARK(BM_Level1Frames)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

void BM_LovePyramidOfAsManyBodies(benchmark::State& state) {
    if (!bench::loveAvailable()) {
        state.SkipWithError("LÖVE, xvfb-run or the anchor's folder is missing");
        return;
    }
    // The pyramid's ground is one of its bodies.
    const int boxes = std::max(1, results().bodies - 1);
    for (auto _ : state) {
        bench::LoveFigures f;
        if (!bench::runLove(boxes, 300, kWidth, kHeight, f)) {
            state.SkipWithError("LÖVE did not run");
            return;
        }
        state.counters["frame_ms"] = f.physics + f.draw;
        state.counters["boxes"] = boxes;
        results().loveFrame.push_back(f.physics + f.draw);
    }
}
BENCHMARK(BM_LovePyramidOfAsManyBodies)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

void printTargets(const bench::RatioReporter&) {
    const Results& r = results();
    std::printf("\nThe sample game (medians):\n");
    if (!r.startUp.empty()) {
        const double s = bench::median(r.startUp);
        std::printf("  start-up to the first frame (to the exit of a 1-frame run): %.3f s, "
                    "target %.1f s: %s\n",
                    s, kStartUpTarget, verdict(s <= kStartUpTarget));
    }
    if (!r.peakMemory.empty()) {
        const double m = bench::median(r.peakMemory);
        std::printf("  peak memory over level 1: %.1f MB, target %.0f MB: %s\n", m, kMemoryTarget,
                    verdict(m <= kMemoryTarget));
        if (!r.floorMemory.empty()) {
            const double floor = bench::median(r.floorMemory);
            std::printf("  peak memory of the floor (OpenGL ES 2 drawing at %dx%d and an OpenAL "
                        "context, nothing of the game): %.1f MB; the game's own share above "
                        "it: %.1f MB\n",
                        kWidth, kHeight, floor, m - floor);
        }
    }
    if (r.levelFrame.empty())
        return;
    const double ours = bench::median(r.levelFrame);
    std::printf("  level 1 frame: %.3f ms with %d bodies, the main thread busy %.3f ms of it%s\n",
                ours, r.bodies, bench::median(r.levelMainThread),
                r.levelSeen ? "" : " (no level start logged: every frame after the menu key)");
    if (r.loveFrame.empty())
        return;
    const double love = bench::median(r.loveFrame);
    std::printf("  LÖVE pyramid frame of %d bodies: %.3f ms (physics + draw, target=canvas)\n",
                std::max(2, r.bodies), love);
    std::printf("  ratio level frame ours / LÖVE = %.2f, target %.1f: %s\n", ours / love,
                kFrameTarget, verdict(ours / love <= kFrameTarget));
}

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, printTargets);
}
