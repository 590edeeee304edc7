#pragma once

// Runs the game program as a user does, keeping what it printed.

#include "Program.h"
#include "tests/common/GameFixtures.h"
#include "tests/io/TestFiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

/// Writes an OpenAL Soft configuration that records the sound to the WAV file wav as 16-bit
/// samples, unchanged by the limiter and dither.
inline void writeWaveConfig(const std::string& conf, const std::string& wav) {
    iotest::writeFile(conf, "[general]\nsample-type = int16\noutput-limiter = false\n"
                            "dither = false\n[wave]\nfile = " +
                                wav + "\n");
}

/// The 16-bit samples of a WAV file's data chunk that starts at byte dataChunk; empty when
/// there is none.
inline std::vector<int16_t> wavSamples(const std::string& bytes, size_t dataChunk) {
    std::vector<int16_t> samples;
    if (dataChunk == std::string::npos || dataChunk + 8 > bytes.size())
        return samples;
    samples.resize((bytes.size() - dataChunk - 8) / 2);
    std::memcpy(samples.data(), bytes.data() + dataChunk + 8, samples.size() * 2);
    return samples;
}

/// The samples that OpenAL Soft's wave writer recorded in the file: a 40-byte fmt chunk,
/// then the data chunk from byte 60.
inline std::vector<int16_t> recordedSamples(const std::string& wav) {
    const std::string bytes = iotest::readFile(wav);
    return wavSamples(bytes, bytes.size() > 68 ? 60 : std::string::npos);
}

/// The bundle built beside the game program.
inline std::filesystem::path builtBundle() {
    return std::filesystem::path(GAME_PROGRAM).parent_path() / "../../bundle";
}

/// The text of the file of that name in tests/tools/game/fixtures.
inline std::string fixture(const std::string& name) {
    const char* source = std::getenv("TEST_SOURCE_DIR");
    EXPECT_NE(source, nullptr);
    return iotest::readFile(
        (std::filesystem::path(source ? source : ".") / "tests/tools/game/fixtures" / name)
            .string());
}

/// A copy of the built bundle in folder/name whose game logic is the resource fixture's:
/// each frame it draws solid sprites, a composite and a title at fixed places, and its
/// first frame plays the start-up sound (tests/tools/game/fixtures/sample_gamelogic.lua).
inline std::string resourceFixtureBundle(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path bundle = fs::path(folder) / name;
    fs::copy(builtBundle(), bundle, fs::copy_options::recursive);
    gametest::packBundleFile(bundle.string(), gametest::gameLogicFile(),
                             fixture("sample_gamelogic.lua"));
    return bundle.string();
}

} // namespace gameprogram
