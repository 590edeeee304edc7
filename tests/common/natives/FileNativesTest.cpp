/*
 * Checks how GameLua loads, saves and reports Lua files, using real files on disk. The fixture
 * builds a host in its constructor, so a test body starts with a host that has already tried to
 * load its saved tables. Shipped files are packed and enciphered with the static key, while saved
 * files are deciphered with the variable key; openssl does both, so the host's own cipher is
 * measured against another implementation. Scripts run with the host table as their environment,
 * which lets a test set values in Lua and read them back through the host. Saving happens when the
 * host is destroyed, so a restart is stopHost followed by startHost.
 */
#include "data/DataCipher.h"
#include "framework/App.h"
#include "game/Resources.h"
#include "host/GameLua.h"
#include "io/ByteArrayInputStream.h"
#include "lua/LuaException.h"
#include "lua/LuaState.h"
#include "tests/common/DataFileFixtures.h"
#include "tests/io/std/RootFixture.h"
#include "tests/support/RecordingContext.h"
#include "tests/support/RecordingOSInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using iotest::readFile;
using iotest::writeFile;
namespace fs = std::filesystem;

// An app whose update does nothing, because the tests call the host directly instead of running a
// frame loop.
class TestApp : public framework::App {
public:
    explicit TestApp(framework::OSInterface* os) : App(os) {}
    void update(float, gr::Context*, int) override {}
};

/// A host over fresh bundle and app-data folders, as the game builds it.
class FileNativesTest : public iotest::RootFixture {
protected:
    FileNativesTest() { startHost(); }

    // Call stopHost first if a host exists: the new host is built before the assignment releases
    // the old one, so it would load the files before the old host had saved them.
    void startHost() { m_host = new GameLua(&m_app, &m_resources, m_lua.ptr(), m_context.ptr()); }
    /// Destroys the host, which saves its tables.
    void stopHost() { m_host = nullptr; }

    /// Runs Lua text with the host table as its environment, as the game logic runs.
    void run(const std::string& text) {
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        m_lua->compile(in, "test", m_host.ptr());
    }

    /// A bundle data file as the game ships it, made by 7-Zip and openssl.
    void makeBundle(const std::string& name, const std::string& text) {
        // The work folder is emptied first, so that an archive or script from an earlier call in
        // the same test cannot end up in this one.
        const std::string work = outside() + "/work";
        fs::remove_all(work);
        writeFile(work + "/" + fs::path(name).filename().string(), text);
        // The archive is made from the bare file name: for "scripts/menu.lua" the packed file is
        // work/menu.lua, and the folder part matters only for the target path.
        datatest::make7z(work + "/a.7z", {work + "/" + fs::path(name).filename().string()});
        const std::string target = bundle() + "/" + m_app.path(name);
        fs::create_directories(fs::path(target).parent_path());
        datatest::opensslCipher(true, getStaticKey(), work + "/a.7z", target);
    }
    std::string saved(const std::string& name) const { return documents() + "/" + name; }
    // A save is enciphered text without an archive around it, so deciphering gives the Lua text at
    // once, with no unpacking step as for bundle files.
    std::string opensslText(const std::string& name) {
        datatest::opensslCipher(false, getVariableKey(), saved(name), outside() + "/plain");
        return readFile(outside() + "/plain");
    }

    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
    lang::Ptr<testsupport::RecordingContext> m_context =
        new testsupport::RecordingContext(320, 240);
    // Declared before m_app, which takes its address; in the same way m_context comes before
    // m_resources.
    testsupport::RecordingOSInterface m_os;
    TestApp m_app{&m_os};
    game::Resources m_resources{m_context.ptr()};
    // Declared last and so destroyed first: the host still saves its tables then and needs the Lua
    // state, context, app and resources alive.
    lang::Ptr<GameLua> m_host;
};

// Compiling the game logic also calls updateValues, so a script without that function counts as
// failed. The other two functions record what the host passes to them or when it calls them.
const char kGameLogic[] = "notes = {}\n"
                          "function onLoadLuaFileFail(text) notes[#notes + 1] = text end\n"
                          "function updateValues() valuesUpdated = true end\n"
                          "function gameResumed() resumed = true end\n";

