#include "world/SpriteLookup.h"

#include "game/SpriteSheet.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

namespace {

TEST(ResourceSpriteLookup, SheetKeysNumberTheSheetsInTheOrderTheyAreMet) {
    // Sheets made in the other order than they are met: their keys follow the meeting,
    // whatever their addresses.
    lang::Ptr<game::SpriteSheet> second = new game::SpriteSheet(nullptr);
    lang::Ptr<game::SpriteSheet> first = new game::SpriteSheet(nullptr);
    game::Sprite* a = first->createSprite("a", 0, 0, 4, 4, 0, 0);
    game::Sprite* b = first->createSprite("b", 4, 0, 4, 4, 0, 0);
    game::Sprite* c = second->createSprite("c", 0, 0, 4, 4, 0, 0);
    ResourceSpriteLookup lookup(nullptr);
    EXPECT_EQ(lookup.sheetKey(nullptr), 0u);
    EXPECT_EQ(lookup.sheetKey(a), 1u);
    EXPECT_EQ(lookup.sheetKey(c), 2u);
    EXPECT_EQ(lookup.sheetKey(b), 1u);
    EXPECT_EQ(lookup.sheetKey(c), 2u);

    ResourceSpriteLookup again(nullptr);
    EXPECT_EQ(again.sheetKey(c), 1u);
    EXPECT_EQ(again.sheetKey(a), 2u);
}

} // namespace
