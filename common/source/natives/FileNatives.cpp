// The script face of loading scripts and tables from the bundle and saving tables.
#include "flurry/Flurry.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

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

void registerFileNatives(GameLua& host) {
    host.addNatives(kFileNatives);
}

AnalyticsEvents GameLua::analyticsEvents() {
    return [this](const std::string& event, const std::map<std::string, std::string>& params) {
        if (m_analytics)
            m_analytics->logEvent(event, params);
    };
}

void GameLua::compile(const std::string& fileName) {
    if (m_scriptFiles.compile(fileName, analyticsEvents()))
        m_gameLogicCompiled = true;
}

void GameLua::loadLuaFile(const std::string& fileName, const std::string& tableName,
                          bool intoBlockTable, bool asBlocks) {
    m_scriptFiles.loadLuaFile(fileName, tableName, intoBlockTable, asBlocks);
}

int GameLua::loadLuaFileToObject(lua::LuaState* lua) {
    return m_scriptFiles.loadLuaFileToObject(lua);
}

bool GameLua::checkForLuaFile(const std::string& fileName) {
    return m_scriptFiles.checkForLuaFile(fileName);
}

void GameLua::loadLuaFileToObjectEditor(const std::string& fileName, const std::string& key) {
    m_scriptFiles.loadLuaFileToObjectEditor(fileName, key);
}

void GameLua::onLoadLuaFileFail(const std::string& text) {
    m_scriptFiles.onLoadLuaFileFail(text);
}

void GameLua::passLoadFailNotes() {
    const std::vector<std::string> notes = std::move(m_loadFailNotes);
    m_loadFailNotes.clear();
    for (const std::string& note : notes)
        onLoadLuaFileFail(note);
}

lua::LuaTable GameLua::loadPersistentFile(const std::string& fileName) {
    return m_savedTables.loadPersistentFile(getLuaState(), fileName, m_loadFailNotes,
                                            analyticsEvents());
}

void GameLua::loadPurchases() {
    m_savedTables.loadPurchases(*this, m_loadFailNotes, analyticsEvents());
}

void GameLua::savePersistentLuaFile(const std::string& fileName, const std::string& tableName) {
    m_savedTables.savePersistentLuaFile(*this, fileName, tableName);
}

void GameLua::saveLuaFile(const std::string& fileName, const std::string& tableName,
                          bool encipher) {
    m_savedTables.saveLuaFile(*this, fileName, tableName, encipher);
}

void GameLua::storePersistentData() {}
