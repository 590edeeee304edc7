/*
 * Drives the loader that turns bundle data files into Lua tables. A bundle is a 7z archive
 * enciphered with the static key: the loader asks the resolver for the path, deciphers the file,
 * takes entry 0 and runs its text for the host table, a block table or a new object. The fixture
 * builds bundles with outside tools and registers two natives on the host, so scripts can call
 * back into the loader. Ordinary loads log their failures and go on, compile also sends an event,
 * and wrong arguments or a failing script callback throw.
 */
#include "data/ScriptFileLoader.h"

#include "data/DataCipher.h"
#include "lua/LuaException.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "tests/common/DataFileFixtures.h"
#include "tests/io/std/RootFixture.h"
#include "tests/lua/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using datatest::Bytes;
using iotest::writeFile;
namespace fs = std::filesystem;

/// A host table with the two natives that the loader serves itself.
class TestHost : public lua::LuaObject {
public:
    explicit TestHost(lua::LuaState* lua) : lua::LuaObject(lua) {}

    // Must run before a script calls either native, since both go through m_loader. The first is
    // registered with the raw Lua state, so it can count and check its own arguments; the second
    // gets its text already converted.
    void registerNatives(ScriptFileLoader& loader) {
        m_loader = &loader;
        registerLuaMethod("loadLuaFileToObject", this, &TestHost::loadLuaFileToObject);
        registerMethod("onLoadLuaFileFail", &TestHost::onLoadLuaFileFail);
    }
    int loadLuaFileToObject(lua::LuaState* lua) { return m_loader->loadLuaFileToObject(lua); }
    // The loader looks for a function of this same name in the host, where it may find this native
    // again; its guard ends that circle.
    void onLoadLuaFileFail(std::string text) { m_loader->onLoadLuaFileFail(text); }

private:
    ScriptFileLoader* m_loader = nullptr;
};

struct Event {
    std::string name;
    std::map<std::string, std::string> params;
};

class ScriptFileLoaderTest : public iotest::RootFixture {
protected:
    ScriptFileLoaderTest() {
        m_blockTable.setTable("blocks", lua::LuaTable(&m_lua));
        m_host.registerNatives(m_loader);
        m_events = [this](const std::string& name, const std::map<std::string, std::string>& p) {
            m_sent.push_back({name, p});
        };
    }

    /// A bundle data file made by independent tools: each text in its own file, packed
    /// by 7-Zip in this order, enciphered by openssl with the bundle key.
    void makeBundle(const std::string& name, const std::vector<std::string>& texts) {
        const std::string work = outside() + "/work";
        // makeBundle may run several times in one test; clearing the folder keeps entries and
        // archives of earlier calls out of the new one.
        fs::remove_all(work);
        std::vector<std::string> files;
        for (size_t i = 0; i < texts.size(); ++i) {
            files.push_back(work + "/entry" + std::to_string(i) + ".lua");
            writeFile(files.back(), texts[i]);
        }
        datatest::make7z(work + "/archive.7z", files);
        fs::create_directories(fs::path(bundlePath(name)).parent_path());
        datatest::opensslCipher(true, getStaticKey(), work + "/archive.7z", bundlePath(name));
    }
    // The vector type is spelled out in the call because a bare {text} fits the std::string
    // parameter too and would not clearly mean the other overload.
    void makeBundle(const std::string& name, const std::string& text) {
        makeBundle(name, std::vector<std::string>{text});
    }
    std::string bundlePath(const std::string& name) const { return bundle() + "/data/" + name; }

