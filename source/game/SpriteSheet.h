#pragma once

#include "game/Sprite.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>

namespace gr {
class Context;
class Image;
} // namespace gr

namespace game {

class ChunkInput;

/// One image with named sprites cut out of it; the sheet owns its sprites.
class SpriteSheet : public lang::Object {
public:
    using SpriteMap = std::map<std::string, lang::Ptr<Sprite>>;

    /// A sheet over an existing image (null allowed), without sprites.
    explicit SpriteSheet(gr::Image* image);
    /// Reads the sheet file at path (a bundle path): every SPRT chunk of version 1, or
    /// the older headerless layout. Fails with the file's and the image loader's
    /// exceptions; no sheet is made then.
    SpriteSheet(gr::Context* ctx, const std::string& path);
    ~SpriteSheet() override;

    /// Makes a sprite of the current image under name, replacing one of that name.
    Sprite* createSprite(const std::string& name, int x, int y, int width, int height, int pivotX,
                         int pivotY);
    /// The sprite of that name, or null.
    Sprite* getSprite(const std::string& name) const;
    gr::Image* getImage() const { return m_image.ptr(); }
    const SpriteMap& getSprites() const { return m_sprites; }

private:
    lang::Ptr<gr::Image> m_image;
    SpriteMap m_sprites;

    /// One sheet record set: the image name, then the sprite records.
    void readSheet(gr::Context* ctx, const std::string& path, ChunkInput& in);
};

} // namespace game
