#pragma once

#include "TestFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Helpers that make real archives at test time with Debian's 7-Zip and zip.
namespace archivetest {

/// Bytes as the archive tests hold them: file contents, whole archives.
using Bytes = std::string;

struct CommandResult {
    int status = -1;
    std::string output;
};

/// Runs argv[0] from PATH in dir, with standard output and error captured together.
/// The tools read and write names as UTF-8 whatever the test's own locale.
inline CommandResult run(const std::vector<std::string>& argv, const std::string& dir) {
    CommandResult result;
    if (argv.empty())
        return result;
    std::vector<std::string> env = {"LC_ALL=C.UTF-8"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LC_ALL=", 0) != 0)
            env.emplace_back(*e);
    std::vector<std::string> args = argv;
    std::vector<char*> envp;
    std::vector<char*> argp;
    for (std::string& e : env)
        envp.push_back(e.data());
    for (std::string& a : args)
        argp.push_back(a.data());
    envp.push_back(nullptr);
    argp.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        if (chdir(dir.c_str()) == 0)
            execvpe(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    for (ssize_t got; pid > 0 && (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

/// The 7-Zip command on PATH: "7z", or "7zz" as Debian 12 names it; empty if neither.
inline std::string sevenZip() {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    for (const char* name : {"7z", "7zz"}) {
        for (size_t start = 0; start <= dirs.size();) {
            const size_t end = std::min(dirs.find(':', start), dirs.size());
            const std::string candidate = dirs.substr(start, end - start) + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return name;
            start = end + 1;
        }
    }
    return "";
}

/// Deterministic bytes that look like machine code: x86 calls and jumps (E8, E9) and
/// ARM branch-with-link words between pseudo-random bytes, so branch filters change
/// something.
inline Bytes codeLikeBytes(size_t size, uint32_t seed) {
    Bytes bytes;
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<char>(state >> 24);
    };
    while (bytes.size() < size) {
        switch ((state >> 8) % 4) {
        case 0: // x86 near call or jump with a small displacement
            bytes += static_cast<char>((state >> 12) & 1 ? 0xE8 : 0xE9);
            bytes += next();
            bytes += next();
            bytes += std::string(2, '\0');
            break;
        case 1: // ARM BL on a word boundary
            bytes.append((4 - bytes.size() % 4) % 4, '\0');
            bytes += next();
            bytes += next();
            bytes += '\0';
            bytes += static_cast<char>(0xEB);
            break;
        default:
            for (int i = 0; i < 6; ++i)
                bytes += next();
        }
        next();
    }
    bytes.resize(size);
    return bytes;
}

struct PackedFile {
    std::string name; // relative, with '/' between folders
    Bytes bytes;
};

struct Archive {
    Bytes bytes;
    std::string listing; // the packing tool's technical listing of the archive
};

/// Writes files below a fresh folder and runs the packing command there, with the
/// path of the archive archiveName in place of "{archive}" in its arguments.
inline Archive pack(const std::vector<PackedFile>& files, const std::string& archiveName,
                    const std::vector<std::string>& command,
                    const std::vector<std::string>& listCommand) {
    iotest::TempDir dir;
    for (const PackedFile& f : files)
        iotest::writeFile(dir / ("in/" + f.name), f.bytes);
    const std::string archive = dir / archiveName;
    auto withArchive = [&archive](std::vector<std::string> args) {
        std::replace(args.begin(), args.end(), std::string("{archive}"), archive);
        return args;
    };
    const CommandResult made = run(withArchive(command), dir / "in");
    if (made.status != 0)
        throw std::runtime_error("packing failed: " + made.output);
    Archive result;
    result.bytes = iotest::readFile(archive);
    if (!listCommand.empty())
        result.listing = run(withArchive(listCommand), dir / "in").output;
    return result;
}

/// A 7z archive of the given top-level items, made by 7-Zip with the given switches.
inline Archive pack7z(const std::vector<PackedFile>& files,
                      const std::vector<std::string>& switches,
                      const std::vector<std::string>& items) {
    const std::string tool = sevenZip();
    std::vector<std::string> command = {tool, "a", "-t7z", "-bd", "-y"};
    command.insert(command.end(), switches.begin(), switches.end());
    command.insert(command.end(), {"{archive}", "--"});
    command.insert(command.end(), items.begin(), items.end());
    return pack(files, "archive.7z", command, {tool, "l", "-slt", "-t7z", "{archive}"});
}

/// A zip archive of the given items, made by zip with the given options.
inline Archive packZip(const std::vector<PackedFile>& files,
                       const std::vector<std::string>& options,
                       const std::vector<std::string>& items) {
    std::vector<std::string> command = {"zip", "-q"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("{archive}");
    command.insert(command.end(), items.begin(), items.end());
    return pack(files, "archive.zip", command, {});
}

} // namespace archivetest
