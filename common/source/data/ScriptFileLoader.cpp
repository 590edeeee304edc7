/*
 * Runs Lua files from the bundle, either straight in a table that already exists or in a new one
 * that is stored under a name once the whole text has run. Each file name passes through m_resolve
 * first. Scripts and tables then go through readBundleDataFile, which hands the text to a
 * callback, while the editor loader and the existence check open the bundle file directly. A
 * lang::Exception from a file ends in the loader's own handler, so a script that asked for the
 * file carries on.
 */
#include "data/ScriptFileLoader.h"

#include "data/BlockDefinitions.h"
#include "data/BundleDataFile.h"
#include "io/InputStream.h"
#include "io/std/BundleInputStream.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaObject.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"

#include <string>
#include <utility>

ScriptFileLoader::ScriptFileLoader(lua::LuaObject& host, lua::LuaTable& blockTable,
                                   lua::LuaTable& blockEditorTable, Resolver resolve)
    : m_host(host), m_blockTable(blockTable), m_blockEditorTable(blockEditorTable),
      m_resolve(std::move(resolve)) {}

bool ScriptFileLoader::compile(const std::string& fileName, const AnalyticsEvents& events) {
    try {
        readBundleDataFile(m_resolve(fileName),
                           [&](io::InputStream& text, const std::string& path) {
                               m_host.getLuaState()->compile(text, path, &m_host);
                           });
        // Reached only when the script ran to its end. It sits inside the try, so an error in
        // updateValues also makes compile return false.
        m_host.call("updateValues");
        return true;
    } catch (const lang::Exception& e) {
        e.showExceptionDialog();
        if (events)
            events("Loading gamelogic failed", {{"Reason", e.getMessage().format()}});
        return false;
    }
}

void ScriptFileLoader::loadLuaFile(const std::string& fileName, const std::string& tableName,
                                   bool intoBlockTable, bool asBlocks) {
    try {
        readBundleDataFile(m_resolve(fileName), [&](io::InputStream& text, const std::string&) {
            // An empty name makes both flags irrelevant: the file runs in the host itself, and
            // globals set before an error stay there.
            if (tableName.empty()) {
                m_host.read(text);
                return;
            }
            // The text runs in a separate table, so a file that fails halfway stores nothing under
            // tableName.
            lua::LuaTable table(m_host.getLuaState());
            table.read(text);
            // asBlocks counts only together with intoBlockTable; with false and true the table
            // still becomes a host global.
            if (!intoBlockTable) {
                m_host.setTable(tableName, table);
            } else if (!asBlocks) {
                m_blockTable.setTable(tableName, table);
            } else {
                // tableName is not used as a key here; it only has to be non-empty to reach this
                // branch.
                lua::LuaTable blocks = m_blockTable.getTable("blocks");
                addToBlocksTable(blocks, table);
            }
        });
    } catch (const lang::Exception& e) {
        lang::Debug::printf("Unable to load lua file %s\n", fileName.c_str());
        e.showExceptionDialog();
    }
}

int ScriptFileLoader::loadLuaFileToObject(lua::LuaState* lua) {
    // The stack top is the number of arguments the script passed. This throw lies outside the try
    // of the other overload, so unlike a failing file it reaches the caller.
    if (lua->top() != 3)
        lang::throwError(lua::LuaException(lang::Format(
            "loadLuaFileToObject expects 3 arguments but was given {0}{1}",
            std::to_string(lua->top()), lua::LuaState::getStackTrace(lua->getImpl()))));
    const std::string fileName = lua->toString(1);
    lua::LuaTable target = lua->toTable(2);
    const std::string key = lua->toString(3);
    loadLuaFileToObject(fileName, target, key);
    return 0;
}

void ScriptFileLoader::loadLuaFileToObject(const std::string& fileName, lua::LuaTable& target,
                                           const std::string& key) {
    try {
        readBundleDataFile(m_resolve(fileName), [&](io::InputStream& text, const std::string&) {
            // Without a key no object is made: the text runs in target itself, no gamelua is
            // added, and assignments made before an error remain.
            if (key.empty()) {
                target.read(text);
                return;
            }
            lua::LuaObject object(m_host.getLuaState());
            // The native object behind entry 0 lives only during the load, so the table
            // does not keep a pointer to it.
            object.remove(0);
            // Set before the text runs, so the file's code can already reach the host's globals
            // through gamelua.
            object.setTable("gamelua", m_host);
            object.read(text);
            // Reached only after the whole text ran; on an error target keeps what it had under
            // key.
            target.setTable(key, object);
        });
    } catch (const lang::Exception& e) {
        lang::Debug::printf("Unable to load lua file %s to object\n", fileName.c_str());
        e.showExceptionDialog();
    }
}

bool ScriptFileLoader::checkForLuaFile(const std::string& fileName) {
    try {
        // Constructing the stream is the whole test. A lang::Exception from m_resolve counts as a
        // missing file too.
        io::BundleInputStream file(m_resolve(fileName));
        return true;
    } catch (const lang::Exception&) {
        return false;
    }
}

void ScriptFileLoader::loadLuaFileToObjectEditor(const std::string& fileName,
                                                 const std::string& key) {
    try {
        io::BundleInputStream file(m_resolve(fileName));
        if (key.empty()) {
            m_host.read(file);
            return;
        }
        lua::LuaTable table(m_host.getLuaState());
        table.read(file);
        m_blockEditorTable.setTable(key, table);
    } catch (const lang::Exception& e) {
        lang::Debug::printf("Unable to load lua file %s to object editor\n", fileName.c_str());
        e.showExceptionDialog();
    }
}

void ScriptFileLoader::onLoadLuaFileFail(const std::string& text) {
    // Stops endless recursion: when the entry is the native of the same name, the call below comes
    // back here with the flag set and returns at once.
    if (m_forwardingLoadFail)
        return;
    lua::LuaState* lua = m_host.getLuaState();
    lua::LuaStackRestore restore(lua);
    m_host.pushMember("onLoadLuaFileFail");
    if (lua->type(-1) != lua::LuaState::TYPE_FUNCTION)
        return;
    // Clearing the flag in a destructor covers a script error thrown out of the call; a flag left
    // set would silence every later notice.
    struct Forwarding {
        bool& flag;
        explicit Forwarding(bool& f) : flag(f) { flag = true; }
        ~Forwarding() { flag = false; }
    } forwarding(m_forwardingLoadFail);
    lua->pushString(text);
    // Takes the text and, below it, the function left by pushMember; results are dropped.
    lua->call(1, 0);
}
