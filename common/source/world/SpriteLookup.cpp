#include "world/SpriteLookup.h"

#include "game/CompoSprite.h"
#include "game/Sprite.h"

// The registry does not look sprites, composite sets or sheets up by name yet, so it
// knows no name: objects are made without sprites.

game::CompoSprite* ResourceSpriteLookup::findCompoSprite(const std::string&) {
    return nullptr;
}

game::Sprite* ResourceSpriteLookup::getSprite(const std::string&) {
    return nullptr;
}

game::Sprite* ResourceSpriteLookup::findSheetSprite(const std::string&) {
    return nullptr;
}

gr::Image* ResourceSpriteLookup::sheetImage(const std::string&) {
    return nullptr;
}

uintptr_t ResourceSpriteLookup::sheetKey(const game::Sprite* sprite) {
    return sprite ? reinterpret_cast<uintptr_t>(sprite->getSheet()) : 0;
}

game::Sprite* ResourceSpriteLookup::firstPartSprite(const game::CompoSprite* compo) {
    return compo && compo->getSpriteCount() > 0 ? compo->getSpriteEntry(0)->sprite : nullptr;
}
