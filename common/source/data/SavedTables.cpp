/*
 * Moves Lua tables between the script's host table and files below the app-data root. A load
 * deciphers the bytes, runs the text into a new table and stores that in the host; a save writes a
 * table's text to memory, enciphers it unless told otherwise and commits the bytes. Both
 * directions share m_unreadable: a load that fails on a file with content records its path, and
 * the next commit to that path first renames the old file. This works only when the same
 * SavedTables object does the load and the later save.
 */
#include "data/SavedTables.h"

#include "data/DataCipher.h"
#include "data/DataFileBytes.h"
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/IOException.h"
#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "io/std/AppDataInputStream.h"
#include "io/std/AppDataOutputStream.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"

#include <atomic>
#include <filesystem>
#include <system_error>

namespace {

// Pairs a file below the app-data root with the host global that holds its table. Loading and the
// shutdown saves walk the same lists, so an entry added to one is both loaded and saved.
struct SavedFile {
    const char* fileName;
    const char* tableName;
};

// In the order they are loaded.
const SavedFile kStartupFiles[] = {
    {"highscores.lua", "highscores"},
    {"settings.lua", "settings"},
    {"bi_data.lua", "bi_data"},
};
const SavedFile kPurchaseFiles[] = {
    {"gamepurchases.lua", "g_gamePurchasesTable"},
    {"grallopurchases.lua", "g_gralloPurchasesTable"},
    {"episodepurchases.lua", "g_episodePurchasesTable"},
};

// Static, so it counts across all SavedTables objects, and atomic, so another thread may read it
// while saves run.
std::atomic<int> s_failedShutdownSaves{0};

// The full path is also the key in m_unreadable, so marking, moving aside and the lookup must all
// build it here.
std::string appDataPath(const std::string& fileName) {
    return io::detail::rootedPath(io::detail::appdataPath(), fileName);
}

/// The table's Lua text, as the saved files hold it.
std::vector<uint8_t> tableText(const lua::LuaTable& table) {
    io::ByteArrayOutputStream text(4096);
    table.write(text, 0, false);
    return text.data();
}

/// The first of name.unreadable, name.unreadable.2, ... that is not taken.
std::string freeAsideName(const std::string& path) {
    std::string candidate = path + ".unreadable";
    std::error_code ec;
    // The name without a number counts as the first, hence the start at 2: when
    // settings.lua.unreadable is taken, settings.lua.unreadable.2 is tried next. symlink_status
    // does not follow links, so a dangling link also counts as taken.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
        candidate = path + ".unreadable." + std::to_string(n);
    return candidate;
}

} // namespace

lua::LuaTable SavedTables::loadPersistentFile(lua::LuaState* lua, const std::string& fileName,
                                              std::vector<std::string>& notes,
                                              const AnalyticsEvents& events) {
    // The failure paths return this same table, so the caller gets an empty or partly filled one
    // where the file was unusable.
    lua::LuaTable table(lua);
    try {
        io::AppDataInputStream file(fileName);
        const std::vector<uint8_t> bytes = readAvailableBytes(file);
        std::vector<uint8_t> plaintext;
        if (!decrypt(getVariableKey(), bytes, plaintext)) {
            // An empty file holds nothing to keep; anything else is the player's data.
            if (!bytes.empty())
                markUnreadable(fileName);
            return table;
        }
        io::ByteArrayInputStream text(plaintext.data(), static_cast<int>(plaintext.size()));
        // A try of its own, because the file was there and did decipher: in the outer handler a
        // script error would be noted as a created file.
        try {
            table.read(text);
        } catch (const lua::LuaException& e) {
            markUnreadable(fileName);
            if (events)
                events("Load failed",
                       {{"Filename", fileName}, {"Reason", e.getMessage().format()}});
        }
    } catch (...) {
        // On a first run the file is simply not there. The handler also takes failures after
        // opening, so keepIfPresent checks the disk before it marks anything.
        notes.push_back("File Created:" + fileName);
        keepIfPresent(fileName);
    }
    return table;
}

void SavedTables::loadStartupTables(lua::LuaTable& host, std::vector<std::string>& notes,
                                    const AnalyticsEvents& events) {
    // A global is set even when its load failed, so the scripts find a table under each of these
    // names.
    for (const SavedFile& f : kStartupFiles)
        host.setTable(f.tableName,
                      loadPersistentFile(host.getLuaState(), f.fileName, notes, events));
}

