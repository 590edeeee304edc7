// The context's untextured 2D shapes and its 2D materials.

#include "gr/gl/GL_Context.h"

#include "gr/Shader.h"
#include "gr/SurfaceFormat.h"
#include "io/PathName.h"
#include "lang/Math.h"
#include "lang/Numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gr::GR_GL_NAMESPACE {

namespace {

#if GR_GL_API == 1
// These names are joined to the shader folder by the getters below; the two API builds load
// different material files under the same constants.
constexpr const char* SPRITE_SHADER = "sprite";
constexpr const char* SPRITE_ALPHA_SHADER = "sprite-alpha";
constexpr const char* PLAIN_SHADER = "sprite-plain";
constexpr const char* PLAIN_ALPHA_SHADER = "sprite-alphaplain";
#else
constexpr const char* SPRITE_SHADER = "2d-sprite";
constexpr const char* SPRITE_ALPHA_SHADER = "2d-sprite-alpha";
constexpr const char* PLAIN_SHADER = "2d-vertexcolor";
constexpr const char* PLAIN_ALPHA_SHADER = "2d-vertexcolor-alpha";
#endif

// Shared by mapped points and the circle's edge points, so all vertices of a shape lie in one
// plane.
constexpr float DEPTH_2D = 0.001f;

/// Maps pixels of a shape with origin O to device coordinates: rotation about the
/// pivot (an offset from O), translation, then the scale about the screen's top-left
/// corner.
class ShapeMapping {
public:
    // m_ox and m_oy hold the pivot in pixels, m_tx and m_ty the place it moves to. Only the
    // address of the rotation is kept, so the render state must outlive the mapping. Width and
    // height must not be zero, since the pixel-to-device factors divide by them.
    ShapeMapping(const RenderState2D& rs, int width, int height, float ox, float oy)
        : m_r(rs.rotation), m_ox(ox + rs.pivot.x), m_oy(oy + rs.pivot.y),
          m_tx(ox + rs.pivot.x + rs.translation.x), m_ty(oy + rs.pivot.y + rs.translation.y),
          m_kx(2.f * rs.scale.x / static_cast<float>(width)),
          m_ky(2.f * rs.scale.y / static_cast<float>(height)) {}

    // The scale comes last and so also stretches the translation. With a 480 x 320 screen, unit
    // scale, no rotation, pivot or translation and origin (200, 40), the point (240, 80) has
    // offset (40, 40), lands on pixel (240, 80) again and gives x = 240 * 2/480 - 1 = 0 and y = 1
    // - 80 * 2/320 = 0.5.
    math::float3 map(float x, float y) const {
        const float ux = x - m_ox;
        const float uy = y - m_oy;
        const float sx = m_tx + m_r[0] * ux + m_r[2] * uy;
        const float sy = m_ty + m_r[1] * ux + m_r[3] * uy;
        return math::float3(sx * m_kx - 1.f, 1.f - sy * m_ky, DEPTH_2D);
    }

private:
    const float* m_r;
    float m_ox;
    float m_oy;
    float m_tx;
    float m_ty;
    float m_kx;
    float m_ky;
};

/// The vertex colour of 0xAARRGGBB, each channel 0 to 255, and whether it is opaque.
math::float4 vertexColor(unsigned color, bool* opaque) {
    float rgba[4] = {};
    const uint32_t argb = color;
    // The float format receives the channels in the order R, G, B, A. Only an alpha byte of 255
    // counts as opaque: 0x80FF0000 becomes about (255, 0, 0, 128) and needs blending.
    SurfaceFormat(SurfaceFormat::SURFACE_A32B32G32R32F)
        .copyPixels(rgba, SurfaceFormat(), nullptr, SurfaceFormat::SURFACE_A8R8G8B8, &argb,
                    SurfaceFormat(), nullptr, 1);
    *opaque = rgba[3] == 1.f;
    return math::float4(rgba[0] * 255.f, rgba[1] * 255.f, rgba[2] * 255.f, rgba[3] * 255.f);
}

} // namespace

// Reads v[0] before the loop, so count must be at least 1.
bool isOffScreen(const math::float3* v, int count) {
    float minX = v[0].x;
    float maxX = v[0].x;
    float minY = v[0].y;
    float maxY = v[0].y;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
    }
    // The test is conservative: a rotated shape may miss the screen while its box still touches
    // it, and is then drawn. The right and top edges are exclusive, so a shape starting exactly at
    // x = 1 is dropped.
    return maxY < -1.f || maxX < -1.f || minX >= 1.f || minY >= 1.f;
}

// The folder is read on the first successful creation, so a later setShaderPath does not change a
// material already made. The context keeps ownership of the returned shader; the other three
// getters work alike.
Shader* GL_Context::getSpriteShader() {
    if (!m_spriteShader)
        m_spriteShader = createShader(io::PathName(m_shaderPath, SPRITE_SHADER).path(), 0);
    return m_spriteShader.ptr();
}

Shader* GL_Context::getSpriteAlphaShader() {
    if (!m_spriteAlphaShader)
        m_spriteAlphaShader =
            createShader(io::PathName(m_shaderPath, SPRITE_ALPHA_SHADER).path(), 0);
    return m_spriteAlphaShader.ptr();
}

Shader* GL_Context::getPlainShader() {
    if (!m_plainShader)
        m_plainShader = createShader(io::PathName(m_shaderPath, PLAIN_SHADER).path(), 0);
    return m_plainShader.ptr();
}

Shader* GL_Context::getPlainAlphaShader() {
    if (!m_plainAlphaShader)
        m_plainAlphaShader = createShader(io::PathName(m_shaderPath, PLAIN_ALPHA_SHADER).path(), 0);
    return m_plainAlphaShader.ptr();
}

