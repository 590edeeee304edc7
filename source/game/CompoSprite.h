#pragma once

#include "game/Anchor.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace gr {
class Context;
} // namespace gr

namespace game {

class Sprite;
class SpriteSheet;

/// A picture assembled from sheet sprites, each placed with its pivot at an offset
/// from a common origin. The composite holds counted references to its parts'
/// sprites and sheets, so a part stays drawable when its sheet is released or
/// reloaded elsewhere.
class CompoSprite : public lang::Object {
public:
    struct Entry {
        /// The part's sprite name as the file gives it.
        std::string name;
        Sprite* sprite = nullptr;
        /// The part's pivot relative to the origin.
        float x = 0.f;
        float y = 0.f;
    };

    CompoSprite();
    ~CompoSprite() override;

    /// Appends a part and recomputes the bounds; sprite must not be null.
    void addSprite(const std::string& name, float x, float y, Sprite* sprite);
    /// Recomputes width, height and pivot from the parts.
    void calculateBounds();

    /// Draws every part in order with the anchor point of the whole at (x, y).
    void draw(gr::Context* ctx, float x, float y, Anchor anchor) const;

    /// The index-th part; index lies in [0, getSpriteCount()).
    const Entry* getSpriteEntry(int index) const;
    int getSpriteCount() const { return static_cast<int>(m_entries.size()); }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getPivotX() const { return m_pivotX; }
    int getPivotY() const { return m_pivotY; }

private:
    std::vector<Entry> m_entries;
    std::vector<lang::Ptr<Sprite>> m_sprites;
    std::vector<lang::Ptr<SpriteSheet>> m_sheets;
    int m_width = 0;
    int m_height = 0;
    int m_pivotX = 0;
    int m_pivotY = 0;
};

} // namespace game
