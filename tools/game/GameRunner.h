#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace gamerunner {

/// A command line the runner cannot take; the message names the option.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What the runner is asked to do.
struct Options {
    /// The two roots of the file streams; empty takes defaultBundle() and
    /// defaultAppdata().
    std::string bundle;
    std::string appdata;
    /// Screen refreshes to run. Without --frames a window runs until it is closed, and a
    /// run without a window runs 300, or as many as the event script names.
    int frames = 300;
    bool framesGiven = false;
    /// The screen's size in points, a point being a pixel.
    int width = 1024;
    int height = 768;
    /// A desktop window, also taken when a display is there and --frames is not given.
    bool window = false;
    /// The event script to replay; empty replays none.
    std::string events;
    /// Where to write the last frame (.png, .jpg or .raw); empty writes nothing.
    std::string capture;
    /// The time the frame driver measures for each frame, in seconds (whole
    /// microseconds). It is clamped as the driver clamps it. Without --dt a window
    /// measures the real time.
    double frameTime = 1.0 / 60.0;
    bool frameTimeGiven = false;
    /// The most memory the game's Lua interpreter may hold, in MB; 0 keeps the build's
    /// setting.
    int luaMemory = 0;
    /// --help was given: print the help and run nothing.
    bool help = false;
};

/// The most frames one run takes, and the largest side --size accepts before the
/// OpenGL ES limit is asked.
constexpr int kMaxFrames = 1000000;
/// The largest --lua-memory, in MB.
constexpr int kMaxLuaMemory = 1048576;

/// The longest --dt, in seconds.
constexpr double kMaxFrameTime = 1.0;

/// Reads --bundle DIR, --appdata DIR, --frames N, --size WxH, --capture FILE, --window,
/// --events FILE, --dt SECONDS, --lua-memory MB and --help. Throws UsageError naming
/// the option that is wrong.
Options parseOptions(const std::vector<std::string>& args);

/// The one-line usage and the whole help text, defaults and limits included.
std::string usage();
std::string helpText();

/// The bundle built beside this program: "bundle" in the build tree that holds it.
std::string defaultBundle();
/// $XDG_DATA_HOME/cascade when XDG_DATA_HOME is an absolute path, else
/// $HOME/.local/share/cascade, HOME being the user's home folder when it is not set;
/// empty when no home folder can be found.
std::string defaultAppdata();

/// Whether a window can be opened: DISPLAY or WAYLAND_DISPLAY names a display.
bool displayAvailable();

/// Runs the game in the application shell, in a window or without one: checks the
/// bundle, the capture target, the event script and the app-data folder, launches the
/// game, drives the refreshes and terminates the application, which shuts the game down. SIGINT and
/// SIGTERM end the frames early and the game shuts down as usual. The runner's own lines go to
/// standard error, the game's log to standard output; a failure of the game is logged as "Exception
/// from game: %s". Returns the exit code: 0, 1 when a check, the game or a save at shutdown failed,
/// or 128 plus the signal that stopped the frames.
int run(const Options& options);

} // namespace gamerunner
