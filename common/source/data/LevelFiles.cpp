/*
 * Reads level tables, builds a storable copy of a running level and writes level tables to the
 * app-data folder. Reading prefers a saved file over the bundled one of the same name and checks
 * the table's own file name either way. The snapshot works directly on the Lua stack: the helpers
 * copy one field at a time between two tables given by absolute index and leave the stack as they
 * found it, while the object builder leaves exactly one new table on top. Writing creates the
 * parent folders first and commits the output last.
 */
#include "data/LevelFiles.h"

#include "data/BundleDataFile.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "io/std/AppDataInputStream.h"
#include "io/std/AppDataOutputStream.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"

#include <lua.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

/// Whether the name is a file below the app-data root.
bool savedInAppData(const std::string& name) {
    // Opening the file is the test itself, so a file that exists but cannot be opened counts as
    // not saved and the bundle is used instead.
    const int fd = io::detail::openBeneath(io::detail::appdataPath(), name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

/// dst[key] = src[key] when that value has the Lua type; src and dst are absolute
/// stack indices.
void copyIf(lua_State* L, int src, int dst, const char* key, int type) {
    // Either branch consumes the fetched value, so the stack height is unchanged. A value of
    // another type leaves the key unset in dst.
    lua_getfield(L, src, key);
    if (lua_type(L, -1) == type)
        lua_setfield(L, dst, key);
    else
        lua_pop(L, 1);
}

/// dst[key] = src[key] as a number, 0 when it is none.
void copyNumber(lua_State* L, int src, int dst, const char* key) {
    lua_getfield(L, src, key);
    // Lua's conversion accepts numeric strings, so "12" is stored as the number 12. The result is
    // pushed afresh because lua_tonumber does not change the value on the stack.
    const lua_Number n = lua_tonumber(L, -1);
    lua_pop(L, 1);
    lua_pushnumber(L, n);
    lua_setfield(L, dst, key);
}

/// dst[key] = src[key] as a string, empty when it is none.
void copyString(lua_State* L, int src, int dst, const char* key) {
    lua_getfield(L, src, key);
    // A number is not converted here, unlike in copyNumber: the field becomes the empty string.
    if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushstring(L, "");
    }
    lua_setfield(L, dst, key);
}

/// dst[key] = src[key], which must be a table.
void copyTable(lua::LuaState* lua, int src, int dst, const char* key) {
    // The entry receives a reference to the same table, not a deep copy, so later changes to the
    // live table show in the snapshot too.
    lua_State* L = lua->getImpl();
    lua_getfield(L, src, key);
    lua->checkType(-1, lua::LuaState::TYPE_TABLE);
    lua_setfield(L, dst, key);
}

bool stringIs(lua_State* L, int table, const char* key, const char* value) {
    lua_getfield(L, table, key);
    // The type test comes first because lua_tostring returns null for values such as nil, which
    // strcmp must not get, and would convert a number in place.
    const bool is = lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), value) == 0;
    lua_pop(L, 1);
    return is;
}

// Decides by definition name alone; the second pair is dropped only for a reload snapshot and
// stays in a file.
bool leftOut(lua_State* L, int object, LevelSnapshotKind kind) {
    static const char* const kAlways[] = {"BLOCK_SENSOR_TARGET_A", "BLOCK_SENSOR_TARGET_B"};
    static const char* const kReload[] = {"BLOCK_SENSOR_TARGET_A_2", "BLOCK_SENSOR_TARGET_B_2"};
    for (const char* definition : kAlways)
        if (stringIs(L, object, "definition", definition))
            return true;
    if (kind == LevelSnapshotKind::reload)
        for (const char* definition : kReload)
            if (stringIs(L, object, "definition", definition))
                return true;
    return false;
}

