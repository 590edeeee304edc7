/*
 * Reads sprite sheets into an image and a map of sprites by name. The reading constructor lets
 * ChunkInput call readSheet for each record set it finds, so sprites add up over several sets
 * while m_image ends as the image of the last one. Within a set the image is created first,
 * because createSprite cuts from the current image.
 */
#include "game/SpriteSheet.h"

#include "game/ChunkInput.h"
#include "gr/Context.h"
#include "gr/Image.h"

namespace game {

namespace {

// A sprite record: name (at least its count), then six s16 numbers.
constexpr int kSpriteRecordBytes = 2 + 6 * 2;

} // namespace

SpriteSheet::SpriteSheet(gr::Image* image) : m_image(image) {}

SpriteSheet::SpriteSheet(gr::Context* ctx, const std::string& path) {
    ChunkInput in(path);
    in.readRecordSets(ChunkInput::TAG_SPRT, [&] { readSheet(ctx, path, in); });
}

SpriteSheet::~SpriteSheet() = default;

void SpriteSheet::readSheet(gr::Context* ctx, const std::string& path, ChunkInput& in) {
    const std::string imagePath = resourceImagePath(path, in.readString());
    m_image = ctx->createImagefromBundle(imagePath);
    const int count = in.readCount(kSpriteRecordBytes);
    for (int i = 0; i < count; ++i) {
        const std::string name = in.readString();
        const int x = in.readShort();
        const int y = in.readShort();
        const int width = in.readShort();
        const int height = in.readShort();
        const int pivotX = in.readShort();
        const int pivotY = in.readShort();
        createSprite(name, x, y, width, height, pivotX, pivotY);
    }
}

Sprite* SpriteSheet::createSprite(const std::string& name, int x, int y, int width, int height,
                                  int pivotX, int pivotY) {
    lang::Ptr<Sprite> sprite = new Sprite(this, name, x, y, width, height, pivotX, pivotY);
    // The local Ptr holds the new sprite until the map shares it. The returned raw pointer adds no
    // reference of its own, so replacing the name can end it.
    m_sprites[name] = sprite;
    return sprite.ptr();
}

Sprite* SpriteSheet::getSprite(const std::string& name) const {
    const auto it = m_sprites.find(name);
    return it == m_sprites.end() ? nullptr : it->second.ptr();
}

} // namespace game
