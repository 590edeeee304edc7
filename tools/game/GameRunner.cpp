/*
 * Turns a command line into one run of the game and an exit code. parseOptions fills an Options,
 * and run completes it with defaults, does its checks before anything is launched, and then hands
 * over to play, which builds the platform, drives the refreshes and terminates the application. A
 * stop signal reaches the loop in play through s_stopSignal, which run reads again afterwards to
 * choose the exit code. What the run saved is found by comparing the app-data folder before and
 * after it.
 */
#include "GameRunner.h"

#include "Preflight.h"
#include "data/SavedTables.h"
#include "framework/App.h"
#include "framework/iOS/AppController.h"
#include "gr/Context.h"
#include "host/GameApp.h"
#include "io/detail/Roots.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/EAGL/FramebufferFunctions.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/EventScript.h"
#include "platform/UIKit/HeadlessPlatform.h"
#include "platform/UIKit/SDLPlatform.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace gamerunner {

namespace {

[[noreturn]] void badOption(const std::string& message) {
    throw UsageError(message);
}

// The whole text has to be the number: strtol leaves end at the first character it cannot use, so
// "12x" is refused, and errno catches a value too big for a long. The upper bound is an int, so
// the cast at the end loses nothing.
int positiveNumber(const std::string& option, const std::string& text, int most = kMaxFrames) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value <= 0 || value > most)
        badOption(option + " needs a whole number from 1 to " + std::to_string(most) + ", not \"" +
                  text + "\"");
    return static_cast<int>(value);
}

/// Seconds of a frame: above 0, at most kMaxFrameTime, in whole microseconds.
double frameTime(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The lower bound is written as a negated comparison so that "nan", which strtod accepts, is
    // refused: a comparison with NaN is false. "inf" fails the upper bound.
    if (text.empty() || *end != '\0' || errno != 0 || !(value >= 1e-6) || value > kMaxFrameTime)
        badOption("--dt needs seconds from 0.000001 to " + std::to_string(int(kMaxFrameTime)) +
                  ", not \"" + text + "\"");
    return value;
}

/// The runner's own lines, on standard error so that the game's log on standard output
/// stays apart from them.
void say(const std::string& line) {
    // Pushes out the log text buffered so far, so that the lines appear in the order they were
    // written when both streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "game: %s\n", line.c_str());
}

/// The signal that asked the frames to stop, 0 while none has.
volatile std::sig_atomic_t s_stopSignal = 0;

// Storing into a volatile sig_atomic_t is one of the few things a signal handler may do. The loop
// in play looks at the value between refreshes.
extern "C" void onStopSignal(int signal) {
    s_stopSignal = signal;
}

