#pragma once

// Fixtures of the data-file tests made by independent tools: 7-Zip for archives and
// the openssl command for ciphertext.

#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace datatest {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::string hexOf(const Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

/// Runs a program found on PATH without a shell, its output and error output going to
/// the files named (or nowhere); returns its exit status, -1 when it could not run.
inline int runProgram(const std::vector<std::string>& args, const std::string& outputPath = "",
                      const std::string& errorPath = "") {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* out = outputPath.empty() ? "/dev/null" : outputPath.c_str();
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* err = errorPath.empty() ? "/dev/null" : errorPath.c_str();
    posix_spawn_file_actions_addopen(&actions, 2, err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// The 7-Zip command on PATH: "7z", or "7zz" as Debian 12's 7zip package names it.
inline std::string sevenZip() {
    const char* path = std::getenv("PATH");
    for (const char* name : {"7z", "7zz"}) {
        std::string dirs = path ? path : "";
        for (size_t start = 0; start <= dirs.size();) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos)
                end = dirs.size();
            const std::string candidate = dirs.substr(start, end - start) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
    return "";
}

/// Packs the files, in this order, into a new 7z archive; each entry is named after
/// the file without its folder.
inline void make7z(const std::string& archive, const std::vector<std::string>& files) {
    const std::string program = sevenZip();
    ASSERT_FALSE(program.empty()) << "7-Zip is not installed";
    std::filesystem::remove(archive);
    for (const std::string& file : files)
        ASSERT_EQ(runProgram({program, "a", "-t7z", "-bd", archive, file}), 0) << file;
}

/// Runs `openssl enc -aes-256-cbc` with a zero IV over a file.
inline void opensslCipher(bool encipher, const Bytes& key, const std::string& in,
                          const std::string& out) {
    // The key travels as an argument only; it is never printed on failure.
    ASSERT_EQ(runProgram({"openssl", "enc", "-aes-256-cbc", encipher ? "-e" : "-d", "-K",
                          hexOf(key), "-iv", std::string(32, '0'), "-in", in, "-out", out}),
              0)
        << "openssl enc failed on " << in;
}

inline Bytes readBytes(const std::string& path) {
    return bytesOf(iotest::readFile(path));
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    iotest::writeFile(path, textOf(bytes));
}

} // namespace datatest