    /// Runs text in the host table.
    void run(const std::string& text) { luatest::run(m_lua, text, "test.lua", &m_host); }
    /// What f logs.
    template <class F>
    std::string logOf(F f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    // The order of these members counts: the tables are built from m_lua, and m_loader is built
    // from m_host and both block tables, so it comes after them and is destroyed first. m_resolved
    // also precedes it, as the resolver writes there.
    lua::LuaState m_lua;
    TestHost m_host{&m_lua};
    lua::LuaTable m_blockTable{&m_lua};
    lua::LuaTable m_blockEditorTable{&m_lua};
    std::vector<std::string> m_resolved;
    ScriptFileLoader m_loader{m_host, m_blockTable, m_blockEditorTable,
                              [this](const std::string& name) {
                                  // The record shows whether a call got as far as asking for a
                                  // path.
                                  m_resolved.push_back(name);
                                  return "data/" + name;
                              }};
    std::vector<Event> m_sent;
    AnalyticsEvents m_events;
};

TEST_F(ScriptFileLoaderTest, GameLogicEncipheredByOpensslRunsInTheHostTable) {
    makeBundle("scripts/gamelogic.lua", "level = 3\n"
                                        "function twice(x) return 2 * x end\n"
                                        "function updateValues() updated = twice(level) end\n");
    // compile runs the script and then calls updateValues: level is 3, so twice gives 6 and
    // updated holds it.
    EXPECT_TRUE(m_loader.compile("scripts/gamelogic.lua", m_events));
    EXPECT_FLOAT_EQ(m_host.getNumber("level"), 3.f);
    EXPECT_FLOAT_EQ(m_host.getNumber("updated"), 6.f);
    EXPECT_TRUE(m_lua.globals().isNil("level")) << "the script runs in the host table";
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(ScriptFileLoaderTest, GameLogicFailuresAreShownAndReported) {
    writeFile(bundlePath("scripts/plain.lua"), "function updateValues() end\n");
    makeBundle("scripts/syntax.lua", "function updateValues(\n");
    makeBundle("scripts/noupdate.lua", "level = 1\n");
    makeBundle("scripts/failing.lua", "function updateValues() local x = nil + 1 end\n");

    // Each case stops at a later point: opening, deciphering, compiling, finding updateValues and
    // running it. failing.lua leaves its updateValues in the shared host, so it comes after
    // noupdate.lua, which needs the name to be nil.
    const struct {
        const char* file;
        const char* reason; // a part of the message
    } kCases[] = {
        {"scripts/missing.lua", "missing.lua"},
        {"scripts/plain.lua", ""},
        {"scripts/syntax.lua", "Error while compiling Lua"},
        {"scripts/noupdate.lua", "attempt to call a nil value"},
        {"scripts/failing.lua", "arithmetic"},
    };
    for (const auto& c : kCases) {
        m_sent.clear();
        bool compiled = true;
        const std::string log = logOf([&] { compiled = m_loader.compile(c.file, m_events); });
        EXPECT_FALSE(compiled) << c.file;
        ASSERT_EQ(m_sent.size(), 1u) << c.file;
        EXPECT_EQ(m_sent[0].name, "Loading gamelogic failed");
        const std::string reason = m_sent[0].params.at("Reason");
        // An empty reason is found in any string, so the exact check for plain.lua comes after the
        // loop.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.file << ": " << reason;
        EXPECT_NE(log.find("EXCEPTION: " + reason + "\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("Unable to load lua file"), std::string::npos) << log;
    }
    // A file that does not decipher fails with an empty message.
    m_sent.clear();
    EXPECT_EQ(logOf([&] { m_loader.compile("scripts/plain.lua", m_events); }), "EXCEPTION: \n");
    EXPECT_EQ(m_sent.at(0).params.at("Reason"), "");
}

TEST_F(ScriptFileLoaderTest, FileNeverEncipheredLogsAndAssignsNothing) {
    writeFile(bundlePath("scripts/starLimits.lua"), "starLimits = {1, 2, 3}\n");
    for (const char* table : {"", "starTable"}) {
        const std::string log =
            logOf([&] { m_loader.loadLuaFile("scripts/starLimits.lua", table, false, false); });
        EXPECT_EQ(log, "Unable to load lua file scripts/starLimits.lua\nEXCEPTION: \n") << table;
    }
    EXPECT_TRUE(m_host.isNil("starLimits"));
    EXPECT_TRUE(m_host.isNil("starTable"));
}

TEST_F(ScriptFileLoaderTest, LoadLuaFileStoresWhereItsArgumentsSay) {
    makeBundle("scripts/stars.lua", "limit = 5\nwood = {{definition = 'Plank'}}\n");
    // An empty table name sends the file to the host whatever the flags say. With a name,
    // intoBlockTable chooses between host and block table, and asBlocks counts only together with
    // it.
    const struct {
        const char* table;
        bool intoBlockTable;
        bool asBlocks;
        const char* where; // where the file's limit lands
    } kCases[] = {
        {"", false, false, "host"},
        {"", true, true, "host"},
        {"starTable", false, false, "host.starTable"},
        {"starTable", false, true, "host.starTable"},
        {"starTable", true, false, "blockTable.starTable"},
        {"starTable", true, true, "blocks"},
    };
    for (const auto& c : kCases) {
        // Each row needs clean targets: limit = 5 left from the first row would break the third,
        // which expects the host to have none.
        lua::LuaTable blocks(&m_lua);
        m_blockTable.setTable("blocks", blocks);
        m_blockTable.remove("starTable");
        m_host.remove("starTable");
        m_host.remove("limit");

        m_loader.loadLuaFile("scripts/stars.lua", c.table, c.intoBlockTable, c.asBlocks);
        const std::string where = c.where;
        EXPECT_EQ(m_host.getNumber("limit"), where == "host" ? 5.f : 0.f) << c.where;
        EXPECT_EQ(m_host.isTable("starTable"), where == "host.starTable") << c.where;
        EXPECT_EQ(m_blockTable.isTable("starTable"), where == "blockTable.starTable") << c.where;
        // Block mode regroups the file: the entry inside wood is stored under its definition,
        // Plank, and gets the name wood as its group.
        EXPECT_EQ(blocks.isTable("Plank"), where == "blocks") << c.where;
        if (where == "blocks") {
            EXPECT_EQ(blocks.getTable("Plank").getString("group"), "wood");
        }
        if (where == "host.starTable") {
            EXPECT_FLOAT_EQ(m_host.getTable("starTable").getNumber("limit"), 5.f);
        }
    }
}

TEST_F(ScriptFileLoaderTest, OnlyEntryZeroIsRead) {
    makeBundle("scripts/two.lua", std::vector<std::string>{"first = 1\n", "second = 2\n"});
    m_loader.loadLuaFile("scripts/two.lua", "", false, false);
    EXPECT_FLOAT_EQ(m_host.getNumber("first"), 1.f);
    EXPECT_TRUE(m_host.isNil("second"));
}

TEST_F(ScriptFileLoaderTest, LoadFailuresLogTheNameAndKeepWhatRan) {
    makeBundle("scripts/syntax.lua", "x = {\n");
    makeBundle("scripts/runtime.lua", "early = 1\nlate = early + nothing\n");
    Bytes damaged = datatest::readBytes(bundlePath("scripts/runtime.lua"));
    // One block less keeps the length a multiple of 16, so the file is not refused for its length
    // but by a later check.
    damaged.resize(damaged.size() - 16);
    datatest::writeBytes(bundlePath("scripts/damaged.lua"), damaged);
    // Enciphered properly, but the plaintext is no archive.
    writeFile(outside() + "/text.lua", "early = 1\n");
    datatest::opensslCipher(true, getStaticKey(), outside() + "/text.lua",
                            bundlePath("scripts/noarchive.lua"));

    // runtime.lua fails after its first line has run. With no table name, early stays in the host;
    // with partial it went into the new table, which is dropped.
    const struct {
        const char* file;
        const char* table;
        bool earlyStays; // whether early = 1 reached the host
    } kCases[] = {
        {"scripts/missing.lua", "", false}, {"scripts/syntax.lua", "", false},
        {"scripts/damaged.lua", "", false}, {"scripts/noarchive.lua", "", false},
        {"scripts/runtime.lua", "", true},  {"scripts/runtime.lua", "partial", false},
    };
    for (const auto& c : kCases) {
        m_host.remove("early");
        const std::string log = logOf([&] { m_loader.loadLuaFile(c.file, c.table, false, false); });
        // Both searches give the same position when the first such line names this file; two
        // misses would be equal as well, hence the next check.
        EXPECT_EQ(log.find(std::string("Unable to load lua file ") + c.file + "\nEXCEPTION: "),
                  log.find("Unable to load lua file"))
            << log;
        EXPECT_NE(log.find("Unable to load lua file"), std::string::npos) << c.file;
        EXPECT_EQ(m_host.isNumber("early"), c.earlyStays) << c.file;
        EXPECT_TRUE(m_host.isNil("partial")) << "a table made for a failed load is not stored";
    }
}

TEST_F(ScriptFileLoaderTest, LoadLuaFileToObjectBuildsAnObjectOrFillsTheTarget) {
    makeBundle("scripts/menu.lua", "title = 'Main'\nfunction host() return gamelua end\n");
    // The native is called from a script in the host: the key menu builds a new object inside
    // target, and the empty key runs the file in target itself.
    run("target = {}\n"
        "loadLuaFileToObject('scripts/menu.lua', target, 'menu')\n"
        "loadLuaFileToObject('scripts/menu.lua', target, '')\n");
    lua::LuaTable target = m_host.getTable("target");
    ASSERT_TRUE(target.isTable("menu"));
    lua::LuaTable menu = target.getTable("menu");
    EXPECT_EQ(menu.getString("title"), "Main");
    EXPECT_TRUE(menu.isTable("_G"));
    EXPECT_TRUE(menu.isTable("this"));
    EXPECT_TRUE(menu.isNil(0)) << "no pointer to a native object that is gone";
    // gamelua in the new object is the host table, so its functions can reach the game, while this
    // is the object itself.
    run("menuHost = target.menu.gamelua == this\nsameThis = target.menu.this == target.menu");
    EXPECT_TRUE(m_host.getBoolean("menuHost"));
    EXPECT_TRUE(m_host.getBoolean("sameThis"));
    EXPECT_EQ(target.getString("title"), "Main") << "an empty key loads into the target";
    EXPECT_TRUE(target.isNil("gamelua"));
}

// The native takes exactly three arguments: path, table and string key. The number 7 is refused as
// a key, although Lua itself would convert it.
TEST_F(ScriptFileLoaderTest, LoadLuaFileToObjectRefusesWrongArgumentsBeforeReading) {
    makeBundle("scripts/menu.lua", "title = 'Main'\n");
    for (const char* call :
         {"loadLuaFileToObject('scripts/menu.lua', {})",
          "loadLuaFileToObject('scripts/menu.lua', {}, 'k', 'extra')",
          "loadLuaFileToObject('scripts/menu.lua', 5, 'k')",
          "loadLuaFileToObject('scripts/menu.lua', {}, 7)", "loadLuaFileToObject()"}) {
        m_resolved.clear();
        EXPECT_THROW(run(call), lua::LuaException) << call;
        EXPECT_TRUE(m_resolved.empty()) << call;
    }
}

TEST_F(ScriptFileLoaderTest, LoadLuaFileToObjectFailureLogsAndReturnsNothing) {
    // select('#') counts results, so a failed load is expected to return no value at all rather
    // than nil. It is reached through _G, which scripts in the host have at hand.
    run("target = {}\nresults = _G.select('#', loadLuaFileToObject('scripts/none.lua', target, "
        "'k'))");
    EXPECT_FLOAT_EQ(m_host.getNumber("results"), 0.f);
    const std::string log = logOf([&] {
        lua::LuaTable target(&m_lua);
        m_loader.loadLuaFileToObject("scripts/none.lua", target, "k");
        EXPECT_EQ(target.size(), 0);
    });
    EXPECT_NE(log.find("Unable to load lua file scripts/none.lua to object\nEXCEPTION: "),
              std::string::npos)
        << log;
}

TEST_F(ScriptFileLoaderTest, CheckForLuaFileTellsOnlyWhetherTheFileOpens) {
    // Content is not looked at: these 15 bytes are no whole cipher block, yet the file counts as
    // present.
    writeFile(bundlePath("scripts/garbage.lua"), "\x01\x02 not a bundle");
    EXPECT_TRUE(m_loader.checkForLuaFile("scripts/garbage.lua"));
    EXPECT_FALSE(m_loader.checkForLuaFile("scripts/missing.lua"));
    EXPECT_FALSE(m_loader.checkForLuaFile("../../outside.lua"));
}

// The editor loader does no deciphering or unpacking, so a real bundle fails in it. A key stores
// the result in the block editor table, while an empty key runs the text in the host.
TEST_F(ScriptFileLoaderTest, EditorLoaderReadsPlainTextOnly) {
    writeFile(bundlePath("scripts/blocks_wood.lua"), "wood = {{definition = 'A'}}\n");
    makeBundle("scripts/blocks_stone.lua", "stone = {}\n");
    writeFile(bundlePath("scripts/plain.lua"), "editorGlobal = 1\n");

    m_loader.loadLuaFileToObjectEditor("scripts/blocks_wood.lua", "blocks_wood");
    EXPECT_TRUE(m_blockEditorTable.getTable("blocks_wood").isTable("wood"));
    m_loader.loadLuaFileToObjectEditor("scripts/plain.lua", "");
    EXPECT_FLOAT_EQ(m_host.getNumber("editorGlobal"), 1.f);

    const std::string log =
        logOf([&] { m_loader.loadLuaFileToObjectEditor("scripts/blocks_stone.lua", "stone"); });
    EXPECT_NE(log.find("Unable to load lua file scripts/blocks_stone.lua to object editor\n"
                       "EXCEPTION: "),
              std::string::npos)
        << log;
    EXPECT_TRUE(m_blockEditorTable.isNil("stone"));
}

TEST_F(ScriptFileLoaderTest, LoadFailNoteReachesTheScriptsFunction) {
    // Defining the function replaces the native of that name in the host, so the loader's notes
    // now go to the script.
    run("notes = {}\nfunction onLoadLuaFileFail(text) notes[#notes + 1] = text end");
    m_loader.onLoadLuaFileFail("File Created:settings.lua");
    m_loader.onLoadLuaFileFail("File Created:bi_data.lua");
    lua::LuaTable notes = m_host.getTable("notes");
    EXPECT_EQ(notes.getString(1), "File Created:settings.lua");
    EXPECT_EQ(notes.getString(2), "File Created:bi_data.lua");

    // Adding nil raises an error, which goes to the caller instead of the log.
    run("function onLoadLuaFileFail(text) local failure = text + nil end");
    EXPECT_THROW(m_loader.onLoadLuaFileFail("x"), lua::LuaException);
}

TEST_F(ScriptFileLoaderTest, LoadFailNoteWithoutAScriptFunctionEndsQuietly) {
    // The host table still holds the native: calling it must not recurse.
    m_loader.onLoadLuaFileFail("File Created:settings.lua");
    // Here the script enters the native first, which calls the loader, and the circle has to end
    // from that side too.
    run("onLoadLuaFileFail('from the script')");
    run("onLoadLuaFileFail = nil");
    m_loader.onLoadLuaFileFail("File Created:settings.lua");
    // Neither nil nor a number can be called, so the note is dropped without an error.
    run("onLoadLuaFileFail = 5");
    m_loader.onLoadLuaFileFail("File Created:settings.lua");
    // The guard does not stay set after a note went through.
    run("function onLoadLuaFileFail(text) got = text end");
    m_loader.onLoadLuaFileFail("after");
    EXPECT_EQ(m_host.getString("got"), "after");
}

} // namespace