/// SIGINT and SIGTERM end the frame loop while they are installed, so that the game
/// shuts down and saves as at the end of a run. Each works once: a second one ends the
/// process at once.
class StopSignals {
public:
    StopSignals() {
        // Cleared before the handlers go in, so that a signal from an earlier run does not stop
        // this one. The destructor leaves the value alone, because run reads it after this object
        // is gone.
        s_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        // SA_RESETHAND puts the default action back at the first delivery, which is why a second
        // signal of the same kind kills the process. SA_RESTART resumes many interrupted system
        // calls instead of failing them with EINTR.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_savedInt);
        sigaction(SIGTERM, &action, &m_savedTerm);
    }
    ~StopSignals() {
        sigaction(SIGINT, &m_savedInt, nullptr);
        sigaction(SIGTERM, &m_savedTerm, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction m_savedInt {};
    struct sigaction m_savedTerm {};
};

/// What identifies one version of each file in a folder: inode, size and change time.
using FileStamps = std::map<std::string, std::tuple<ino_t, off_t, long, long>>;

// Looks at regular files directly in the folder, not in its subfolders. A folder that cannot be
// opened gives an empty map rather than an exception, and an entry whose stat fails is left out.
FileStamps stampFiles(const std::string& folder) {
    FileStamps stamps;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        struct stat st {};
        // The nanoseconds are kept with the seconds so that two writes within one second can still
        // differ.
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            stamps[entry.path().filename().string()] = {st.st_ino, st.st_size, st.st_mtim.tv_sec,
                                                        st.st_mtim.tv_nsec};
    }
    return stamps;
}

/// The names of the files that are new or changed since before, comma-separated.
std::string changedFiles(const FileStamps& before, const FileStamps& after) {
    std::string names;
    for (const auto& [name, stamp] : after) {
        const auto it = before.find(name);
        if (it != before.end() && it->second == stamp)
            continue;
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

std::string signalName(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : std::to_string(signal);
}

/// The Lua memory limit of the run's interpreter while it lasts; 0 MB keeps the build's.
class LuaMemoryLimit {
public:
    // The limit in force is saved before the body replaces it. play has to run while this object
    // lives, because the setting is a default shared by the whole process and the destructor puts
    // the old one back.
    explicit LuaMemoryLimit(int megabytes) : m_saved(lua::LuaState::defaultMemoryLimit()) {
        // The shift turns megabytes into bytes, so 64 becomes 67108864. The cast comes first
        // because the product no longer fits an int from 2048 MB up.
        if (megabytes > 0)
            lua::LuaState::setDefaultMemoryLimit(static_cast<size_t>(megabytes) << 20);
    }
    ~LuaMemoryLimit() { lua::LuaState::setDefaultMemoryLimit(m_saved); }
    LuaMemoryLimit(const LuaMemoryLimit&) = delete;
    LuaMemoryLimit& operator=(const LuaMemoryLimit&) = delete;

private:
    size_t m_saved;
};

// Normalising works on the text alone, so the path need not exist yet. In /srv/game,
// "out/../saves" becomes "/srv/game/saves".
std::string absolute(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

/// Fails when the screen is larger than a renderbuffer and the viewport can be.
void checkScreenSize(int width, int height) {
    // A context made just to ask for the limits, with OpenGL ES 1 as the fallback where version 2
    // cannot be had. It has to be current before the queries below mean anything.
    lang::Ptr<eagl::EAGLContext> probe = eagl::EAGLContext::create(eagl::RENDERING_API_OPENGLES2);
    if (!probe)
        probe = eagl::EAGLContext::create(eagl::RENDERING_API_OPENGLES1);
    if (!probe || !eagl::EAGLContext::setCurrentContext(probe.ptr()))
        throw RunnerError("no OpenGL ES context can be made on this system");
    const auto& gl = probe->framebufferFunctions();
    GLint renderbuffer = 0;
    GLint viewport[2] = {0, 0};
    gl.getIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    gl.getIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // The probe must not stay the current context once its limits are read, since the game is
    // launched later with a context of its own.
    eagl::EAGLContext::setCurrentContext(nullptr);
    // Each direction is bound by the smaller of the two limits, and the smaller direction then
    // bounds both sides. A renderbuffer limit of 16384 with a viewport of 16384x8192 gives 8192,
    // so 10000x600 is refused although its width alone would fit.
    const int maxWidth = std::min(renderbuffer, viewport[0]);
    const int maxHeight = std::min(renderbuffer, viewport[1]);
    // The game may turn the screen either way.
    const int most = std::min(maxWidth, maxHeight);
    if (width > most || height > most)
        throw RunnerError("--size " + std::to_string(width) + "x" + std::to_string(height) +
                          " is larger than this system's OpenGL ES limit of " +
                          std::to_string(most) + "x" + std::to_string(most));
}

/// The refreshes a run takes: -1 for a window until it is closed or a script's end.
int refreshesOf(const Options& options) {
    // An explicit --frames wins over both the window and the script, so --frames 600 with --events
    // runs at most 600 refreshes. options.window must already be settled by run, or a window
    // chosen because a display is there would be counted as a run without one.
    if (options.framesGiven)
        return options.frames;
    if (options.window)
        return -1;
    // Without a script this is still the default of 300, as --frames was not given.
    return options.events.empty() ? options.frames : -1;
}

/// The platform the game runs on, with the script and the frame time it is given.
std::unique_ptr<uikit::Platform> makePlatform(const Options& options,
                                              std::optional<uikit::EventScript> script) {
    uikit::DeviceDescription device;
    device.documentsPath = options.appdata;
    device.bundlePath = options.bundle;
    const uikit::Size screen{float(options.width), float(options.height)};
    std::unique_ptr<uikit::Platform> platform;
    if (options.window) {
        try {
            platform =
                std::make_unique<uikit::SDLPlatform>(device, screen, "game", refreshesOf(options));
        } catch (const lang::Exception& e) {
            // Turned into a RunnerError so that run reports it as a failed check and returns 1,
            // without logging it as an exception from the game.
            throw RunnerError(e.getMessage().format());
        }
    } else {
        platform =
            std::make_unique<uikit::HeadlessPlatform>(device, screen, 1.f, refreshesOf(options));
    }
    if (script)
        platform->setEventScript(std::move(*script));
    // The platform takes whole microseconds: 1/60 s is 16666.67, which rounds to 16667. A window
    // without --dt skips this and keeps measuring real time.
    if (!options.window || options.frameTimeGiven)
        platform->useFixedFrameTime(std::llround(options.frameTime * 1e6));
    return platform;
}

/// Launches the game in the shell, runs the refreshes until the platform ends, a stop
/// signal or a failure of the game, captures the last frame and terminates. Returns the
/// refreshes that ran; a failure of the game is in failure.
int play(const Options& options, std::optional<uikit::EventScript> script, std::string& failure) {
    // The order of these locals matters: they are destroyed in reverse, so the application goes
    // before the controller and the platform it was built on. The failure handler holds a
    // reference to the caller's string, which therefore has to outlive the controller.
    std::unique_ptr<uikit::Platform> platform = makePlatform(options, std::move(script));
    framework::AppController controller;
    controller.setFailureHandler([&](const std::string& message) { failure = message; });
    uikit::Application application(*platform, controller);
    int refreshes = 0;
    try {
        application.launch();
        // The stop signal and the failure flag are tested before each refresh, so a refresh under
        // way is completed first. The call that returns false ends the loop and is not counted.
        while (s_stopSignal == 0 && !controller.failed() && application.runRefresh())
            ++refreshes;
        // The capture has to come before terminate, which shuts the game down. A failed game is
        // not captured.
        if (!controller.failed() && !options.capture.empty())
            controller.context()->capture(options.capture);
    } catch (...) {
        // An exception from the launch, a refresh or the capture still terminates the application,
        // and then goes on to the handlers in run.
        application.terminate();
        throw;
    }
    application.terminate();
    return refreshes;
}

} // namespace

// /proc/self/exe links to the running program, so the result does not depend on the current
// directory. If the link cannot be read, the bundle is looked for relative to the current
// directory instead.
std::string defaultBundle() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path folder = ec ? std::filesystem::path(".") : program.parent_path();
    return (folder / GAME_BUNDLE_FROM_PROGRAM).lexically_normal().string();
}

bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as not set.
        if (value && value[0] != '\0')
            return true;
    }
    return false;
}

