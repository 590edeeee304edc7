/*
 * Checks that groups of block definitions are flattened into one table keyed by definition name,
 * and that the editor's Lua files are loaded and published on the host table. The merge tests run
 * Lua text into a table of groups, pass it to addToBlocksTable and read the entries back as text.
 * The loading tests write a few of the files below the bundle folder, or none, and compare the
 * names the loader asks for with the table published and the text printed.
 */
#include "data/BlockDefinitions.h"

#include "data/ScriptFileLoader.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "tests/io/std/RootFixture.h"
#include "tests/lua/LuaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using iotest::writeFile;

class BlockDefinitionsTest : public iotest::RootFixture {
protected:
    /// Merges the groups that text assigns into m_blocks.
    void merge(const std::string& text) {
        // The table is the text's environment, so each global assigned becomes a group. It is new
        // on each call, while m_blocks keeps what earlier merges added.
        lua::LuaTable groups(&m_lua);
        luatest::run(m_lua, text, "groups.lua", &groups);
        addToBlocksTable(m_blocks, groups);
    }
    /// A field of blocks[name] as text, "<none>" when blocks has no such table.
    std::string field(const char* name, const char* key) const {
        if (!m_blocks.isTable(name))
            return "<none>";
        return m_blocks.getTable(name).getString(key);
    }

    // Declared before the tables, which take its address: members are built in this order and
    // destroyed in reverse.
    lua::LuaState m_lua;
    lua::LuaTable m_blocks{&m_lua};
};

TEST_F(BlockDefinitionsTest, DefinitionsGetTheirIndexAndGroup) {
    // The key 7 shows that the index is the entry's key in its group, not a running count, which
    // would give C 1 or 3.
    merge("wood = {{definition = 'A', strength = 3}, {definition = 'B'}}\n"
          "stone = {[7] = {definition = 'C'}}\n");
    const struct {
        const char* name;
        const char* index;
        const char* group;
    } kCases[] = {{"A", "1", "wood"}, {"B", "2", "wood"}, {"C", "7", "stone"}};
    for (const auto& c : kCases) {
        EXPECT_EQ(field(c.name, "index"), c.index) << c.name;
        EXPECT_EQ(field(c.name, "group"), c.group) << c.name;
    }
    EXPECT_EQ(field("A", "strength"), "3");
    EXPECT_EQ(m_blocks.size(), 3);
}

TEST_F(BlockDefinitionsTest, EntriesAreTheDefinitionTablesThemselves) {
    lua::LuaTable groups(&m_lua);
    luatest::run(m_lua, "wood = {{definition = 'A'}}", "groups.lua", &groups);
    addToBlocksTable(m_blocks, groups);
    // Written through the merged table and read through the group, so a copied entry would fail
    // here.
    m_blocks.getTable("A").setNumber("hp", 9.f);
    EXPECT_FLOAT_EQ(groups.getTable("wood").getTable(1).getNumber("hp"), 9.f);
}

TEST_F(BlockDefinitionsTest, EntriesOfOtherShapesAreSkipped) {
    lua::LuaTable groups(&m_lua);
    // The unkeyed entry A lands at 1. Lua keeps the string key '3' apart from the number 3, so
    // StringKey is no list entry.
    luatest::run(m_lua,
                 "wood = {title = {definition = 'Titled'}, [2] = 'text', {definition = 'A'},"
                 "        ['3'] = {definition = 'StringKey'}}\n"
                 "notAGroup = 5\n"
                 "numbered = {{definition = 'NumberGroup'}}\n",
                 "groups.lua", &groups);
    // A global's name is a string, so the group under a number is made by moving one here. Left
    // under its old name too, it would be merged as an ordinary group.
    groups.setTable(1, groups.getTable("numbered"));
    groups.remove("numbered");
    addToBlocksTable(m_blocks, groups);

    EXPECT_EQ(field("A", "group"), "wood");
    for (const char* skipped : {"Titled", "StringKey", "NumberGroup"})
        EXPECT_EQ(field(skipped, "group"), "<none>") << skipped;
    // The count also rules out entries under names not probed above.
    EXPECT_EQ(m_blocks.size(), 1);
}

