#pragma once

#include "lua/LuaTable.h"

#include <string>

namespace lua {
class LuaState;
} // namespace lua

/// Which objects and keys a level snapshot takes.
enum class LevelSnapshotKind {
    /// The level file of saveLevel: world gravity, gravity categories and trigger events.
    file,
    /// objects.previousLevel of saveLevelForReload: neither, and no second sensor targets.
    reload,
};

/// The level table of a level file name (resolved, relative to the roots): the plain
/// Lua text that saveLevel left below the app-data root when there is one, else the
/// enciphered bundle file. Throws lang::Exception, with an empty message when the
/// table's filename is not the file's own name.
lua::LuaTable readLevelTable(lua::LuaState* lua, const std::string& name);

/// A new table in the level format, built from the script's objects table.
lua::LuaTable levelSnapshot(lua::LuaState* lua, const lua::LuaTable& objects,
                            LevelSnapshotKind kind);

/// Writes the table as plain Lua text to the name below the app-data root, making the
/// folders the name needs there. A name that leads outside the root throws
/// io::IOException before anything is made.
void writeLevelFile(const std::string& name, const lua::LuaTable& level);