std::string defaultAppdata() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, and the search goes on with HOME.
    if (data && data[0] == '/')
        return std::string(data) + "/cascade";
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
        // Without HOME, as in some services, the user's entry names the home folder.
        const passwd* user = getpwuid(getuid());
        // A user id without an entry gives null here. The function then returns an empty string,
        // which makes run ask for --appdata.
        home = user ? user->pw_dir : nullptr;
    }
    if (home && home[0] != '\0')
        return std::string(home) + "/.local/share/cascade";
    return std::string();
}

std::string usage() {
    return "usage: game [--bundle DIR] [--appdata DIR] [--frames N] [--size WxH] "
           "[--capture FILE] [--window] [--events FILE] [--dt SECONDS] [--lua-memory MB] "
           "[--help]\n";
}

std::string helpText() {
    // The defaults are worked out when the help is printed, by the same functions run uses, so the
    // text shows the folders this user and this environment would get.
    const std::string appdata = defaultAppdata();
    return "Runs the game on a bundle, in a desktop window or without one: launches it as\n"
           "the device does, drives a frame at each screen refresh, and shuts it down as the\n"
           "application's own termination does, writing its saved files. Without a window\n"
           "each frame is 1/60 s of game time. Closing the window, Ctrl-C or SIGTERM ends\n"
           "the frames early the same way. In the window the mouse is the first finger and\n"
           "its button the left button, the keyboard gives the game's keys, losing the focus\n"
           "pauses the game, and resizing the window turns and resizes the screen.\n\n" +
           usage() +
           "\n"
           "  --bundle DIR     the game's bundle (default: the one built beside this program,\n"
           "                   " +
           defaultBundle() +
           ")\n"
           "  --appdata DIR    where the game keeps its saved files; they persist between\n"
           "                   runs (default: $XDG_DATA_HOME/cascade, else\n"
           "                   ~/.local/share/cascade; here " +
           (appdata.empty() ? std::string("none") : appdata) +
           ")\n"
           "  --frames N       frames to run, 1 to " +
           std::to_string(kMaxFrames) +
           " (default: 300)\n"
           "                   without a window; in one, until it is closed; with --events,\n"
           "                   as many as the script names\n"
           "  --size WxH       the screen in pixels, each side from 1 to the OpenGL ES\n"
           "                   limit (default: 1024x768)\n"
           "  --window         run in a desktop window (default when a display is there\n"
           "                   and --frames is not given)\n"
           "  --events FILE    replay the touches, keys, activation changes and clock steps\n"
           "                   of an event script, frame by frame (format below)\n"
           "  --dt SECONDS     measure every frame as this long, 0.000001 to 1 (default:\n"
           "                   1/60 without a window, the real time in one)\n"
           "  --capture FILE   write the last frame to FILE, a .png, .jpg or .raw (RGBA)\n"
           "                   image (default: none)\n"
           "  --lua-memory MB  the most memory the game's scripts may hold, 1 to " +
           std::to_string(kMaxLuaMemory) +
           "; past it a\n"
           "                   script gets Lua's \"not enough memory\" error and the game ends\n"
           "                   through its crash path, saves written (default: " +
           std::to_string(lua::LuaState::defaultMemoryLimit() >> 20) +
           ")\n"
           "  -h, --help       print this help and exit\n"
           "\n"
           "The game's sound goes to OpenAL Soft's null output unless ALSOFT_DRIVERS names\n"
           "another driver (\"wave\" records it to the file that ALSOFT_CONF's settings name).\n"
           "The game's log goes to standard output; the runner's own lines and errors go to\n"
           "standard error. Exit status: 0 when the run ended and everything was saved, 1\n"
           "when a check, the game or a save failed, 2 for a bad option, 128+N when signal N\n"
           "ended the frames.\n"
           "\n"
           "An event script has one statement a line; \"#\" starts a comment; positions are\n"
           "points on the screen:\n"
           "  frame N                  what follows happens before frame N (from 0)\n"
           "  touch down|move|up|cancel FINGER X Y\n"
           "  key down|up NAME         a key by its name in the game's key tables (SPACE, A)\n"
           "  active yes|no            the application becomes active or resigns active\n"
           "  clock MICROS             this frame's clock step instead of the frame time\n"
           "  rotate D                 the device turns to orientation D (1 portrait, 3 and 4\n"
           "                           landscape)\n"
           "  screen W H               the screen's new size in points\n"
           "  alert BUTTON             answers the alert on the screen\n"
           "  notification [NAME]      a local notification with this event name arrives\n"
           "  quit                     ends the run after this frame\n"
           "\n"
           "Example: game --frames 600 --size 960x640 --capture last-frame.png\n"
           "         game --window --events taps.txt --dt 0.016667\n";
}

