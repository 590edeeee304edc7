/*
 * Checks how the game's tables are kept as enciphered Lua text in the documents folder, from first
 * launch to shutdown. A load deciphers a file with the save key, runs the text in a new table and
 * reports through two channels: m_notes for a file that could not be opened and m_sent for a
 * script that failed. A save takes a global out of the host table, writes it as text and enciphers
 * it. One SavedTables object links the two: a load that could not use its file makes the next save
 * move that file aside first.
 */
#include "data/SavedTables.h"

#include "data/DataCipher.h"
#include "io/IOException.h"
#include "io/detail/Roots.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "tests/common/DataFileFixtures.h"
#include "tests/io/std/RootFixture.h"
#include "tests/lua/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using datatest::Bytes;
using iotest::readFile;
using iotest::writeFile;
namespace fs = std::filesystem;

struct Event {
    std::string name;
    std::map<std::string, std::string> params;
};

class SavedTablesTest : public iotest::RootFixture {
protected:
    SavedTablesTest() {
        m_events = [this](const std::string& name, const std::map<std::string, std::string>& p) {
            m_sent.push_back({name, p});
        };
    }

    /// Runs text in the host table.
    void run(const std::string& text) { luatest::run(m_lua, text, "test.lua", &m_host); }
    std::string saved(const std::string& name) const { return documents() + "/" + name; }

    /// Writes the saved file as the game does: the text enciphered with the save key.
    void writeSaved(const std::string& name, const std::string& text) {
        // A failed ASSERT leaves only this helper, not the calling test.
        Bytes cipher;
        ASSERT_TRUE(encrypt(getVariableKey(), datatest::bytesOf(text), cipher));
        datatest::writeBytes(saved(name), cipher);
    }
    /// The saved file deciphered by openssl.
    std::string opensslText(const std::string& name) {
        // Reading through openssl keeps decrypt out of the check, so a save is not judged by its
        // own counterpart.
        datatest::opensslCipher(false, getVariableKey(), saved(name), outside() + "/plain");
        return readFile(outside() + "/plain");
    }
    lua::LuaTable load(const std::string& name) {
        return m_tables.loadPersistentFile(&m_lua, name, m_notes, m_events);
    }

    // m_lua comes first because m_host is built from it and must be destroyed before it.
    lua::LuaState m_lua;
    lua::LuaTable m_host{&m_lua};
    // Carries what a load found out about a file to the later save, so tests that need a clean
    // start make their own object.
    SavedTables m_tables;
    std::vector<std::string> m_notes;
    std::vector<Event> m_sent;
    AnalyticsEvents m_events;
};

// A missing file is no error: it yields an empty table and a note, without an event. The device
// model is set because the three purchase files load only for some models.
TEST_F(SavedTablesTest, FirstLaunchGivesEmptyTablesAndNotesInLoadingOrder) {
    run("deviceModel = 'iPhone'");
    m_tables.loadStartupTables(m_host, m_notes, m_events);
    m_tables.loadPurchases(m_host, m_notes, m_events);

    const std::vector<std::string> expected = {
        "File Created:highscores.lua",      "File Created:settings.lua",
        "File Created:bi_data.lua",         "File Created:gamepurchases.lua",
        "File Created:grallopurchases.lua", "File Created:episodepurchases.lua",
    };
    EXPECT_EQ(m_notes, expected);
    for (const char* global : {"highscores", "settings", "bi_data", "g_gamePurchasesTable",
                               "g_gralloPurchasesTable", "g_episodePurchasesTable"}) {
        ASSERT_TRUE(m_host.isTable(global)) << global;
        EXPECT_EQ(m_host.getTable(global).size(), 0) << global;
    }
    EXPECT_TRUE(m_sent.empty());
}