/// The object entry of the live object at stack index object, pushed.
void pushObjectEntry(lua::LuaState* lua, int object, LevelSnapshotKind kind) {
    lua_State* L = lua->getImpl();
    lua_newtable(L);
    const int entry = lua_gettop(L);
    for (const char* key : {"angle", "x", "y"})
        copyNumber(L, object, entry, key);
    copyString(L, object, entry, "name");
    copyString(L, object, entry, "definition");
    // These two fields go only into files. A filter category of "NONE" is left out, just like a
    // missing one.
    if (kind == LevelSnapshotKind::file) {
        lua_getfield(L, object, "gravityFilterCategory");
        if (lua_type(L, -1) == LUA_TSTRING && std::strcmp(lua_tostring(L, -1), "NONE") != 0)
            lua_setfield(L, entry, "gravityFilterCategory");
        else
            lua_pop(L, 1);
        copyIf(L, object, entry, "triggerEvents", LUA_TTABLE);
    }
    // Must follow the copy of definition above, which it overwrites for compounds.
    if (stringIs(L, object, "type", "compound")) {
        lua_pushstring(L, "compound");
        lua_setfield(L, entry, "definition");
    }
    // A numeric scale takes precedence: scaleX and scaleY are copied only without one, and then
    // each independently of the other.
    lua_getfield(L, object, "scale");
    const bool uniform = lua_type(L, -1) == LUA_TNUMBER;
    lua_pop(L, 1);
    if (uniform) {
        copyIf(L, object, entry, "scale", LUA_TNUMBER);
    } else {
        copyIf(L, object, entry, "scaleX", LUA_TNUMBER);
        copyIf(L, object, entry, "scaleY", LUA_TNUMBER);
    }
    copyIf(L, object, entry, "themeTexture", LUA_TSTRING);
    for (const char* key : {"startNumber", "episodeType", "pageNumber", "shotPattern"})
        copyIf(L, object, entry, key, LUA_TNUMBER);
    copyIf(L, object, entry, "useEmotionSensor", LUA_TBOOLEAN);

    // Fields of a sensor are written with copyNumber, so a missing one is stored as 0 rather than
    // left out as with copyIf.
    if (stringIs(L, object, "sensorType", "gravitation")) {
        copyNumber(L, object, entry, "gravitationMinForce");
        copyNumber(L, object, entry, "gravitationMaxForce");
        lua_getfield(L, object, "radius");
        // A numeric radius marks a round field; otherwise the area is stored as width, height and
        // an angle.
        const bool round = lua_type(L, -1) == LUA_TNUMBER;
        lua_pop(L, 1);
        if (round) {
            copyNumber(L, object, entry, "radius");
        } else {
            for (const char* key : {"width", "height", "forceAngle"})
                copyNumber(L, object, entry, key);
        }
    } else if (stringIs(L, object, "sensorType", "stream")) {
        copyNumber(L, object, entry, "radius");
        copyNumber(L, object, entry, "force");
        copyTable(lua, object, entry, "nodes");
        copyTable(lua, object, entry, "vertices");
    } else if (stringIs(L, object, "sensorType", "killing")) {
        copyNumber(L, object, entry, "width");
        copyNumber(L, object, entry, "height");
    }

    lua_getfield(L, object, "canBeEdited");
    // Lua truth applies: everything except nil and false counts as editable, even 0.
    const bool editable = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (editable)
        for (const char* key : {"explosionRadius", "explosionForce", "explosionDamageRadius",
                                "explosionDamage", "startingForce", "forceAngle"})
            copyIf(L, object, entry, key, LUA_TNUMBER);
}

} // namespace

lua::LuaTable readLevelTable(lua::LuaState* lua, const std::string& name) {
    lua::LuaTable level(lua);
    std::string path;
    // The saved copy shadows the bundled one, and it is read as plain text, without the
    // deciphering that the bundle path does.
    if (savedInAppData(name)) {
        io::AppDataInputStream in(name);
        path = in.toString();
        level.read(in);
    } else {
        readBundleDataFile(name, [&](io::InputStream& text, const std::string& full) {
            path = full;
            level.read(text);
        });
    }
    // Compares with the path actually opened, so a level file stored under another name is
    // refused, as is a table without a string filename.
    if (!level.isString("filename") || level.getString("filename") != io::PathName(path).filename())
        lang::throwError(lang::Exception());
    return level;
}

