#pragma once

#include <string>
#include <vector>

namespace gamerunner {

/// What the headless runner is asked to do.
struct Options {
    /// The two roots of the file streams.
    std::string bundle = ".";
    std::string appdata = ".";
    int frames = 300;
    /// The rendering context's size in pixels.
    int width = 1024;
    int height = 768;
    /// Where to write the last frame as PNG; empty writes nothing.
    std::string capture;
    /// The time the frame driver measures for each frame, in seconds. It is clamped as
    /// the driver clamps it.
    double frameTime = 1.0 / 60.0;
};

/// Reads --bundle DIR, --appdata DIR, --frames N, --size WxH and --capture FILE. Throws
/// lang::Exception naming what is wrong.
Options parseOptions(const std::vector<std::string>& args);

/// Runs the game headless through the OpenGL ES 2.0 context: sets the roots, starts
/// the game, drives the frames and shuts the game down. Returns the exit code; a
/// failure of the game is logged as "Exception from game: %s" and gives 1.
int run(const Options& options);

} // namespace gamerunner
