/*
 * Flattens grouped block definitions into one table keyed by definition name, and loads the level
 * editor's definition files as text. The flattening first collects the matching entries of a Lua
 * table into a vector and only then writes to the tables found, once per group and once per
 * definition inside it. The editor path publishes its table in the host and then hands the loader
 * one file after another, in the order of the key list.
 */
#include "data/BlockDefinitions.h"

#include "data/ScriptFileLoader.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Each string serves twice: as the file's base name and as the key handed to the loader.
const char* const kBlockEditorFileKeys[] = {
    "blocks_levelgoals",
    "blocks_scoreobjects",
    "zivoz",
    "blocks_hazard",
    "blocks_wood",
    "blocks_stone",
    "blocks_glass",
    "blocks_gameElements",
    "blocks_static",
    "blocks_planets",
    "blocks_asteroids",
    "blocks_decorations",
    "blocks_sensors",
    "groups",
};

/// The entries of table whose key has the type keyType and whose value is a table, in
/// iteration order. They are gathered before anything is changed, so that storing into
/// a table met on the way cannot disturb the iteration.
template <class Key>
std::vector<std::pair<Key, lua::LuaTable>> tableEntries(const lua::LuaTable& table,
                                                        lua::LuaState::Type keyType) {
    std::vector<std::pair<Key, lua::LuaTable>> entries;
    lua::LuaState* lua = table.getLuaState();
    lua::LuaStackRestore restore(lua);
    lua::LuaState::pushTable(lua->getImpl(), &table);
    const int index = lua->top();
    lua->pushNil();
    while (lua->next(index)) {
        // The key's type is tested before it is read, because Lua converts a number key to a
        // string in place and that would confuse the next step of the iteration.
        if (lua->type(-2) == keyType && lua->type(-1) == lua::LuaState::TYPE_TABLE) {
            if constexpr (std::is_same_v<Key, std::string>)
                entries.emplace_back(lua->toString(-2), lua->toTable(-1));
            else
                entries.emplace_back(lua->toNumber(-2), lua->toTable(-1));
        }
        // Drops the value only; the key must stay on top for the following call to next.
        lua->pop(1);
    }
    return entries;
}

} // namespace

void addToBlocksTable(lua::LuaTable& blocks, const lua::LuaTable& groups) {
    for (auto& [groupName, group] : tableEntries<std::string>(groups, lua::LuaState::TYPE_STRING)) {
        for (auto& [index, definition] : tableEntries<float>(group, lua::LuaState::TYPE_NUMBER)) {
            definition.setNumber("index", index);
            definition.setString("group", groupName);
            // A group "wood" holding {definition = "plank"} at key 1 yields blocks.plank with
            // index 1 and group "wood". If two groups define the same name, Lua's iteration order
            // decides which one stays.
            blocks.setTable(definition.getString("definition"), definition);
        }
    }
}

std::span<const char* const> blockEditorFileKeys() {
    return kBlockEditorFileKeys;
}

void loadBlocksForEditing(lua::LuaTable& host, lua::LuaTable& blockEditorTable,
                          ScriptFileLoader& loader) {
    // The loader calls below pass only a path and a key, so the table is published here first.
    host.setTable("blockEditorTable", blockEditorTable);
    const std::string scriptPath = host.getString("scriptPath");
    for (const char* key : kBlockEditorFileKeys)
        loader.loadLuaFileToObjectEditor(scriptPath + "/" + key + ".lua", key);
}