// Reads from left to right, and a repeated option takes its last value. --help does not end the
// reading, so a bad option after it still throws.
Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        if (option == "--window") {
            options.window = true;
            continue;
        }
        // An option that takes a value has to be listed here as well as in the chain below. The
        // chain's last branch has no test of its own and handles --size, so a name listed here
        // without a branch would be read as a size.
        if (option != "--bundle" && option != "--appdata" && option != "--frames" &&
            option != "--size" && option != "--capture" && option != "--lua-memory" &&
            option != "--events" && option != "--dt")
            badOption("unknown option \"" + option + "\"");
        if (i + 1 == args.size())
            badOption(option + " needs a value");
        // Steps over the value, so that the loop does not read it as an option.
        const std::string& value = args[++i];
        if ((option == "--bundle" || option == "--appdata") && value.empty())
            badOption(option + " needs a folder");
        if (option == "--bundle")
            options.bundle = value;
        else if (option == "--appdata")
            options.appdata = value;
        else if (option == "--frames") {
            options.frames = positiveNumber(option, value);
            options.framesGiven = true;
        } else if (option == "--events") {
            if (value.empty())
                badOption("--events needs a file name");
            options.events = value;
        } else if (option == "--dt") {
            options.frameTime = frameTime(value);
            options.frameTimeGiven = true;
        } else if (option == "--lua-memory")
            options.luaMemory = positiveNumber(option, value, kMaxLuaMemory);
        else if (option == "--capture") {
            if (value.empty())
                badOption("--capture needs a file name");
            options.capture = value;
        } else {
            // Splits at the first "x": "960x640" gives 960 and 640. In "960x640x2" the height text
            // is "640x2", which positiveNumber refuses. The real limit of the sides is checked
            // later by checkScreenSize.
            const std::size_t x = value.find('x');
            if (x == std::string::npos)
                badOption("--size needs WIDTHxHEIGHT, not \"" + value + "\"");
            options.width = positiveNumber(option, value.substr(0, x));
            options.height = positiveNumber(option, value.substr(x + 1));
        }
    }
    return options;
}

