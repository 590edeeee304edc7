#pragma once

#include <span>

namespace lua {
class LuaTable;
} // namespace lua

class ScriptFileLoader;

/// Merges a table of block-definition groups into blocks. Each string-keyed table of
/// groups is a group; each number-keyed table in a group is a definition, which gets
/// the fields index (its key) and group (the group's name) and is stored in blocks
/// under its string field definition, the empty string when it has none. Entries of
/// other shapes are skipped; a later definition of a name replaces an earlier one.
void addToBlocksTable(lua::LuaTable& blocks, const lua::LuaTable& groups);

/// The keys of the level editor's definition files, in loading order; each file is the
/// key plus ".lua" in the script folder.
std::span<const char* const> blockEditorFileKeys();

/// Publishes blockEditorTable in the host table and loads every editor definition file
/// below the host's scriptPath into it as plain text. A file that fails is reported by
/// the loader and skipped.
void loadBlocksForEditing(lua::LuaTable& host, lua::LuaTable& blockEditorTable,
                          ScriptFileLoader& loader);