lua::LuaTable levelSnapshot(lua::LuaState* lua, const lua::LuaTable& objects,
                            LevelSnapshotKind kind) {
    // Puts the stack back on every way out, including an exception from one of the type checks.
    lua::LuaStackRestore restore(lua);
    lua_State* L = lua->getImpl();
    lua::LuaTable snapshot(lua);
    lua::LuaState::pushTable(L, &objects);
    const int live = lua_gettop(L);
    lua::LuaState::pushTable(L, &snapshot);
    const int level = lua_gettop(L);

    struct Key {
        const char* name;
        int type;
    };
    static const Key kKeys[] = {
        {"trainCarts", LUA_TTABLE},       {"theme", LUA_TSTRING},
        {"launchCameraData", LUA_TTABLE}, {"castleCameraData", LUA_TTABLE},
        {"focusCameraData", LUA_TTABLE},  {"physicsToWorld", LUA_TNUMBER},
        {"joints", LUA_TTABLE},           {"compounds", LUA_TTABLE},
        {"counts", LUA_TTABLE},           {"doNotWaitForMovingObjects", LUA_TBOOLEAN},
        {"themeSprites", LUA_TTABLE},     {"gravityForceMultiplier", LUA_TNUMBER},
    };
    // The values are copied by reference, so tables such as joints are shared with the live level.
    // Keys of another type are skipped silently.
    for (const Key& key : kKeys)
        copyIf(L, live, level, key.name, key.type);
    if (kind == LevelSnapshotKind::file)
        copyIf(L, live, level, "worldGravity", LUA_TNUMBER);

    // Created even when the live level has no world table, so the snapshot always has a world,
    // possibly empty.
    lua_newtable(L);
    const int world = lua_gettop(L);
    lua_getfield(L, live, "world");
    if (lua_type(L, -1) == LUA_TTABLE) {
        const int liveWorld = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, liveWorld) != 0) {
            const int object = lua_gettop(L);
            // Entries that are not tables are passed over before the key check, so their keys may
            // have any type.
            if (lua_type(L, object) == LUA_TTABLE && !leftOut(L, object, kind)) {
                // The key must be an object name; tested before lua_next sees it again.
                lua->checkType(object - 1, lua::LuaState::TYPE_STRING);
                // The key is duplicated because lua_rawset consumes its copy while lua_next still
                // needs the original. With world at index 3, the live world is at 4, the key at 5
                // and the object at 6; the copy and the new entry take 7 and 8.
                lua_pushvalue(L, object - 1);
                pushObjectEntry(lua, object, kind);
                lua_rawset(L, world);
            }
            // Cuts back to the key, which is what lua_next expects on top.
            lua_settop(L, object - 1);
        }
    }
    // Removes the live world, or whatever else the field held, so that the new table is on top for
    // lua_setfield.
    lua_settop(L, world);
    lua_setfield(L, level, "world");
    return snapshot;
}

void writeLevelFile(const std::string& name, const lua::LuaTable& level) {
    namespace fs = std::filesystem;
    const std::string root = io::detail::appdataPath();
    const fs::path relative = io::detail::relativeName(root, name);
    // Folder by folder, never through a link, so nothing is made outside the root.
    fs::path folder = root;
    // Walks only the parent part of the name; a plain file name has none and the loop does
    // nothing.
    for (const fs::path& segment : relative.parent_path()) {
        folder /= segment;
        std::error_code ec;
        // Tested before is_directory, which follows links and would accept a link to a folder.
        if (fs::is_symlink(folder, ec))
            lang::throwError(io::IOException(
                lang::Format("Save of {0} failed: {1} is a symbolic link", name, folder.string())));
        if (!fs::is_directory(folder, ec) && !fs::create_directory(folder, ec))
            lang::throwError(io::IOException(
                lang::Format("Save of {0} failed: the folder {1} could not be made: {2}", name,
                             folder.string(), ec.message())));
    }
    io::AppDataOutputStream out(name);
    level.write(out, 0, false);
    // Comes only after the whole table is written, so a write that throws never reaches the
    // commit.
    out.commit();
}
