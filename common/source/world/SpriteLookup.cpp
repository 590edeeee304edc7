// The registry loads no sprite sheets or composite sets yet, so it knows no sprite name:
// every lookup finds nothing and objects are made without sprites.
#include "world/SpriteLookup.h"

game::CompoSprite* ResourceSpriteLookup::findCompoSprite(const std::string&) {
    return nullptr;
}

game::Sprite* ResourceSpriteLookup::getSprite(const std::string&) {
    return nullptr;
}

game::Sprite* ResourceSpriteLookup::findSheetSprite(const std::string&) {
    return nullptr;
}

uintptr_t ResourceSpriteLookup::sheetKey(const game::Sprite*) {
    return 0;
}

game::Sprite* ResourceSpriteLookup::firstPartSprite(const game::CompoSprite*) {
    return nullptr;
}

gr::Image* ResourceSpriteLookup::sheetImage(const std::string&) {
    return nullptr;
}
