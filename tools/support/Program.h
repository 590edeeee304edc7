#pragma once

#include <string>
#include <vector>

// Running the independent tools (7-Zip, openssl, zip) that the data tool, the tests and the
// benchmarks use: found on PATH and started without a shell, so no argument is ever
// interpreted by one.
namespace program {

/// The full path of the first name that is an executable file on PATH, or "".
std::string find(const std::vector<std::string>& names);

/// The 7-Zip command: "7z", or "7zz" as Debian 12 names it; "" when neither is there.
std::string sevenZip();

struct Options {
    /// Where standard output goes: a file (created or truncated), kDiscard or kInherit.
    std::string output = kDiscard;
    /// Where error output goes, as for output, or kSameAsOutput.
    std::string error = kDiscard;
    /// The folder the program runs in; empty for the current one.
    std::string directory;
    /// Extra VAR=value entries that replace those of the same name.
    std::vector<std::string> environment;

    static constexpr const char* kDiscard = "/dev/null";
    static constexpr const char* kInherit = "";
    static constexpr const char* kSameAsOutput = "&1";
};

/// Runs args[0] (looked up on PATH) with the arguments that follow. Returns its exit
/// status, or -1 when it could not be started or did not exit normally.
int run(const std::vector<std::string>& args, const Options& options = {});

struct Captured {
    int status = -1;
    std::string output;
};

/// Runs like run() with standard output and error output captured together.
Captured capture(const std::vector<std::string>& args, const Options& options = {});

} // namespace program
