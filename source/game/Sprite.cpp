/*
 * Draws a rectangle cut from a sheet's image, placed by an anchor or by four transformed corners.
 * The constructor turns the pixel rectangle into texture coordinates once, and the draw calls hand
 * these to the image. The two anchored forms meet in the one with a size, which gets the top left
 * corner from the offset helpers; the transform form works out its own positions. A sprite without
 * an image draws nothing.
 */
#include "game/Sprite.h"

#include "game/SpriteSheet.h"
#include "gr/Image.h"
#include "gr/Texture.h"
#include "math/float3.h"

namespace game {

namespace {

// Distance from the top edge down to the anchor. A height of 33 gives 16 for VCENTER, as the shift
// drops the half; unlisted anchors count as the top edge.
int verticalOffset(int anchor, int height, int pivotY) {
    switch (anchor) {
    case Anchor::VCENTER:
        return height >> 1;
    case Anchor::BOTTOM:
        return height;
    case Anchor::BASELINE:
    case Anchor::VPIVOT:
        return pivotY;
    default:
        return 0;
    }
}

int horizontalOffset(int anchor, int width, int pivotX) {
    switch (anchor) {
    case Anchor::HCENTER:
        return width >> 1;
    case Anchor::RIGHT:
        return width;
    case Anchor::HPIVOT:
        return pivotX;
    default:
        return 0;
    }
}

} // namespace

// Positions, sizes and pivots are kept in 16 bits, so they must fit in -32768 to 32767.
Sprite::Sprite(SpriteSheet* sheet, const std::string& name, int x, int y, int width, int height,
               int pivotX, int pivotY)
    : m_sheet(sheet), m_name(name), m_x(static_cast<int16_t>(x)), m_y(static_cast<int16_t>(y)),
      m_width(static_cast<int16_t>(width)), m_height(static_cast<int16_t>(height)),
      m_pivotX(static_cast<int16_t>(pivotX)), m_pivotY(static_cast<int16_t>(pivotY)),
      m_image(sheet ? sheet->getImage() : nullptr) {
    const gr::Texture* texture = m_image ? m_image->getTexture() : nullptr;
    if (!texture)
        return;
    const float w = static_cast<float>(texture->width());
    const float h = static_cast<float>(texture->height());
    // Pixels become fractions of the texture: x = 64 and width = 32 on a texture 256 wide give u0
    // = 0.25 and u1 = 0.375.
    const float u0 = static_cast<float>(m_x) / w;
    const float u1 = static_cast<float>(m_x + m_width) / w;
    const float v0 = static_cast<float>(m_y) / h;
    const float v1 = static_cast<float>(m_y + m_height) / h;
    // Corner order is top left, top right, bottom left, bottom right. Corners passed to the
    // transform form of draw must follow it too.
    m_uv[0] = math::float2(u0, v0);
    m_uv[1] = math::float2(u1, v0);
    m_uv[2] = math::float2(u0, v1);
    m_uv[3] = math::float2(u1, v1);
}

Sprite::~Sprite() = default;

void Sprite::corner(float x, float y, Anchor anchor, float* cornerX, float* cornerY) const {
    *cornerX = x - static_cast<float>(horizontalOffset(anchor.horizontal, m_width, m_pivotX));
    *cornerY = y - static_cast<float>(verticalOffset(anchor.vertical, m_height, m_pivotY));
}

void Sprite::draw(gr::Context* ctx, float x, float y, Anchor anchor) const {
    draw(ctx, x, y, static_cast<float>(m_width), static_cast<float>(m_height), anchor);
}

void Sprite::draw(gr::Context* ctx, float x, float y, float w, float h, Anchor anchor) const {
    if (!m_image)
        return;
    float cx = 0.f;
    float cy = 0.f;
    corner(x, y, anchor, &cx, &cy);
    m_image->draw(ctx, cx, cy, w, h, m_uv);
}

void Sprite::draw(gr::Context* ctx, const Transform& transform, const math::float2* corners,
                  gr::Shader* shader, const math::float4* colours) const {
    if (!m_image)
        return;
    const math::float3x4& m = transform.matrix;
    math::float3 positions[4];
    for (int i = 0; i < 4; ++i) {
        const math::float3 p(corners[i].x, corners[i].y, 0.f);
        // With flag 0 only the 2D part of the matrix and its translation column are used, and z
        // stays 0. With m[0] = 1, 0, 0, 10 a corner at x = 5 lands at 15. Other flags apply the
        // full matrix.
        if (transform.flag == 0)
            positions[i] = math::float3(m[0][0] * p.x + m[0][1] * p.y + m[0][3],
                                        m[1][0] * p.x + m[1][1] * p.y + m[1][3], 0.f);
        else
            positions[i] = m.transform(p);
    }
    m_image->draw(ctx, positions, m_uv, colours, shader);
}

} // namespace game
