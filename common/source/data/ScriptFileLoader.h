#pragma once

#include "data/AnalyticsEvents.h"

#include <functional>
#include <string>

namespace lua {
class LuaObject;
class LuaState;
class LuaTable;
} // namespace lua

/// The loaders of Lua files from the bundle: the game-logic script, tables and script
/// files that the scripts load, and the level editor's plain-text files. Every loader
/// catches the failures of its file, logs them and returns without telling the script;
/// what a file assigned before its error stays assigned.
class ScriptFileLoader {
public:
    /// Turns a file name into the name of a bundle file, as framework::App::path does.
    using Resolver = std::function<std::string(const std::string& name)>;

    /// host is the host table, in which the game-logic script runs; blockTable and
    /// blockEditorTable are the host's tables of those names. All must outlive the loader.
    ScriptFileLoader(lua::LuaObject& host, lua::LuaTable& blockTable,
                     lua::LuaTable& blockEditorTable, Resolver resolve);

    /// Runs the game-logic script in the host table, then its updateValues. True when
    /// both ran; otherwise shows the exception and sends "Loading gamelogic failed".
    bool compile(const std::string& fileName, const AnalyticsEvents& events);

    /// With an empty table name runs the file in the host table. Otherwise the file's
    /// globals become a new table: a host global of that name, a field of blockTable of
    /// that name (intoBlockTable), or merged into blockTable.blocks (and asBlocks).
    void loadLuaFile(const std::string& fileName, const std::string& tableName, bool intoBlockTable,
                     bool asBlocks);

    /// The native's own argument reading: exactly a file name, a target table and a
    /// key, else a lua::LuaException before any file is read. Pushes no results.
    int loadLuaFileToObject(lua::LuaState* lua);
    /// Runs the file into a new object table stored in target under key (the object's
    /// gamelua is the host table), or into target itself when key is empty.
    void loadLuaFileToObject(const std::string& fileName, lua::LuaTable& target,
                             const std::string& key);

    /// Whether the bundle file opens; nothing is read or logged.
    bool checkForLuaFile(const std::string& fileName);

    /// Runs a plain-text bundle file into a new table stored in blockEditorTable under
    /// key, or in the host table when key is empty.
    void loadLuaFileToObjectEditor(const std::string& fileName, const std::string& key);

    /// Calls the script's function onLoadLuaFileFail with the text. While the script has
    /// defined none, the host table holds the native of that name, which leads back
    /// here: then, and when the entry is no function at all, nothing is called.
    void onLoadLuaFileFail(const std::string& text);

private:
    lua::LuaObject& m_host;
    lua::LuaTable& m_blockTable;
    lua::LuaTable& m_blockEditorTable;
    Resolver m_resolve;
    bool m_forwardingLoadFail = false;
};
