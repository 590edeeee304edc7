// The runner: runs the game on a bundle in a window or without a screen and, if asked,
// writes the last frame as an image.
#include "GameRunner.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    gamerunner::Options options;
    try {
        options = gamerunner::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const gamerunner::UsageError& e) {
        std::fprintf(stderr, "game: %s\n%s", e.what(), gamerunner::usage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(gamerunner::helpText().c_str(), stdout);
        return 0;
    }
    return gamerunner::run(options);
}
