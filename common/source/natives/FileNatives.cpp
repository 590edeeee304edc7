// The script face of loading scripts and tables from the bundle and saving tables.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <string>

namespace {

// In the order the host registers them.
constexpr HostNative kFileNatives[] = {
    typedNative<&GameLua::saveLuaFile>("saveLuaFile"),
    typedNative<&GameLua::savePersistentLuaFile>("savePersistentLuaFile"),
    typedNative<&GameLua::storePersistentData>("storePersistentData"),
    typedNative<&GameLua::checkForLuaFile>("checkForLuaFile"),
    typedNative<&GameLua::onLoadLuaFileFail>("onLoadLuaFileFail"),
    rawNative<&GameLua::loadLuaFileToObject>("loadLuaFileToObject"),
    typedNative<&GameLua::loadLuaFile>("loadLuaFile"),
};

} // namespace

// Adding a native takes both a GameLua method and an entry in kFileNatives; the string in the
// entry is the name given for scripts, so renaming the method alone leaves that name as it was.
void registerFileNatives(GameLua& host) {
    host.addNatives(kFileNatives);
}

void GameLua::loadLuaFile(const std::string& fileName, const std::string& tableName,
                          bool intoBlockTable, bool asBlocks) {
    m_scriptFiles.loadLuaFile(fileName, tableName, intoBlockTable, asBlocks);
}

// Bound with rawNative, unlike the other entries, so it receives the Lua state itself rather than
// typed arguments. The int from m_scriptFiles must go back unchanged.
int GameLua::loadLuaFileToObject(lua::LuaState* lua) {
    return m_scriptFiles.loadLuaFileToObject(lua);
}

bool GameLua::checkForLuaFile(const std::string& fileName) {
    return m_scriptFiles.checkForLuaFile(fileName);
}

void GameLua::onLoadLuaFileFail(const std::string& text) {
    m_scriptFiles.onLoadLuaFileFail(text);
}

void GameLua::savePersistentLuaFile(const std::string& fileName, const std::string& tableName) {
    // The save calls hand over the host itself as well as the names, which the load calls above do
    // not.
    m_savedTables.savePersistentLuaFile(*this, fileName, tableName);
}

// The script chooses encipher on each call here; savePersistentLuaFile offers no such choice.
void GameLua::saveLuaFile(const std::string& fileName, const std::string& tableName,
                          bool encipher) {
    m_savedTables.saveLuaFile(*this, fileName, tableName, encipher);
}

// The empty body still has an entry in kFileNatives, so a script's call changes nothing here.
void GameLua::storePersistentData() {}