// Three of the notes come from the fixture's constructor and three from loadPurchases. They wait
// in the host until the game logic has defined onLoadLuaFileFail, and passing them on empties the
// list.
TEST_F(FileNativesTest, FirstLaunchNotesReachTheScriptInLoadingOrder) {
    makeBundle("scripts/gamelogic.lua", kGameLogic);
    m_host->setString("deviceModel", "iPhone");
    m_host->loadPurchases();
    m_host->compile("scripts/gamelogic.lua");
    m_host->passLoadFailNotes();

    const char* const kExpected[] = {
        "File Created:highscores.lua",      "File Created:settings.lua",
        "File Created:bi_data.lua",         "File Created:gamepurchases.lua",
        "File Created:grallopurchases.lua", "File Created:episodepurchases.lua",
    };
    lua::LuaTable notes = m_host->getTable("notes");
    ASSERT_EQ(notes.size(), 6);
    // Lua lists start at 1, so expected entry 0 is compared with note 1.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(notes.getString(i + 1), kExpected[i]) << i;
    EXPECT_TRUE(m_host->loadFailNotes().empty());
    // A file that was missing still leaves a table behind, so scripts can index these globals on a
    // first launch.
    for (const char* global : {"highscores", "settings", "bi_data", "g_gamePurchasesTable",
                               "g_gralloPurchasesTable", "g_episodePurchasesTable"})
        EXPECT_TRUE(m_host->isTable(global)) << global;
}

// Activating the host calls gameResumed only after the game logic has compiled, so the first
// activation leaves no trace and the second sets the flag.
TEST_F(FileNativesTest, GameLogicFromOpensslAnd7ZipRunsInTheHostTable) {
    makeBundle("scripts/gamelogic.lua", kGameLogic);
    m_host->activate(true);
    EXPECT_TRUE(m_host->isNil("resumed")) << "no game logic has run yet";
    m_host->compile("scripts/gamelogic.lua");
    EXPECT_TRUE(m_host->getBoolean("valuesUpdated"));
    m_host->activate(true);
    EXPECT_TRUE(m_host->getBoolean("resumed"));
}

// This script has no updateValues, so compile prints an exception instead of throwing it. Although
// gameResumed is defined by then, activating the host does not call it.
TEST_F(FileNativesTest, GameLogicThatFailsLeavesTheHostPaused) {
    makeBundle("scripts/gamelogic.lua", "function gameResumed() resumed = true end\n");
    testing::internal::CaptureStdout();
    m_host->compile("scripts/gamelogic.lua");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("EXCEPTION: "), std::string::npos);
    m_host->activate(true);
    EXPECT_TRUE(m_host->isNil("resumed"));
}

TEST_F(FileNativesTest, NotesWithoutAScriptFunctionEndQuietly) {
    // No game logic has run: the host table still holds the native of that name.
    EXPECT_EQ(m_host->loadFailNotes().size(), 3u);
    m_host->passLoadFailNotes();
    EXPECT_TRUE(m_host->loadFailNotes().empty());
    EXPECT_NO_THROW(run("onLoadLuaFileFail('File Created:settings.lua')"));
}

// The file holds valid Lua but was not enciphered. The failure is printed and does not reach the
// calling script as an error, since run would otherwise throw here.
TEST_F(FileNativesTest, NeverEncipheredFileLogsAndAssignsNothing) {
    writeFile(bundle() + "/" + m_app.path("scripts/starLimits.lua"), "starLimits = {3, 2, 1}\n");
    testing::internal::CaptureStdout();
    run("loadLuaFile('scripts/starLimits.lua', '', false, false)");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to load lua file scripts/starLimits.lua\nEXCEPTION: \n");
    EXPECT_TRUE(m_host->isNil("starLimits"));
}

TEST_F(FileNativesTest, BlockFilesMergeIntoTheBlocksTable) {
    makeBundle("scripts/blocks.lua",
               "wood = {{definition = 'A', strength = 1}, {definition = 'B'}}\n"
               "glass = {[5] = {definition = 'C'}}\n");
    run("loadLuaFile('scripts/blocks.lua', 'blocks', true, true)\n"
        "a = blockTable.blocks.A b = blockTable.blocks.B c = blockTable.blocks.C");
    // The index is the key of the block inside its group: B is second in its list and gets 2,
    // while C has the explicit key 5 although it stands alone.
    const struct {
        const char* global;
        float index;
        const char* group;
    } kCases[] = {{"a", 1.f, "wood"}, {"b", 2.f, "wood"}, {"c", 5.f, "glass"}};
    for (const auto& c : kCases) {
        ASSERT_TRUE(m_host->isTable(c.global)) << c.global;
        EXPECT_EQ(m_host->getTable(c.global).getNumber("index"), c.index) << c.global;
        EXPECT_EQ(m_host->getTable(c.global).getString("group"), c.group) << c.global;
    }
    EXPECT_TRUE(m_host->getTable("blockTable").isNil("blocks.lua"));
    EXPECT_EQ(m_host->getTable("blockTable").size(), 1) << "nothing stored under the name";

    // A second merge adds D and keeps the blocks already there, as A shows.
    run("extra = {stone = {{definition = 'D'}}}");
    m_host->addToBlocksTable(m_host->getTable("extra"));
    lua::LuaTable blocks = m_host->getTable("blockTable").getTable("blocks");
    EXPECT_EQ(blocks.getTable("D").getString("group"), "stone");
    EXPECT_EQ(blocks.getTable("A").getString("group"), "wood");
}

