#pragma once

#include "game/Anchor.h"
#include "game/Transform.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "math/float2.h"
#include "math/float4.h"

#include <cstdint>
#include <string>

namespace gr {
class Context;
class Image;
class Shader;
} // namespace gr

namespace game {

class SpriteSheet;

/// A named rectangle of a sheet image with a pivot point, drawn through the image.
/// The sprite keeps the image it was cut from, whose texture its corners' texture
/// coordinates were computed against.
class Sprite : public lang::Object {
public:
    /// Keeps the low 16 bits of each number.
    Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height,
           int pivotX, int pivotY);
    ~Sprite() override;

    SpriteSheet* getSheet() const { return m_sheet; }
    const std::string& getName() const { return m_name; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getPivotX() const { return m_pivotX; }
    int getPivotY() const { return m_pivotY; }
    int getPositionInSheetX() const { return m_x; }
    int getPositionInSheetY() const { return m_y; }
    /// Texture coordinates of the corners: top-left, top-right, bottom-left, bottom-right.
    const math::float2* getUV() const { return m_uv; }
    /// The image the sprite was cut from; may be null.
    gr::Image* getImage() const { return m_image.ptr(); }

    /// Draws the sprite at its own size with the anchor point at (x, y).
    void draw(gr::Context* ctx, float x, float y, Anchor anchor) const;
    /// Draws it stretched to w x h; the anchor offset is that of its own size.
    void draw(gr::Context* ctx, float x, float y, float w, float h, Anchor anchor) const;
    /// Draws it onto four corners (in texture-coordinate order) placed by transform,
    /// with an optional material and optional per-corner colours.
    void draw(gr::Context* ctx, const Transform& transform, const math::float2* corners,
              gr::Shader* shader, const math::float4* colours) const;

private:
    SpriteSheet* m_sheet;
    std::string m_name;
    int16_t m_x;
    int16_t m_y;
    int16_t m_width;
    int16_t m_height;
    int16_t m_pivotX;
    int16_t m_pivotY;
    math::float2 m_uv[4];
    lang::Ptr<gr::Image> m_image;

    /// The top-left corner for the drawing point under the anchor.
    void corner(float x, float y, Anchor anchor, float* cornerX, float* cornerY) const;
};

} // namespace game