// Purchases apply when deviceModel is a string other than 'osx' or 'windows'. An empty string
// counts, whereas nil, a table and the number 5 do not, although Lua would turn 5 into a string on
// demand.
TEST_F(SavedTablesTest, PurchasesOnlyForDevicesOtherThanDesktops) {
    const struct {
        const char* setup;
        bool purchases;
    } kCases[] = {
        {"deviceModel = 'iPad'", true}, {"deviceModel = ''", true},
        {"deviceModel = 'osx'", false}, {"deviceModel = 'windows'", false},
        {"deviceModel = nil", false},   {"deviceModel = 5", false},
        {"deviceModel = {}", false},
    };
    for (const auto& c : kCases) {
        lua::LuaTable host(&m_lua);
        luatest::run(m_lua, c.setup, "setup.lua", &host);
        std::vector<std::string> notes;
        SavedTables tables;
        tables.loadPurchases(host, notes, m_events);
        EXPECT_EQ(SavedTables::purchasesApply(host), c.purchases) << c.setup;
        EXPECT_EQ(host.isTable("g_gamePurchasesTable"), c.purchases) << c.setup;
        EXPECT_EQ(notes.size(), c.purchases ? 3u : 0u) << c.setup;

        // The table is set for desktops as well, so the missing file there shows that the save
        // checks the device itself.
        luatest::run(m_lua, "g_gamePurchasesTable = {bought = true}", "setup.lua", &host);
        tables.saveAtShutdown(host);
        EXPECT_EQ(fs::exists(saved("gamepurchases.lua")), c.purchases) << c.setup;
        // Files left from the 'iPad' case would make the next load find them and give no notes,
        // where three are expected.
        for (const char* f : {"gamepurchases.lua", "grallopurchases.lua", "episodepurchases.lua"})
            fs::remove(saved(f));
    }
}

TEST_F(SavedTablesTest, SavedTableDeciphersWithOpensslIntoItsLuaText) {
    run("settings = {volume = 0.5}");
    m_tables.savePersistentLuaFile(m_host, "settings.lua", "settings");
    // The text holds the table's fields as assignments at top level, without the table's own name
    // or braces, so running it in a new table restores them.
    EXPECT_EQ(opensslText("settings.lua"), "volume = 0.5\n");

    run("highscores = {best = 1200, name = \"Ann\", levels = {3, 1, 2}, flags = {sound = true}}");
    m_tables.savePersistentLuaFile(m_host, "highscores.lua", "highscores");
    io::ByteArrayOutputStream text(256);
    m_host.getTable("highscores").write(text, 0, false);
    EXPECT_EQ(opensslText("highscores.lua"), luatest::text(text));
}