// The fields are written as top-level assignments without the table's name. savePersistentLuaFile
// enciphers the text; saveLuaFile with false as its last argument leaves it readable.
TEST_F(FileNativesTest, SavedTableDeciphersWithOpensslIntoItsLuaText) {
    run("settings.volume = 0.5\nsavePersistentLuaFile('settings.lua', 'settings')");
    EXPECT_EQ(opensslText("settings.lua"), "volume = 0.5\n");
    run("highscores.best = 1200\nsaveLuaFile('highscores.lua', 'highscores', false)");
    EXPECT_EQ(readFile(saved("highscores.lua")), "best = 1200\n");
    EXPECT_NO_THROW(run("storePersistentData()"));
}

TEST_F(FileNativesTest, TablesSurviveARestart) {
    run("deviceModel = 'iPad'\nsettings.volume = 0.25\nhighscores.best = 10\nbi_data.runs = 3");
    m_host->loadPurchases();
    run("g_gamePurchasesTable.item = 'bought'");
    stopHost();
    // Looked for before the new host starts, so the files can only come from the old host's
    // shutdown.
    for (const char* f : {"settings.lua", "highscores.lua", "bi_data.lua", "gamepurchases.lua"})
        EXPECT_TRUE(fs::exists(saved(f))) << f;

    startHost();
    EXPECT_TRUE(m_host->loadFailNotes().empty());
    EXPECT_FLOAT_EQ(m_host->getTable("settings").getNumber("volume"), 0.25f);
    EXPECT_FLOAT_EQ(m_host->getTable("highscores").getNumber("best"), 10.f);
    EXPECT_FLOAT_EQ(m_host->getTable("bi_data").getNumber("runs"), 3.f);
    m_host->setString("deviceModel", "iPad");
    m_host->loadPurchases();
    EXPECT_EQ(m_host->getTable("g_gamePurchasesTable").getString("item"), "bought");
}

TEST_F(FileNativesTest, UnreadableSaveIsMovedAsideAtShutdown) {
    // The first host has to go before the file is written, or its own save at shutdown would
    // replace the text.
    stopHost();
    writeFile(saved("settings.lua"), "volume = 1 -- never enciphered\n");
    startHost();
    EXPECT_EQ(m_host->getTable("settings").size(), 0);
    // Capturing starts after the load, so the text compared is just what the shutdown prints.
    testing::internal::CaptureStdout();
    stopHost();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Saved file settings.lua could not be read; moved it aside as "
              "settings.lua.unreadable\n");
    EXPECT_EQ(readFile(saved("settings.lua.unreadable")), "volume = 1 -- never enciphered\n");
    // The new save comes from the empty table, whose Lua text is a single newline.
    EXPECT_EQ(opensslText("settings.lua"), "\n");
}

TEST_F(FileNativesTest, EditorLoadsItsDefinitionFilesFromTheScriptPath) {
    // Written as plain text, unlike the files from makeBundle: the editor reads its definitions
    // unenciphered and stores them under the file name without its extension.
    writeFile(bundle() + "/" + m_app.path("scripts/blocks_wood.lua"), "wood = {}\n");
    testing::internal::CaptureStdout();
    run("scriptPath = 'scripts'\nloadBlocksForEditing()");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(m_host->isTable("blockEditorTable"));
    EXPECT_TRUE(m_host->getTable("blockEditorTable").getTable("blocks_wood").isTable("wood"));
}

TEST_F(FileNativesTest, LoadNativesAnswerTheScript) {
    makeBundle("scripts/menu.lua", "title = 'Main'\n");
    run("found = checkForLuaFile('scripts/menu.lua')\n"
        "missing = checkForLuaFile('scripts/none.lua')\n"
        "menus = {}\nloadLuaFileToObject('scripts/menu.lua', menus, 'main')\n"
        "loadLuaFile('scripts/menu.lua', 'menuTable', false, false)");
    EXPECT_TRUE(m_host->getBoolean("found"));
    EXPECT_FALSE(m_host->getBoolean("missing"));
    EXPECT_EQ(m_host->getTable("menus").getTable("main").getString("title"), "Main");
    EXPECT_EQ(m_host->getTable("menuTable").getString("title"), "Main");
    // The same call succeeded above with a key as third argument, so the missing key is what makes
    // it throw.
    EXPECT_THROW(run("loadLuaFileToObject('scripts/menu.lua', menus)"), lua::LuaException);
}

} // namespace
