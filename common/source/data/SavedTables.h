#pragma once

#include "data/AnalyticsEvents.h"
#include "lua/LuaTable.h"

#include <set>
#include <string>
#include <vector>

namespace lua {
class LuaState;
} // namespace lua

/// The tables the game keeps in the app-data folder, each file the Lua text of one
/// table enciphered with the save key. Table names are globals of the game-logic
/// script, that is keys of the host table.
///
/// A saved file that is there but does not decipher or does not run is never written
/// over: before the first save under its name it is moved aside, and the move logged.
class SavedTables {
public:
    /// Reads a saved file into a new table. A file that cannot be opened adds
    /// "File Created:" plus its name to notes; one that does not decipher gives an empty
    /// table silently; a script error in the text sends "Load failed" and leaves what
    /// ran before it.
    lua::LuaTable loadPersistentFile(lua::LuaState* lua, const std::string& fileName,
                                     std::vector<std::string>& notes,
                                     const AnalyticsEvents& events);

    /// Loads highscores.lua, settings.lua and bi_data.lua, in this order, into the
    /// globals highscores, settings and bi_data.
    void loadStartupTables(lua::LuaTable& host, std::vector<std::string>& notes,
                           const AnalyticsEvents& events);
    /// Loads the three purchase files into their globals when purchasesApply.
    void loadPurchases(lua::LuaTable& host, std::vector<std::string>& notes,
                       const AnalyticsEvents& events);
    /// Whether the host's deviceModel is a string other than "osx" and "windows".
    static bool purchasesApply(const lua::LuaTable& host);

    /// Saves the host's table under tableName as fileName, enciphered. When the entry
    /// is not a table, or the text cannot be enciphered, the old file stays as it was.
    /// Failures to write the file throw io::IOException.
    void savePersistentLuaFile(const lua::LuaTable& host, const std::string& fileName,
                               const std::string& tableName);
    /// The same, or the plain text when encipher is false.
    void saveLuaFile(const lua::LuaTable& host, const std::string& fileName,
                     const std::string& tableName, bool encipher);
    /// The saves of the host's shutdown, in order: bi_data, settings, highscores, then
    /// the purchases when purchasesApply. A save that fails is logged and the others
    /// still run.
    void saveAtShutdown(const lua::LuaTable& host) noexcept;
    /// How many saves of a shutdown have failed in this process so far. A shell compares
    /// it across the shutdown to tell whether the player's data was lost.
    static int failedShutdownSaves();

private:
    /// Full paths of saved files that are there but could not be read.
    std::set<std::string> m_unreadable;

    void markUnreadable(const std::string& fileName);
    /// Marks a file that could not be opened, unless it simply is not there yet.
    void keepIfPresent(const std::string& fileName) noexcept;
    void commit(const std::string& fileName, const std::vector<uint8_t>& bytes);
    void moveAsideIfUnreadable(const std::string& fileName);
};
