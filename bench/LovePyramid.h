#pragma once

// The LÖVE pyramid anchor (../shared/bench/love-pyramid): LÖVE 11.4 running the box
// pyramid offscreen (target=canvas, mode=image) under xvfb-run, and its figures.

#include "Program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

/// The anchor's folder: LOVE_PYRAMID_DIR, else the one configured at build time; empty
/// when it holds no main.lua.
inline std::string lovePyramid() {
    const char* given = std::getenv("LOVE_PYRAMID_DIR");
    const std::string dir = given && *given ? given : LOVE_PYRAMID_DIR;
    return std::filesystem::exists(std::filesystem::path(dir) / "main.lua") ? dir : std::string();
}

/// Whether the anchor, love and xvfb-run are there.
inline bool loveAvailable() {
    return !lovePyramid().empty() && !program::find({"love"}).empty() &&
           !program::find({"xvfb-run"}).empty();
}

/// One run's figures: mean ms per frame, and the counts at the end of each second.
struct LoveFigures {
    double physics = 0;
    double draw = 0;
    std::vector<int> awake;
    std::vector<int> contacts;
};

inline std::vector<int> commaNumbers(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::atoi(item.c_str()));
    return out;
}

/// Runs the anchor with this many boxes and frames on a canvas of the size; false, with
/// its output on standard error, when it did not run.
inline bool runLove(int boxes, int frames, int width, int height, LoveFigures& f) {
    namespace fs = std::filesystem;
    program::Options options;
    options.directory = fs::temp_directory_path().string();
    options.environment = {
        "MESA_SHADER_CACHE_DIR=" + (fs::temp_directory_path() / "love-pyramid-mesa-cache").string(),
        "LOVE_PYRAMID_W=" + std::to_string(width), "LOVE_PYRAMID_H=" + std::to_string(height)};
    const program::Captured run =
        program::capture({"timeout", "120", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                          "love", lovePyramid(), "n=" + std::to_string(boxes),
                          "frames=" + std::to_string(frames), "mode=image", "target=canvas"},
                         options);
    std::map<std::string, std::string> keys;
    std::stringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            keys[line.substr(0, space)] = line.substr(space + 1);
    }
    if (run.status != 0 || !keys.count("physics_ms_per_frame")) {
        std::fprintf(stderr, "LÖVE did not run (status %d): %s\n", run.status, run.output.c_str());
        return false;
    }
    f.physics = std::atof(keys["physics_ms_per_frame"].c_str());
    f.draw = std::atof(keys["draw_ms_per_frame"].c_str());
    f.awake = commaNumbers(keys["awake_per_second"]);
    f.contacts = commaNumbers(keys["contacts_per_second"]);
    return true;
}

} // namespace bench
