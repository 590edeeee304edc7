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

uintptr_t ResourceSpriteLookup::sheetKey(const game::Sprite* sprite) {
    return sprite ? reinterpret_cast<uintptr_t>(sprite->getSheet()) : 0;
}

game::Sprite* ResourceSpriteLookup::firstPartSprite(const game::CompoSprite* compo) {
    return compo && compo->getSpriteCount() > 0 ? compo->getSpriteEntry(0)->sprite : nullptr;
}