TEST_F(SavedTablesTest, SavedTableLoadsBackWithItsKeysAndValues) {
    run("settings = {volume = 0.25, name = 'player one', music = false, list = {4, 5}}");
    m_tables.savePersistentLuaFile(m_host, "settings.lua", "settings");
    lua::LuaTable back = load("settings.lua");
    EXPECT_FLOAT_EQ(back.getNumber("volume"), 0.25f);
    EXPECT_EQ(back.getString("name"), "player one");
    EXPECT_TRUE(back.isBoolean("music"));
    EXPECT_FALSE(back.getBoolean("music"));
    EXPECT_FLOAT_EQ(back.getTable("list").getNumber(2), 5.f);
    EXPECT_TRUE(m_notes.empty());
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(SavedTablesTest, FileSavedAsPlainTextLoadsAsEmptyTable) {
    run("bi_data = {count = 3}");
    // The last argument turns enciphering off. The 10 bytes written are no whole block, so the
    // load cannot decipher them and gives an empty table; there is no note because the file did
    // open.
    m_tables.saveLuaFile(m_host, "bi_data.lua", "bi_data", false);
    EXPECT_EQ(readFile(saved("bi_data.lua")), "count = 3\n");
    EXPECT_EQ(load("bi_data.lua").size(), 0);
    EXPECT_TRUE(m_notes.empty());
}

// A save writes nothing unless the global is a table, so a script that overwrote the name with
// another value cannot wipe the saved file.
TEST_F(SavedTablesTest, NameThatIsNoTableLeavesTheOldFile) {
    writeSaved("settings.lua", "volume = 1\n");
    const std::string old = readFile(saved("settings.lua"));
    for (const char* setup : {"settings = 5", "settings = 'text'", "settings = nil"}) {
        run(setup);
        m_tables.savePersistentLuaFile(m_host, "settings.lua", "settings");
        m_tables.saveLuaFile(m_host, "settings.lua", "settings", false);
        EXPECT_EQ(readFile(saved("settings.lua")), old) << setup;
    }
    m_tables.savePersistentLuaFile(m_host, "other.lua", "missing");
    EXPECT_FALSE(fs::exists(saved("other.lua")));
}

// Plain text has 11 bytes and the cut file 13, so neither is a whole block. The file under the
// other key is a full 16-byte block, so its length gives nothing away. Each loads as empty without
// a note, and the save that follows keeps the old bytes under another name.
TEST_F(SavedTablesTest, UnreadableFileLoadsEmptyAndIsMovedAsideBeforeASave) {
    Bytes cipher;
    ASSERT_TRUE(encrypt(getVariableKey(), datatest::bytesOf("volume = 1\n"), cipher));
    Bytes other;
    ASSERT_TRUE(encrypt(getStaticKey(), datatest::bytesOf("volume = 1\n"), other));
    const struct {
        const char* what;
        Bytes bytes;
    } kCases[] = {
        {"plain text", datatest::bytesOf("volume = 1\n")},
        {"truncated", Bytes(cipher.begin(), cipher.end() - 3)},
        {"other key", other},
    };
    for (const auto& c : kCases) {
        datatest::writeBytes(saved("settings.lua"), c.bytes);
        SavedTables tables;
        std::vector<std::string> notes;
        EXPECT_EQ(tables.loadPersistentFile(&m_lua, "settings.lua", notes, m_events).size(), 0)
            << c.what;
        EXPECT_TRUE(notes.empty()) << c.what;

        run("settings = {volume = 0.5}");
        testing::internal::CaptureStdout();
        tables.savePersistentLuaFile(m_host, "settings.lua", "settings");
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, "Saved file settings.lua could not be read; moved it aside as "
                       "settings.lua.unreadable\n")
            << c.what;
        EXPECT_EQ(datatest::readBytes(saved("settings.lua.unreadable")), c.bytes) << c.what;
        EXPECT_EQ(opensslText("settings.lua"), "volume = 0.5\n") << c.what;

        // Only the first save moves the file; the next one replaces the new file.
        testing::internal::CaptureStdout();
        tables.savePersistentLuaFile(m_host, "settings.lua", "settings");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        // The next case expects this same name, which it would not get while the file is there.
        fs::remove(saved("settings.lua.unreadable"));
    }
    EXPECT_TRUE(m_sent.empty());
}

// The first copy has no number and later ones count from 2, so with two names taken the file goes
// to .3 and neither older copy is overwritten.
TEST_F(SavedTablesTest, AnEarlierMovedAsideFileIsKept) {
    writeFile(saved("highscores.lua.unreadable"), "first");
    writeFile(saved("highscores.lua.unreadable.2"), "second");
    writeFile(saved("highscores.lua"), "third");
    load("highscores.lua");
    run("highscores = {}");
    testing::internal::CaptureStdout();
    m_tables.saveAtShutdown(m_host);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("moved it aside as "
                                                          "highscores.lua.unreadable.3\n"),
              std::string::npos);
    EXPECT_EQ(readFile(saved("highscores.lua.unreadable")), "first");
    EXPECT_EQ(readFile(saved("highscores.lua.unreadable.2")), "second");
    EXPECT_EQ(readFile(saved("highscores.lua.unreadable.3")), "third");
}

TEST_F(SavedTablesTest, FileThatIsThereButCannotBeOpenedIsKept) {
    // A folder in the file's place stands for a file that cannot be read.
    fs::create_directories(saved("settings.lua"));
    writeFile(saved("settings.lua") + "/inside", "kept");
    EXPECT_EQ(load("settings.lua").size(), 0);
    // The load treats the folder as a missing file and gives the same note; the save still finds
    // something under the name and moves the whole folder.
    EXPECT_EQ(m_notes, std::vector<std::string>{"File Created:settings.lua"});
    run("settings = {volume = 0.5}");
    testing::internal::CaptureStdout();
    m_tables.savePersistentLuaFile(m_host, "settings.lua", "settings");
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("moved it aside as settings.lua.unreadable"),
        std::string::npos);
    EXPECT_EQ(readFile(saved("settings.lua.unreadable") + "/inside"), "kept");
    EXPECT_EQ(opensslText("settings.lua"), "volume = 0.5\n");
}

