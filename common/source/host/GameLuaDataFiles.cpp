// The host's side of its data files beyond the natives: compiling the game logic, the
// notes of saved files that failed to load, the saved tables read at start-up and the
// block table.
#include "data/BlockDefinitions.h"
#include "host/GameLua.h"

#include <string>
#include <utility>
#include <vector>

void GameLua::compile(const std::string& fileName) {
    if (m_scriptFiles.compile(fileName, analyticsEvents()))
        m_gameLogicCompiled = true;
}

void GameLua::loadLuaFileToObjectEditor(const std::string& fileName, const std::string& key) {
    m_scriptFiles.loadLuaFileToObjectEditor(fileName, key);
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

void GameLua::addToBlocksTable(const lua::LuaTable& table) {
    lua::LuaTable blocks = m_blockTable.getTable("blocks");
    ::addToBlocksTable(blocks, table);
}
