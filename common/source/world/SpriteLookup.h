#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace game {
class CompoSprite;
class Resources;
class Sprite;
class SpriteSheet;
} // namespace game
namespace gr {
class Image;
} // namespace gr

/// What the game world asks of the resource registry: the sprites objects are drawn
/// with and the sheets that group them into draw batches. The world never looks inside
/// a sprite itself.
class SpriteLookup {
public:
    virtual ~SpriteLookup() = default;
    /// The composite sprite of that name in the composite set that holds it, or null.
    virtual game::CompoSprite* findCompoSprite(const std::string& name) = 0;
    /// The registry's sheet sprite of that name, or null.
    virtual game::Sprite* getSprite(const std::string& name) = 0;
    /// The sprite of that name in the loaded sheet that holds a sprite of that name, or
    /// null when no sheet does.
    virtual game::Sprite* findSheetSprite(const std::string& name) = 0;
    /// The identity of the sprite's sheet; 0 for no sprite. The same for every run of
    /// the same scripts, so sheets are drawn in the same order every run.
    virtual uintptr_t sheetKey(const game::Sprite* sprite) = 0;
    /// The sprite of the composite's first part, or null.
    virtual game::Sprite* firstPartSprite(const game::CompoSprite* compo) = 0;
    /// The image of the sheet registered under that key, or null.
    virtual gr::Image* sheetImage(const std::string& sheet) = 0;
};

/// The lookups through the game's resource registry.
class ResourceSpriteLookup : public SpriteLookup {
public:
    explicit ResourceSpriteLookup(game::Resources* resources) : m_resources(resources) {}

    game::CompoSprite* findCompoSprite(const std::string& name) override;
    game::Sprite* getSprite(const std::string& name) override;
    game::Sprite* findSheetSprite(const std::string& name) override;
    uintptr_t sheetKey(const game::Sprite* sprite) override;
    game::Sprite* firstPartSprite(const game::CompoSprite* compo) override;
    gr::Image* sheetImage(const std::string& sheet) override;

private:
    game::Resources* m_resources;
    /// Each sheet's number, from 1 in the order the world first met it.
    std::map<const game::SpriteSheet*, uintptr_t> m_sheetNumbers;
};
