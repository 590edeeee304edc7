/*
 * Tests the index that groups object names by draw key, then by sheet, in lists that keep the
 * order of appending. Names can be appended, moved to another sheet or removed, and lists or keys
 * left empty disappear, so keys() shows only groups in use.
 */
#include "world/DrawBatches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(DrawBatches, NamesGoInCreationOrderPerDrawKeyAndSheet) {
    DrawBatches batches;
    batches.append(2, 0, "a");
    batches.append(2, 7, "b");
    batches.append(-1, 0, "c");
    batches.append(2, 0, "d");
    ASSERT_EQ(batches.keys().size(), 2u);
    // Keys are sorted by value: -1 comes first although it was added after 2.
    EXPECT_EQ(batches.keys().begin()->first, -1);
    EXPECT_EQ(batches.keys().at(2).at(0), (Names{"a", "d"}));
    EXPECT_EQ(batches.keys().at(2).at(7), (Names{"b"}));
}

TEST(DrawBatches, AMoveTakesTheFirstListThatHoldsTheName) {
    DrawBatches batches;
    batches.append(1, 3, "a");
    batches.append(1, 5, "a");
    batches.append(1, 9, "b");

    batches.moveToSheet(1, 3, "a"); // already there
    EXPECT_EQ(batches.keys().at(1).at(3), (Names{"a"}));
    EXPECT_EQ(batches.keys().at(1).at(5), (Names{"a"}));

    // The search starts at sheet 3, so that entry moves to the end of sheet 9 and the emptied list
    // goes. The second "a" on sheet 5 stays.
    batches.moveToSheet(1, 9, "a");
    EXPECT_EQ(batches.keys().at(1).count(3), 0u);
    EXPECT_EQ(batches.keys().at(1).at(9), (Names{"b", "a"}));
    EXPECT_EQ(batches.keys().at(1).at(5), (Names{"a"}));

    // Another draw key, or a name in no list, changes nothing.
    batches.moveToSheet(2, 0, "b");
    batches.moveToSheet(1, 0, "ground");
    EXPECT_EQ(batches.count("b"), 1);
    EXPECT_EQ(batches.keys().size(), 1u);
    EXPECT_EQ(batches.keys().at(1).count(0), 0u);
}

TEST(DrawBatches, RemovingANameTakesEveryEntryAndEmptyListsGo) {
    DrawBatches batches;
    batches.append(1, 0, "a");
    batches.append(1, 0, "b");
    batches.append(1, 4, "a");
    batches.append(3, 0, "a");
    EXPECT_EQ(batches.count("a"), 3);
    batches.remove("a");
    EXPECT_EQ(batches.count("a"), 0);
    // Key 3 held nothing but "a", so the whole key goes with it.
    EXPECT_EQ(batches.keys().size(), 1u);
    EXPECT_EQ(batches.keys().at(1).size(), 1u);
    EXPECT_EQ(batches.keys().at(1).at(0), (Names{"b"}));
    batches.remove("b");
    EXPECT_TRUE(batches.keys().empty());
}

} // namespace