TEST_F(BlockDefinitionsTest, LaterDefinitionOfANameWins) {
    lua::LuaTable first(&m_lua);
    luatest::run(m_lua, "wood = {{definition = 'A', kind = 'first'}}", "a.lua", &first);
    addToBlocksTable(m_blocks, first);
    merge("glass = {[4] = {definition = 'A', kind = 'second'}}");
    EXPECT_EQ(field("A", "kind"), "second");
    EXPECT_EQ(field("A", "group"), "glass");
    EXPECT_EQ(field("A", "index"), "4");
    // The replaced table keeps what it was given.
    lua::LuaTable replaced = first.getTable("wood").getTable(1);
    EXPECT_EQ(replaced.getString("group"), "wood");
    EXPECT_EQ(replaced.getString("index"), "1");
}

TEST_F(BlockDefinitionsTest, DefinitionWithoutANameIsStoredUnderTheEmptyString) {
    merge("wood = {{strength = 2}}");
    EXPECT_EQ(field("", "strength"), "2");
    EXPECT_EQ(field("", "group"), "wood");
}

TEST_F(BlockDefinitionsTest, GroupThatHoldsItselfDoesNotDisturbTheMerge) {
    // The group is its own second entry, so storing W's index and group adds keys to the very
    // table being merged.
    merge("wood = {{definition = 'A'}} wood[2] = wood wood.definition = 'W'");
    EXPECT_EQ(field("A", "index"), "1");
    EXPECT_EQ(field("W", "index"), "2");
    EXPECT_EQ(field("W", "group"), "wood");
}

class LoadBlocksForEditingTest : public iotest::RootFixture {
protected:
    lua::LuaState m_lua;
    lua::LuaObject m_host{&m_lua};
    lua::LuaTable m_blockTable{&m_lua};
    lua::LuaTable m_blockEditorTable{&m_lua};
    std::vector<std::string> m_asked;
    ScriptFileLoader m_loader{m_host, m_blockTable, m_blockEditorTable,
                              [this](const std::string& name) {
                                  // Records the name as asked, then maps it below data, where the
                                  // tests write: scripts/groups.lua becomes
                                  // data/scripts/groups.lua.
                                  m_asked.push_back(name);
                                  return "data/" + name;
                              }};
};

TEST_F(LoadBlocksForEditingTest, LoadsTheEditorFilesInOrderAndSkipsFailures) {
    m_host.setString("scriptPath", "scripts");
    writeFile(bundle() + "/data/scripts/blocks_wood.lua", "wood = {{definition = 'A'}}\n");
    writeFile(bundle() + "/data/scripts/groups.lua", "order = {'wood'}\n");
    // The unclosed brace makes this file present but impossible to compile, unlike the files that
    // are absent.
    writeFile(bundle() + "/data/scripts/blocks_glass.lua", "glass = {\n");

    testing::internal::CaptureStdout();
    loadBlocksForEditing(m_host, m_blockEditorTable, m_loader);
    const std::string log = testing::internal::GetCapturedStdout();

    const std::vector<std::string> keys(blockEditorFileKeys().begin(), blockEditorFileKeys().end());
    ASSERT_EQ(keys.size(), 14u);
    EXPECT_EQ(keys.front(), "blocks_levelgoals");
    EXPECT_EQ(keys[2], "zivoz");
    EXPECT_EQ(keys.back(), "groups");
    // Equal counts show that a failed file does not end the loading, and keep the indexing below
    // in range.
    ASSERT_EQ(m_asked.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(m_asked[i], "scripts/" + keys[i] + ".lua");

    ASSERT_TRUE(m_host.isTable("blockEditorTable"));
    lua::LuaTable published = m_host.getTable("blockEditorTable");
    // Only the two files that loaded have an entry; the failed ones leave none.
    EXPECT_EQ(published.size(), 2);
    EXPECT_EQ(
        published.getTable("blocks_wood").getTable("wood").getTable(1).getString("definition"),
        "A");
    EXPECT_TRUE(published.isTable("groups"));
    EXPECT_NE(log.find("Unable to load lua file scripts/blocks_glass.lua to object editor\n"
                       "EXCEPTION: "),
              std::string::npos);
    EXPECT_NE(log.find("Unable to load lua file scripts/blocks_levelgoals.lua to object editor\n"),
              std::string::npos);
}

TEST_F(LoadBlocksForEditingTest, WithoutScriptPathAsksForNamesWithoutAFolder) {
    // With no scriptPath set the folder part is empty but the slash stays. No file is written
    // here, so the capture keeps the failure messages out of the test's output.
    testing::internal::CaptureStdout();
    loadBlocksForEditing(m_host, m_blockEditorTable, m_loader);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(m_asked.empty());
    EXPECT_EQ(m_asked.front(), "/blocks_levelgoals.lua");
    EXPECT_EQ(m_asked.back(), "/groups.lua");
}

} // namespace
