#pragma once

#include "Program.h"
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

using CommandResult = program::Captured;

/// Runs argv[0] from PATH in dir, with standard output and error captured together.
/// The tools read and write names as UTF-8 whatever the test's own locale.
inline CommandResult run(const std::vector<std::string>& argv, const std::string& dir) {
    program::Options options;
    options.directory = dir;
    options.environment = {"LC_ALL=C.UTF-8"};
    return program::capture(argv, options);
}

using program::sevenZip;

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