void SavedTables::loadPurchases(lua::LuaTable& host, std::vector<std::string>& notes,
                                const AnalyticsEvents& events) {
    // Reads deviceModel from the host, which must be set before this call; otherwise the purchase
    // globals stay untouched.
    if (!purchasesApply(host))
        return;
    for (const SavedFile& f : kPurchaseFiles)
        host.setTable(f.tableName,
                      loadPersistentFile(host.getLuaState(), f.fileName, notes, events));
}

bool SavedTables::purchasesApply(const lua::LuaTable& host) {
    lua::LuaState* lua = host.getLuaState();
    lua::LuaStackRestore restore(lua);
    host.pushMember("deviceModel");
    // Checking the type first makes a missing deviceModel give false instead of passing as an
    // unlisted model. "iphone" gives true, "osx" gives false.
    if (lua->type(-1) != lua::LuaState::TYPE_STRING)
        return false;
    const std::string model = lua->toString(-1);
    return model != "osx" && model != "windows";
}

void SavedTables::savePersistentLuaFile(const lua::LuaTable& host, const std::string& fileName,
                                        const std::string& tableName) {
    saveLuaFile(host, fileName, tableName, true);
}

void SavedTables::saveLuaFile(const lua::LuaTable& host, const std::string& fileName,
                              const std::string& tableName, bool encipher) {
    if (!host.isTable(tableName))
        return;
    // The text, and below it the ciphertext, is complete in memory before commit touches the disk,
    // so an error while writing out the table leaves the saved file as it was.
    const std::vector<uint8_t> text = tableText(host.getTable(tableName));
    if (!encipher) {
        commit(fileName, text);
        return;
    }
    std::vector<uint8_t> ciphertext;
    if (!encrypt(getVariableKey(), text, ciphertext)) {
        lang::Debug::printf("Unable to encipher %s; the saved file is kept\n", fileName.c_str());
        return;
    }
    commit(fileName, ciphertext);
}

int SavedTables::failedShutdownSaves() {
    return s_failedShutdownSaves.load();
}

void SavedTables::saveAtShutdown(const lua::LuaTable& host) noexcept {
    auto save = [&](const SavedFile& f) {
        try {
            savePersistentLuaFile(host, f.fileName, f.tableName);
        } catch (const lang::Exception& e) {
            ++s_failedShutdownSaves;
            lang::Debug::printf("Unable to save %s\n", f.fileName);
            e.showExceptionDialog();
        }
    };
    for (auto it = std::rbegin(kStartupFiles); it != std::rend(kStartupFiles); ++it)
        save(*it);
    // deviceModel is read again here, so the value at shutdown decides, not the one at loading.
    if (purchasesApply(host))
        for (const SavedFile& f : kPurchaseFiles)
            save(f);
}

// Does not check that the file exists, since its callers have just read it; moveAsideIfUnreadable
// copes when it has gone by the time of the save.
void SavedTables::markUnreadable(const std::string& fileName) {
    m_unreadable.insert(appDataPath(fileName));
}

// Runs inside the catch-all handler of loadPersistentFile, so it must not throw itself.
void SavedTables::keepIfPresent(const std::string& fileName) noexcept {
    try {
        const std::string path = appDataPath(fileName);
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
            m_unreadable.insert(path);
    } catch (...) {
        // A name that cannot be opened at all cannot be saved over either.
    }
}

void SavedTables::commit(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    // Has to come before the stream opens the name. If the move throws, nothing has been written
    // and the unreadable file is still in place.
    moveAsideIfUnreadable(fileName);
    io::AppDataOutputStream out(fileName);
    out.write(bytes.data(), static_cast<int>(bytes.size()));
    out.commit();
}

void SavedTables::moveAsideIfUnreadable(const std::string& fileName) {
    const std::string path = appDataPath(fileName);
    if (m_unreadable.count(path) == 0)
        return;
    std::error_code ec;
    // The file may have been removed since it was marked; then only the mark is dropped.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        const std::string aside = freeAsideName(path);
        std::filesystem::rename(path, aside, ec);
        // Throwing before the erase below keeps the mark, so a later save tries the move again
        // instead of writing over the file.
        if (ec)
            lang::throwError(io::IOException(
                lang::Format("Unable to move the unreadable saved file {0} aside", fileName)));
        lang::Debug::printf("Saved file %s could not be read; moved it aside as %s\n",
                            fileName.c_str(),
                            std::filesystem::path(aside).filename().string().c_str());
    }
    // The name is free now. Without the mark, later saves replace their own output and make no
    // further .unreadable files.
    m_unreadable.erase(path);
}
