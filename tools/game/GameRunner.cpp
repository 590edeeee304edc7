#include "GameRunner.h"

#include "HeadlessShell.h"
#include "Preflight.h"
#include "data/SavedTables.h"
#include "framework/App.h"
#include "gr/Context.h"
#include "gr/gl/GL_createContext.h"
#include "host/GameApp.h"
#include "io/detail/Roots.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Ptr.h"
#include "lua/LuaState.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/EAGL/FramebufferFunctions.h"
#include "platform/EAGL/HeadlessDrawable.h"
#include "platform/EAGL/ViewFramebuffer.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>

namespace gamerunner {

namespace {

[[noreturn]] void badOption(const std::string& message) {
    throw UsageError(message);
}

int positiveNumber(const std::string& option, const std::string& text, int most = kMaxFrames) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value <= 0 || value > most)
        badOption(option + " needs a whole number from 1 to " + std::to_string(most) + ", not \"" +
                  text + "\"");
    return static_cast<int>(value);
}

/// The runner's own lines, on standard error so that the game's log on standard output
/// stays apart from them.
void say(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "game: %s\n", line.c_str());
}

/// The signal that asked the frames to stop, 0 while none has.
volatile std::sig_atomic_t s_stopSignal = 0;

extern "C" void onStopSignal(int signal) {
    s_stopSignal = signal;
}

/// SIGINT and SIGTERM end the frame loop while they are installed, so that the game
/// shuts down and saves as at the end of a run. Each works once: a second one ends the
/// process at once.
class StopSignals {
public:
    StopSignals() {
        s_stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = onStopSignal;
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

FileStamps stampFiles(const std::string& folder) {
    FileStamps stamps;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        struct stat st {};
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
    explicit LuaMemoryLimit(int megabytes) : m_saved(lua::LuaState::defaultMemoryLimit()) {
        if (megabytes > 0)
            lua::LuaState::setDefaultMemoryLimit(static_cast<size_t>(megabytes) << 20);
    }
    ~LuaMemoryLimit() { lua::LuaState::setDefaultMemoryLimit(m_saved); }
    LuaMemoryLimit(const LuaMemoryLimit&) = delete;
    LuaMemoryLimit& operator=(const LuaMemoryLimit&) = delete;

private:
    size_t m_saved;
};

std::string absolute(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

/// The view whose renderbuffer a presented frame goes to.
eagl::ViewFramebuffer* s_view = nullptr;

void presentView() {
    if (s_view)
        s_view->present();
}

/// A current OpenGL ES 2.0 context whose drawing goes to a headless view of the size.
class HeadlessView {
public:
    HeadlessView(int width, int height)
        : m_context(eagl::EAGLContext::create(eagl::RENDERING_API_OPENGLES2)),
          m_drawable(width, height) {
        if (!m_context || !eagl::EAGLContext::setCurrentContext(m_context.ptr()))
            throw RunnerError("no OpenGL ES 2.0 context can be made on this system");
        checkSize(width, height);
        m_view = std::make_unique<eagl::ViewFramebuffer>(m_context.ptr(), &m_drawable, true);
        if (!m_view->create())
            throw RunnerError("the view's framebuffer of " + std::to_string(width) + "x" +
                              std::to_string(height) + " cannot be made");
        s_view = m_view.get();
    }
    ~HeadlessView() {
        s_view = nullptr;
        m_view.reset();
        eagl::EAGLContext::setCurrentContext(nullptr);
    }
    HeadlessView(const HeadlessView&) = delete;
    HeadlessView& operator=(const HeadlessView&) = delete;

private:
    lang::Ptr<eagl::EAGLContext> m_context;
    eagl::HeadlessDrawable m_drawable;

    /// Fails when the size is beyond what a renderbuffer and the viewport can take.
    void checkSize(int width, int height) const {
        const auto& gl = m_context->framebufferFunctions();
        GLint renderbuffer = 0;
        GLint viewport[2] = {0, 0};
        gl.getIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
        gl.getIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        const int maxWidth = std::min(renderbuffer, viewport[0]);
        const int maxHeight = std::min(renderbuffer, viewport[1]);
        if (width > maxWidth || height > maxHeight)
            throw RunnerError("--size " + std::to_string(width) + "x" + std::to_string(height) +
                              " is larger than this system's OpenGL ES limit of " +
                              std::to_string(maxWidth) + "x" + std::to_string(maxHeight));
    }
    std::unique_ptr<eagl::ViewFramebuffer> m_view;
};

/// Runs the game from configure to the last frame, or to a stop signal, and shuts it
/// down. Returns the frames that ran.
int play(const Options& options) {
    framework::App::Configuration configuration;
    configuration.width = options.width;
    configuration.height = options.height;
    HeadlessShell shell;
    framework::configure(configuration, shell);

    const auto& allowed = configuration.autoOrientations;
    auto orientation = static_cast<gr::Context::OrientationType>(configuration.orientation);
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), orientation) == allowed.end())
        orientation = allowed.front();
    const auto& renderers = configuration.renderer;
    if (std::find(renderers.begin(), renderers.end(), gr::Context::PLATFORM_GLES2) ==
        renderers.end())
        throw RunnerError("the game asks for no renderer that this runner has");

