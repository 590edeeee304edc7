#pragma once

// Fixtures of the game's start-up, frame and world tests: bundles made by 7-Zip and
// openssl, and the saved tables read back as the game reads them.

#include "data/DataCipher.h"
#include "data/SavedTables.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "tests/common/DataFileFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gametest {

/// Writes the Lua text as a bundle data file at bundleRoot/name: packed by 7-Zip as the
/// archive's only entry and enciphered by openssl with the bundle key.
inline void packBundleFile(const std::string& bundleRoot, const std::string& name,
                           const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path target = fs::path(bundleRoot) / name;
    const fs::path work = fs::path(bundleRoot).parent_path() / "packing";
    fs::create_directories(work);
    fs::create_directories(target.parent_path());
    const std::string source = (work / target.filename()).string();
    iotest::writeFile(source, text);
    const std::string archive = (work / "file.7z").string();
    datatest::make7z(archive, {source});
    datatest::opensslCipher(true, getStaticKey(), archive, target.string());
}

/// The shipped effect and shader files, copied into a test bundle so that the OpenGL
/// ES 2.0 context finds its 2D effects.
inline void copyShippedEffects(const std::string& bundleRoot) {
    namespace fs = std::filesystem;
    const char* source = std::getenv("TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path effects = fs::path(source) / "data" / "shaders";
    const fs::path target = fs::path(bundleRoot) / "data_iphone" / "shaders";
    fs::create_directories(target);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(effects, ec))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), target / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
}

/// The game-logic file of a bundle, below its data folder.
inline const char* gameLogicFile() {
    return "data_iphone/scripts_common/gamelogic.lua";
}

/// The callbacks that every game-logic script needs, each doing nothing; a test's
/// script defines the ones it cares about after these.
inline std::string quietCallbacks() {
    return "function updateValues() end\n"
           "function createStartUpAssets() end\n"
           "function gameResumed() end\n"
           "function gamePaused() end\n"
           "function onLoadLuaFileFail(note) end\n"
           "function applyForcesAtPhysicsStep() end\n"
           "function removeBlocks() end\n"
           "function clearLuaForceFunctions() end\n"
           "function update(dt, rawDt) end\n"
           "function draw() end\n"
           "function enableGameCenter() end\n"
           "function disableGameCenter() end\n"
           "function hideLoadingInitGameCenter() end\n"
           "function enterCollision() end\n"
           "function exitCollision() end\n"
           "function projectileCollision() end\n"
           "function blockCollision() end\n"
           "scoreTable = {blocks = {score = 0}}\n";
}

/// A saved table of the app-data folder read back as the game reads it.
inline lua::LuaTable readSavedTable(lua::LuaState* lua, const std::string& fileName) {
    SavedTables saved;
    std::vector<std::string> notes;
    return saved.loadPersistentFile(lua, fileName, notes, AnalyticsEvents());
}

struct Event {
    std::string name;
    std::map<std::string, std::string> params;
};

/// Runs Lua text with the table as its environment, as the game logic runs in the host's.
inline void runScript(lua::LuaState& lua, lua::LuaTable* environment, const std::string& text) {
    io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
    lua.compile(in, "test", environment);
}

/// The message of the error that running the text raises, or "" when it runs through.
inline std::string scriptFailure(lua::LuaState& lua, lua::LuaTable* environment,
                                 const std::string& text) {
    try {
        runScript(lua, environment, text);
    } catch (const lang::Exception& e) {
        return e.getMessage().format();
    }
    return "";
}

} // namespace gametest
