#pragma once

// Runs the game program as a user does, keeping what it printed.

#include "Program.h"
#include "tests/io/TestFiles.h"

#include <string>
#include <vector>

namespace gameprogram {

struct Result {
    int status;
    std::string out;
    std::string err;
};

/// Runs the game program with the arguments in folder, with the extra environment;
/// its output goes through files in logs.
inline Result run(const std::vector<std::string>& args, const std::string& folder,
                  const std::string& logs, const std::vector<std::string>& env) {
    std::vector<std::string> command{std::string(GAME_PROGRAM)};
    command.insert(command.end(), args.begin(), args.end());
    program::Options options;
    options.directory = folder;
    options.output = logs + "/stdout";
    options.error = logs + "/stderr";
    options.environment = env;
    Result r;
    r.status = program::run(command, options);
    r.out = iotest::readFile(logs + "/stdout");
    r.err = iotest::readFile(logs + "/stderr");
    return r;
}

} // namespace gameprogram
