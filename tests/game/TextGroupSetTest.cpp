/*
 * Tests how the texts of a data file are loaded, looked up and released per locale. A set is made
 * for a path, loadLocaleCodes reads which locales the file lists, and only then can loadTextGroup
 * fetch their texts for getTextGroup to return. The first half runs each test on two fixture files
 * that hold the same texts in different layouts. The second half builds small files chunk by chunk
 * to reach odd and broken input, where the error messages are part of what is checked.
 */
#include "game/TextGroupSet.h"

#include "ResourceTestSupport.h"
#include "game/TextGroup.h"
#include "io/detail/Roots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using restest::Bundle;
using restest::Bytes;
using restest::thrownBy;

const std::vector<std::string> kLocales = {"en_EN", "de_DE", "fr_FR"};

// The menu texts that the resource builder wrote in both layouts.
class FixtureTextsTest : public testing::TestWithParam<const char*> {
protected:
    // The environment variable has to name the fixture directory when the tests run. The bundle
    // path is global, so TearDown sets it back for the tests that follow in the same process.
    void SetUp() override { io::detail::setBundlePath(std::getenv("RESOURCE_FIXTURE_DIR")); }
    void TearDown() override { io::detail::setBundlePath("."); }

    // Only the list of locales is read here; no group is loaded yet.
    lang::Ptr<game::TextGroupSet> loaded() {
        lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet(GetParam());
        set->loadLocaleCodes();
        return set;
    }
};

TEST_P(FixtureTextsTest, LocalesLoadOneByOneOrAll) {
    lang::Ptr<game::TextGroupSet> set = loaded();
    EXPECT_EQ(set->getLocaleCodes(), kLocales);
    game::TextGroup* de = set->loadTextGroup("de_DE");
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(de->get("PLAY"), "Spielen");
    EXPECT_EQ(de->get("QUIT"), "Beenden");
    EXPECT_EQ(de->get("EMPTY"), "");
    EXPECT_EQ(set->getTextGroup("de_DE"), de);
    EXPECT_EQ(thrownBy([&] { set->getTextGroup("en_EN"); }),
              "Trying to get TextGroup for language which is not loaded. Language: \"en_EN\"");

    // "ALL" loads every listed locale and returns the group of the first one, here en_EN. Groups
    // that were already loaded are replaced, so de is only an address to compare with afterwards.
    game::TextGroup* en = set->loadTextGroup("ALL");
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->get("PLAY"), "Play");
    EXPECT_EQ(set->getTextGroup("en_EN"), en);
    EXPECT_EQ(set->getTextGroup("fr_FR")->get("QUIT"), "Quitter");
    EXPECT_NE(set->getTextGroup("de_DE"), de); // loading again replaced the group

    set->releaseTextGroup("fr_FR");
    // Releasing a listed locale that is not loaded does nothing, so a second release is allowed.
    set->releaseTextGroup("fr_FR");
    EXPECT_EQ(thrownBy([&] { set->getTextGroup("fr_FR"); }),
              "Trying to get TextGroup for language which is not loaded. Language: \"fr_FR\"");
    EXPECT_EQ(set->getTextGroup("en_EN"), en);
    set->releaseTextGroup("ALL");
    EXPECT_NE(thrownBy([&] { set->getTextGroup("en_EN"); }), "");
}

// A lookup can change the group: an unknown id is stored as its own text, so "HELP" is missing
// from the map before get and present after it.
TEST_P(FixtureTextsTest, LookupsOfUnknownIdsRecordTheId) {
    lang::Ptr<game::TextGroupSet> set = loaded();
    game::TextGroup* en = set->loadTextGroup("en_EN");
    EXPECT_EQ(en->getTexts().count("HELP"), 0u);
    EXPECT_EQ(en->get("HELP"), "HELP");
    EXPECT_EQ(en->getTexts().at("HELP"), "HELP");
}

TEST_P(FixtureTextsTest, LookedUpTextsStayValidAsGroupsLoadAndGo) {
    lang::Ptr<game::TextGroupSet> set = loaded();
    // The text is copied here, so it no longer depends on the group it came from.
    const std::string play = set->loadTextGroup("en_EN")->get("PLAY");
    set->loadTextGroup("ALL");
    set->releaseTextGroup("ALL");
    set->loadTextGroup("fr_FR");
    EXPECT_EQ(play, "Play");
}

// Codes are compared exactly, so "all" is not "ALL", and getTextGroup does not take "ALL" at all
// because it returns a single group. None of the failed calls disturbs the group loaded before.
TEST_P(FixtureTextsTest, UnlistedLocalesAreReported) {
    lang::Ptr<game::TextGroupSet> set = loaded();
    set->loadTextGroup("en_EN");
    EXPECT_EQ(thrownBy([&] { set->loadTextGroup("xx_XX"); }),
              "Trying to load TextGroup for language not present in data file. Language: "
              "\"xx_XX\"");
    EXPECT_EQ(thrownBy([&] { set->releaseTextGroup("all"); }),
              "Trying to release TextGroup for language not present in data file. Language: "
              "\"all\"");
    EXPECT_EQ(thrownBy([&] { set->getTextGroup("ALL"); }),
              "Trying to get TextGroup for language not present in data file. Language: "
              "\"ALL\"");
    EXPECT_EQ(set->getTextGroup("en_EN")->get("QUIT"), "Quit");
}

// Each test above runs once per file, so both layouts have to give the same results and messages.
INSTANTIATE_TEST_SUITE_P(BothLayouts, FixtureTextsTest,
                         testing::Values("texts/menu.dat", "texts/legacy.dat"));

