// The headless runner: runs the game on a bundle without a screen and, if asked,
// writes the last frame as PNG.
#include "GameRunner.h"

#include "lang/Exception.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    gamerunner::Options options;
    try {
        options = gamerunner::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const lang::Exception& e) {
        std::fprintf(stderr,
                     "game: %s\nusage: game [--bundle DIR] [--appdata DIR] [--frames N] "
                     "[--size WxH] [--capture FILE]\n",
                     e.getMessage().format().c_str());
        return 2;
    }
    return gamerunner::run(options);
}