    HeadlessView view(options.width, options.height);
    // The context takes the screen's portrait size and turns it for landscape.
    const bool turned = gr::Context::swapsSides(orientation);
    lang::Ptr<gr::Context> context = gr::gles2::GL_createContext(
        turned ? options.height : options.width, turned ? options.width : options.height,
        orientation, &presentView);
    shell.setContext(context.ptr());
    int frame = 0;
    try {
        shell.attach(framework::init(&shell, context.ptr()));
        shell.startDriver();
        for (; frame < options.frames && s_stopSignal == 0; ++frame)
            shell.frame(options.frameTime);
        shell.stopDriver();
        if (!options.capture.empty())
            context->capture(options.capture);
    } catch (...) {
        shell.attach(nullptr);
        framework::App::deleteApp();
        throw;
    }
    shell.attach(nullptr);
    framework::App::deleteApp();
    return frame;
}

} // namespace

std::string defaultBundle() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path folder = ec ? std::filesystem::path(".") : program.parent_path();
    return (folder / GAME_BUNDLE_FROM_PROGRAM).lexically_normal().string();
}

std::string defaultAppdata() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/cascade";
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
        // Without HOME, as in some services, the user's entry names the home folder.
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (home && home[0] != '\0')
        return std::string(home) + "/.local/share/cascade";
    return std::string();
}

std::string usage() {
    return "usage: game [--bundle DIR] [--appdata DIR] [--frames N] [--size WxH] "
           "[--capture FILE] [--lua-memory MB] [--help]\n";
}

std::string helpText() {
    const std::string appdata = defaultAppdata();
    return "Runs the game on a bundle without a window: starts it, drives its frames at 60\n"
           "a second of game time, and shuts it down as the application's own termination\n"
           "does, writing its saved files. Ctrl-C or SIGTERM ends the frames early the same\n"
           "way.\n\n" +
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
           "  --size WxH       the screen in pixels, each side from 1 to the OpenGL ES\n"
           "                   limit (default: 1024x768)\n"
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
           "The game's log goes to standard output; the runner's own lines and errors go to\n"
           "standard error. Exit status: 0 when the run ended and everything was saved, 1\n"
           "when a check, the game or a save failed, 2 for a bad option, 128+N when signal N\n"
           "ended the frames.\n"
           "\n"
           "Example: game --frames 600 --size 960x640 --capture last-frame.png\n";
}

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        if (option != "--bundle" && option != "--appdata" && option != "--frames" &&
            option != "--size" && option != "--capture" && option != "--lua-memory")
            badOption("unknown option \"" + option + "\"");
        if (i + 1 == args.size())
            badOption(option + " needs a value");
        const std::string& value = args[++i];
        if ((option == "--bundle" || option == "--appdata") && value.empty())
            badOption(option + " needs a folder");
        if (option == "--bundle")
            options.bundle = value;
        else if (option == "--appdata")
            options.appdata = value;
        else if (option == "--frames")
            options.frames = positiveNumber(option, value);
        else if (option == "--lua-memory")
            options.luaMemory = positiveNumber(option, value, kMaxLuaMemory);
        else if (option == "--capture") {
            if (value.empty())
                badOption("--capture needs a file name");
            options.capture = value;
        } else {
            const std::size_t x = value.find('x');
            if (x == std::string::npos)
                badOption("--size needs WIDTHxHEIGHT, not \"" + value + "\"");
            options.width = positiveNumber(option, value.substr(0, x));
            options.height = positiveNumber(option, value.substr(x + 1));
        }
    }
    return options;
}

int run(const Options& given) {
    Options options = given;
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
        say("running " + std::to_string(options.frames) + " frames at " +
            std::to_string(options.width) + "x" + std::to_string(options.height) + " on " +
            options.bundle + ", app data in " + options.appdata);
        checkBundle(options.bundle);
        if (!options.capture.empty())
            checkCapture(options.capture);
        prepareAppdata(options.appdata);
    } catch (const RunnerError& e) {
        say(e.what());
        return 1;
    }
    io::detail::setAppdataPath(options.appdata);
    io::detail::setBundlePath(options.bundle);

    const FileStamps before = stampFiles(options.appdata);
    const int failedSaves = SavedTables::failedShutdownSaves();
    const auto started = std::chrono::steady_clock::now();
    int code = 0;
    int frames = 0;
    bool ran = false;
    {
        const StopSignals signals;
        const LuaMemoryLimit memoryLimit(options.luaMemory);
        try {
            frames = play(options);
            ran = true;
        } catch (const RunnerError& e) {
            say(e.what());
            return 1;
        } catch (const lang::Throwable& e) {
            const std::string message = e.getMessage().format();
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
    if (ran && s_stopSignal != 0) {
        say("stopped by " + signalName(s_stopSignal) + " after " + std::to_string(frames) + " of " +
            std::to_string(options.frames) + " frames (" + elapsed +
            "); the game shut down as usual");
        code = 128 + s_stopSignal;
    } else if (ran) {
        say("ran " + std::to_string(frames) + " frames in " + elapsed);
    }
    const std::string saved = changedFiles(before, stampFiles(options.appdata));
    say((saved.empty() ? std::string("saved nothing") : "saved " + saved) + " in " +
        options.appdata);
    if (ran && !options.capture.empty())
        say("wrote the last frame to " + options.capture);
    const int lost = SavedTables::failedShutdownSaves() - failedSaves;
    if (lost > 0) {
        say(std::to_string(lost) + (lost == 1 ? " file" : " files") +
            " could not be saved at shutdown (\"Unable to save\" in the log): this run's "
            "changes to them are lost");
        code = code == 0 ? 1 : code;
    }
    return code;
}

} // namespace gamerunner