class TextGroupSetTest : public testing::Test {
protected:
    Bundle m_bundle;

    // Each call overwrites the same file, whose path appears in some of the expected messages.
    lang::Ptr<game::TextGroupSet> set(const Bytes& file) {
        m_bundle.write("texts/t.dat", file);
        lang::Ptr<game::TextGroupSet> s = new game::TextGroupSet("texts/t.dat");
        s->loadLocaleCodes();
        return s;
    }
};

// A counted list, as the locale and id chunks use it.
Bytes strings(const std::vector<std::string>& list) {
    Bytes b;
    b.s16(static_cast<int>(list.size()));
    for (const std::string& s : list)
        b.str(s);
    return b;
}

// No count in front: the reader already knows the number of texts from the ids.
Bytes texts(const std::vector<std::string>& list) {
    Bytes b;
    for (const std::string& s : list)
        b.str(s);
    return b;
}

// The second locale list replaces the first, so the only text chunk belongs to en_EN. The id "A"
// comes twice and its later text wins, "three" over "one". There is no chunk for de_DE, so loading
// it gives null and leaves it not loaded.
TEST_F(TextGroupSetTest, TheLastLocaleListWinsAndMissingGroupsGiveNull) {
    Bytes text;
    text.s16(1)
        .chunk("LDAT", strings({"xx_XX"}))
        .chunk("LIDS", strings({"A", "B", "A"}))
        .chunk("TXGP", texts({"one", "two", "three"}))
        .chunk("LDAT", strings({"en_EN", "de_DE"}));
    lang::Ptr<game::TextGroupSet> s = set(Bytes::file(Bytes().chunk("TEXT", text)));
    EXPECT_EQ(s->getLocaleCodes(), (std::vector<std::string>{"en_EN", "de_DE"}));
    game::TextGroup* en = s->loadTextGroup("en_EN");
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->get("A"), "three");
    EXPECT_EQ(en->get("B"), "two");
    EXPECT_EQ(s->loadTextGroup("de_DE"), nullptr);
    EXPECT_EQ(thrownBy([&] { s->getTextGroup("de_DE"); }),
              "Trying to get TextGroup for language which is not loaded. Language: \"de_DE\"");
}

TEST_F(TextGroupSetTest, TextsNeedTheirIdsFirst) {
    const std::string missing = "Missing LIDS chunk before TXGP chunk in file texts/t.dat";
    Bytes before;
    before.s16(1).chunk("LDAT", strings({"en_EN"})).chunk("TXGP", texts({"x"}));
    // An id list with no entries is treated like a missing one, even though the chunk is there.
    Bytes emptyIds;
    emptyIds.s16(1).chunk("LDAT", strings({"en_EN"})).chunk("LIDS", strings({}));
    emptyIds.chunk("TXGP", texts({}));
    for (const Bytes& text : {before, emptyIds}) {
        lang::Ptr<game::TextGroupSet> s = set(Bytes::file(Bytes().chunk("TEXT", text)));
        EXPECT_EQ(thrownBy([&] { s->loadTextGroup("en_EN"); }), missing);
    }
}

TEST_F(TextGroupSetTest, AFailedLoadKeepsTheGroupsLoaded) {
    Bytes text;
    // The last chunk is written by hand: its size of 2 covers just the length field, which
    // promises 40 bytes that do not exist. The chunk is for de_DE, so en_EN loads before the
    // damage is reached and has to survive the failure.
    text.s16(1)
        .chunk("LDAT", strings({"en_EN", "de_DE"}))
        .chunk("LIDS", strings({"A"}))
        .chunk("TXGP", texts({"first"}))
        .tag("TXGP")
        .s32(2)
        .s16(40); // a text longer than the data
    lang::Ptr<game::TextGroupSet> s = set(Bytes::file(Bytes().chunk("TEXT", text)));
    game::TextGroup* en = s->loadTextGroup("en_EN");
    EXPECT_EQ(thrownBy([&] { s->loadTextGroup("de_DE"); }),
              "Unexpected end of file in ByteArrayInputStream.");
    EXPECT_EQ(s->getTextGroup("en_EN"), en);
    EXPECT_EQ(en->get("A"), "first");
}

TEST_F(TextGroupSetTest, HeaderlessFilesWithALargeCountByteListNothing) {
    Bytes legacy;
    // As a signed byte 0x80 is -128, so the list of locales comes out empty instead of 128 entries
    // long. With nothing listed, "ALL" has no first group to return.
    legacy.s8(0).s32(1).s8(0x80).s16(0);
    lang::Ptr<game::TextGroupSet> s = set(legacy);
    EXPECT_TRUE(s->getLocaleCodes().empty());
    EXPECT_EQ(s->loadTextGroup("ALL"), nullptr);
}

TEST_F(TextGroupSetTest, HeaderlessOffsetsOutsideTheDataAreMalformed) {
    Bytes table;
    table.s8(1).str("en_EN");
    Bytes legacy;
    // The size of the table is taken from its bytes, so the locale list itself is well formed and
    // set() succeeds. The offset of -3 is noticed only when the texts are loaded.
    legacy.s8(0).s32(static_cast<int64_t>(table.data.size())).append(table);
    legacy.append(strings({"A"})).s32(-3).str("x");
    lang::Ptr<game::TextGroupSet> s = set(legacy);
    EXPECT_EQ(thrownBy([&] { s->loadTextGroup("en_EN"); }), "Malformed VX3D file: texts/t.dat");
}

} // namespace