// Works on a copy of the options, in which defaults are filled in and paths made absolute. The
// first block holds the checks: a RunnerError there returns 1 before the game is launched. After
// it, failures are recorded in code, so that the closing reports are still made.
int run(const Options& given) {
    Options options = given;
    std::optional<uikit::EventScript> script;
    try {
        options.bundle = absolute(options.bundle.empty() ? defaultBundle() : options.bundle);
        if (options.appdata.empty())
            options.appdata = defaultAppdata();
        if (options.appdata.empty())
            throw RunnerError("no app-data folder: no home folder is known and XDG_DATA_HOME "
                              "is not set; give --appdata DIR");
        options.appdata = absolute(options.appdata);
        if (!options.capture.empty())
            options.capture = absolute(options.capture);
        // Has to come before refreshesOf, which depends on the window flag. A display alone does
        // not open a window when --frames is given, so a run of fixed length stays without one
        // unless --window asks for it.
        options.window = options.window || (!options.framesGiven && displayAvailable());
        const int refreshes = refreshesOf(options);
        const std::string length = refreshes >= 0   ? std::to_string(refreshes) + " frames"
                                   : options.window ? std::string("until the window is closed")
                                                    : std::string("the event script's frames");
        say("running " + length + (options.window ? " in a window" : "") + " at " +
            std::to_string(options.width) + "x" + std::to_string(options.height) + " on " +
            options.bundle + ", app data in " + options.appdata);
        checkBundle(options.bundle);
        if (!options.capture.empty())
            checkCapture(options.capture);
        if (!options.events.empty()) {
            options.events = absolute(options.events);
            try {
                script = uikit::EventScript::load(options.events);
            } catch (const lang::Exception& e) {
                throw RunnerError(e.getMessage().format());
            }
        }
        checkScreenSize(options.width, options.height);
        // Comes last, so the app-data folder is not prepared when one of the earlier checks has
        // failed.
        prepareAppdata(options.appdata);
    } catch (const RunnerError& e) {
        say(e.what());
        return 1;
    }
    // Both roots have to be set before play launches the game, whose file streams resolve against
    // them.
    io::detail::setAppdataPath(options.appdata);
    io::detail::setBundlePath(options.bundle);
    // Unless told otherwise, OpenAL Soft mixes into its null output, so that the game
    // runs with its sound on a machine without a sound device.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    // An empty value counts as not set. The last argument of setenv allows overwriting, which the
    // empty variable needs.
    if (!drivers || drivers[0] == '\0')
        setenv("ALSOFT_DRIVERS", "null", 1);

    // Both readings are taken before the launch, so that the differences found after the run
    // belong to this run alone.
    const FileStamps before = stampFiles(options.appdata);
    const int failedSaves = SavedTables::failedShutdownSaves();
    const auto started = std::chrono::steady_clock::now();
    int code = 0;
    int frames = 0;
    bool ran = false;
    {
        // These two live just for this block: the old signal actions and memory limit are back
        // before the reports below. The number in s_stopSignal survives them.
        const StopSignals signals;
        const LuaMemoryLimit memoryLimit(options.luaMemory);
        try {
            std::string failure;
            frames = play(options, std::move(script), failure);
            // play returns normally when the controller reported a failure, so the message is what
            // tells a failed game from a finished one.
            ran = failure.empty();
            if (!ran) {
                say("the game failed: " + failure);
                code = 1;
            }
        } catch (const RunnerError& e) {
            say(e.what());
            // Returns at once, skipping the reports on time and saved files. makePlatform throws
            // this when the window cannot be made, at which point the application has not been
            // launched.
            return 1;
        } catch (const lang::Throwable& e) {
            const std::string message = e.getMessage().format();
            // The message goes out twice: once to the game's log, and once through say to standard
            // error.
            lang::Debug::printf("Exception from game: %s\n", message.c_str());
            say("the game failed: " + message);
            code = 1;
        } catch (const std::exception& e) {
            lang::Debug::printf("Exception from game: %s\n", e.what());
            say(std::string("the game failed: ") + e.what());
            code = 1;
        } catch (...) {
            lang::Debug::printf("Unknown exception from game!\n");
            say("the game failed with an unknown exception");
            code = 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f s", seconds);
    // A signal decides the exit code just when the game itself did not fail. A failed run keeps
    // its 1 even if a signal came as well.
    if (ran && s_stopSignal != 0) {
        const int planned = refreshesOf(options);
        say("stopped by " + signalName(s_stopSignal) + " after " + std::to_string(frames) +
            (planned >= 0 ? " of " + std::to_string(planned) : std::string()) + " frames (" +
            elapsed + "); the game shut down as usual");
        // SIGINT is 2 and SIGTERM is 15 on Linux, so the codes are 130 and 143.
        code = 128 + s_stopSignal;
    } else if (ran) {
        say("ran " + std::to_string(frames) + " frames in " + elapsed);
    }
    // The second stamp is taken after play has terminated the application, so files written during
    // shutdown are included. A failed run gets this line too.
    const std::string saved = changedFiles(before, stampFiles(options.appdata));
    say((saved.empty() ? std::string("saved nothing") : "saved " + saved) + " in " +
        options.appdata);
    if (ran && !options.capture.empty())
        say("wrote the last frame to " + options.capture);
    // The counter is not reset between runs, so the reading from before the launch is subtracted.
    const int lost = SavedTables::failedShutdownSaves() - failedSaves;
    if (lost > 0) {
        say(std::to_string(lost) + (lost == 1 ? " file" : " files") +
            " could not be saved at shutdown (\"Unable to save\" in the log): this run's "
            "changes to them are lost");
        // A lost save turns just a 0 into 1. A run stopped by SIGINT still returns 130, and there
        // the line above is what tells of the loss.
        code = code == 0 ? 1 : code;
    }
    return code;
}

} // namespace gamerunner
