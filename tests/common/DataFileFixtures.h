#pragma once

// Fixtures of the data-file tests made by independent tools: 7-Zip for archives and
// the openssl command for ciphertext.

#include "Program.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
    program::Options options;
    if (!outputPath.empty())
        options.output = outputPath;
    if (!errorPath.empty())
        options.error = errorPath;
    return program::run(args, options);
}

using program::sevenZip;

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