void GL_Context::drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) {
    // A line of no length has no direction, and the divisions by len below would give NaN.
    if (x0 == x1 && y0 == y1)
        return;
    const RenderState2D& rs = m_renderState2D;
    const float fx0 = static_cast<float>(x0);
    const float fy0 = static_cast<float>(y0);
    // The first end point is the origin, so the pivot is an offset from (x0, y0).
    const ShapeMapping mapping(rs, m_width, m_height, fx0, fy0);
    const math::float3 positions[2] = {mapping.map(fx0, fy0),
                                       mapping.map(static_cast<float>(x1), static_cast<float>(y1))};
    if (isOffScreen(positions, 2))
        return;

    // The width follows the scale across the line: sy for a horizontal line, sx for a
    // vertical one.
    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    const float len = std::sqrt(dx * dx + dy * dy);
    const float cosine = dx / len;
    const float sine = dy / len;
    const float w = static_cast<float>(width);
    // The squared cosine and sine add up to 1, so equal scales give width times scale at every
    // angle. At 45 degrees, width 4 with scale (1, 2) gives 4 * 2 * 0.5 + 4 * 1 * 0.5 = 6.
    const float across = w * rs.scale.y * cosine * cosine + w * rs.scale.x * sine * sine;
    int lineWidth = lang::toInt32(static_cast<double>(across));
    // A width of zero, or one scaled below a pixel, still draws a line one pixel wide.
    lineWidth = std::max(lineWidth, 1);

    bool opaque = false;
    const math::float4 c = vertexColor(color, &opaque);
    // Blending is skipped only if both the colour and the state's alpha are full. rs.alpha merely
    // picks the material here; the vertex colours carry the colour's own alpha.
    Shader* shader = opaque && rs.alpha == 1.f ? getPlainShader() : getPlainAlphaShader();
    const math::float4 colors[2] = {c, c};
    m_batcher.render(GL_RenderBatcher::TYPE_LINE, shader, positions, nullptr, colors, nullptr,
                     lineWidth);
}

void GL_Context::fillRect2D(unsigned color, int x, int y, int w, int h) {
    const RenderState2D& rs = m_renderState2D;
    const float left = static_cast<float>(x);
    const float top = static_cast<float>(y);
    const float right = static_cast<float>(x + w);
    const float bottom = static_cast<float>(y + h);
    const ShapeMapping mapping(rs, m_width, m_height, left, top);
    // The order is top-left, top-right, bottom-left, bottom-right, so corners 1 and 2 are the
    // diagonal shared by the two triangles.
    const math::float3 corners[4] = {mapping.map(left, top), mapping.map(right, top),
                                     mapping.map(left, bottom), mapping.map(right, bottom)};
    if (isOffScreen(corners, 4))
        return;

    bool opaque = false;
    const math::float4 c = vertexColor(color, &opaque);
    Shader* shader = opaque && rs.alpha == 1.f ? getPlainShader() : getPlainAlphaShader();
    const math::float4 colors[4] = {c, c, c, c};
    m_batcher.render(GL_RenderBatcher::TYPE_FILL, shader, corners, nullptr, colors, nullptr, 1);
}

void GL_Context::fillCircle2D(unsigned color, int x, int y, int radius) {
    constexpr int SLICES = 16;
    // A sixteenth of the full turn. Each quad covers one step with two slices, so the circle has
    // 32 edges.
    static const float step = lang::Math::PI * 0.0625f * 2.f;

    const RenderState2D& rs = m_renderState2D;
    const float cx = static_cast<float>(x);
    const float cy = static_cast<float>(y);
    // Only the centre goes through the mapping. Rotation turns a circle into itself, and as the
    // scale is applied after it, unequal scales just give an ellipse along the screen axes.
    const math::float3 centre = ShapeMapping(rs, m_width, m_height, cx, cy).map(cx, cy);
    const float r = static_cast<float>(radius);
    // The radius in device units: 60 pixels on a width of 480 at unit scale give 0.25. ry is
    // negative because device y points up.
    const float rx = r * 2.f * rs.scale.x / static_cast<float>(m_width);
    const float ry = -r * 2.f * rs.scale.y / static_cast<float>(m_height);
    auto edge = [&](float t) {
        return math::float3(centre.x + std::cos(t) * rx, centre.y + std::sin(t) * ry, DEPTH_2D);
    };

    // Each quad is two slices of a fan about the centre: (c0, c1, c2) and (c2, c1, c3).
    math::float3 quads[SLICES][4];
    float t = 0.f;
    for (auto& quad : quads) {
        quad[0] = edge(t);
        quad[1] = centre;
        quad[2] = edge(t + step * 0.5f);
        // The advanced t serves both this quad's last point and the next quad's first, so
        // neighbours share the very same vertex and no gap opens between them.
        t += step;
        quad[3] = edge(t);
    }
    // The circle is tested as a whole, so its quads are either all submitted or all dropped.
    if (isOffScreen(&quads[0][0], SLICES * 4))
        return;

    bool opaque = false;
    const math::float4 c = vertexColor(color, &opaque);
    Shader* shader = opaque && rs.alpha == 1.f ? getPlainShader() : getPlainAlphaShader();
    const math::float4 colors[4] = {c, c, c, c};
    for (const auto& quad : quads)
        m_batcher.render(GL_RenderBatcher::TYPE_FILL, shader, quad, nullptr, colors, nullptr, 1);
}

} // namespace gr::GR_GL_NAMESPACE
