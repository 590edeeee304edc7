/*
 * Answers the world's sprite questions through the resource registry. The finders for composites
 * and sheet sprites work in two steps, first the set or sheet that holds the name, then the sprite
 * in it, and a miss at the first step gives null. Only the sheet numbering keeps state of its own.
 */
#include "world/SpriteLookup.h"

#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"

game::CompoSprite* ResourceSpriteLookup::findCompoSprite(const std::string& name) {
    const game::CompoSpriteSet* set = m_resources->findCompoSpriteSet(name);
    return set ? set->getCompoSprite(name) : nullptr;
}

game::Sprite* ResourceSpriteLookup::getSprite(const std::string& name) {
    return m_resources->getSprite(name);
}

game::Sprite* ResourceSpriteLookup::findSheetSprite(const std::string& name) {
    const game::SpriteSheet* sheet = m_resources->findSpriteSheet(name);
    return sheet ? sheet->getSprite(name) : nullptr;
}

gr::Image* ResourceSpriteLookup::sheetImage(const std::string& sheet) {
    const game::SpriteSheet* found = m_resources->getSpriteSheet(sheet);
    return found ? found->getImage() : nullptr;
}

// Numbers rather than addresses: addresses change from run to run.
uintptr_t ResourceSpriteLookup::sheetKey(const game::Sprite* sprite) {
    if (!sprite)
        return 0;
    const auto [it, added] = m_sheetNumbers.try_emplace(sprite->getSheet(), 0);
    // The size already counts the new entry, so the first sheet gets 1 and the second 2. Entries
    // are never erased, so no number is given twice.
    if (added)
        it->second = m_sheetNumbers.size();
    return it->second;
}

game::Sprite* ResourceSpriteLookup::firstPartSprite(const game::CompoSprite* compo) {
    return compo && compo->getSpriteCount() > 0 ? compo->getSpriteEntry(0)->sprite : nullptr;
}