TEST_F(SavedTablesTest, ScriptErrorKeepsWhatRanAndReportsIt) {
    // The text runs with the new table as its environment, so no library is in reach.
    writeSaved("settings.lua", "volume = 1\nbroken = volume + nothing\nmusic = 2\n");
    // The second line adds nil to a number and stops the script: volume stays set and music is
    // never reached.
    lua::LuaTable table = load("settings.lua");
    EXPECT_FLOAT_EQ(table.getNumber("volume"), 1.f);
    EXPECT_TRUE(table.isNil("music"));
    EXPECT_TRUE(m_notes.empty());
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].name, "Load failed");
    EXPECT_EQ(m_sent[0].params.at("Filename"), "settings.lua");
    EXPECT_NE(m_sent[0].params.at("Reason").find("arithmetic"), std::string::npos);
    EXPECT_EQ(m_sent[0].params.size(), 2u);

    // The partly read file is kept aside when the table is saved over it.
    const std::string old = readFile(saved("settings.lua"));
    run("settings = {}");
    testing::internal::CaptureStdout();
    m_tables.saveAtShutdown(m_host);
    // The capture must be ended even though the text is not needed, because stdout can have only
    // one capture at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile(saved("settings.lua.unreadable")), old);
}

TEST_F(SavedTablesTest, BinaryChunkIsRefused) {
    std::string chunk;
    {
        // A second interpreter with its libraries in the globals makes the chunk; the string is
        // copied out before that state closes at the end of the block.
        lua::LuaState other;
        luatest::run(other, "dumped = string.dump(loadstring('volume = 7'))");
        chunk = other.globals().getString("dumped");
    }
    // Precompiled Lua starts with the escape byte, which sets it apart from text.
    ASSERT_EQ(chunk[0], '\033');
    writeSaved("settings.lua", chunk);
    lua::LuaTable table = load("settings.lua");
    EXPECT_TRUE(table.isNil("volume"));
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].name, "Load failed");
    EXPECT_NE(m_sent[0].params.at("Reason").find("binary"), std::string::npos);
}

// Zero bytes are refused by decrypt as well, but hold nothing worth keeping, so the save replaces
// the file without a copy or a log line.
TEST_F(SavedTablesTest, EmptyFileLoadsAsEmptyTableAndIsSimplyReplaced) {
    writeFile(saved("bi_data.lua"), "");
    EXPECT_EQ(load("bi_data.lua").size(), 0);
    EXPECT_TRUE(m_notes.empty());
    run("bi_data = {n = 1}");
    testing::internal::CaptureStdout();
    m_tables.savePersistentLuaFile(m_host, "bi_data.lua", "bi_data");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(fs::exists(saved("bi_data.lua.unreadable")));
    EXPECT_EQ(opensslText("bi_data.lua"), "n = 1\n");
}

TEST_F(SavedTablesTest, ShutdownSavesInOrderAndGoesOnAfterAFailure) {
    run("deviceModel = 'iPhone' bi_data = {} settings = {} highscores = {}"
        " g_gamePurchasesTable = {} g_gralloPurchasesTable = {} g_episodePurchasesTable = {}");
    // Writing into a folder that does not exist fails for each file in turn. saveAtShutdown logs
    // the failure and goes on, in an order that starts with bi_data.lua, where loading starts with
    // highscores.lua.
    io::detail::setAppdataPath(outside() + "/no such folder");
    testing::internal::CaptureStdout();
    m_tables.saveAtShutdown(m_host);
    const std::string log = testing::internal::GetCapturedStdout();
    std::vector<size_t> at;
    for (const char* name : {"bi_data.lua", "settings.lua", "highscores.lua", "gamepurchases.lua",
                             "grallopurchases.lua", "episodepurchases.lua"}) {
        at.push_back(log.find(std::string("Unable to save ") + name + "\n"));
        // A name not found gives npos, the largest value, which could still pass as sorted at the
        // end; this check rules that out.
        EXPECT_NE(at.back(), std::string::npos) << name;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << log;
}

TEST_F(SavedTablesTest, SaveThatCannotWriteThrows) {
    run("settings = {}");
    io::detail::setAppdataPath(outside() + "/no such folder");
    // A direct save leaves the error to its caller, whereas saveAtShutdown handles it file by
    // file.
    EXPECT_THROW(m_tables.savePersistentLuaFile(m_host, "settings.lua", "settings"),
                 io::IOException);
}

} // namespace
