/*
 * Draws an image as textured quads by turning pixel positions into device coordinates and handing
 * four corners to the context's batcher. The draw methods differ in who places the corners: two
 * use the context's 2D render state through placeQuad, the others take corner positions from the
 * caller. Quads found to lie off screen are dropped before they reach the batcher. Corners,
 * texture coordinates and colours share one order throughout: top left, top right, bottom left,
 * bottom right. The batcher refers to the image by pointer, which is why destruction may have to
 * flush it.
 */
#include "gr/gl/GL_Image.h"

#include "gr/gl/GL_Context.h"
#include "gr/gl/GL_RenderBatcher.h"
#include "lang/Assert.h"

#include <algorithm>

namespace gr::GR_GL_NAMESPACE {

namespace {

// The z that placeQuad gives all its corners.
constexpr float DEPTH_2D = 0.001f;

#if GR_GL_API == 1
// Rounds up to a power of two: 100 gives 128 and 64 stays 64. Zero and negative sizes come back
// unchanged rather than as 1.
int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n)
        p *= 2;
    return n <= 0 ? n : p;
}
#endif

} // namespace

// The image keeps the requested size in m_width and m_height even where its texture is made
// larger.
GL_Image::GL_Image(GL_Context* context, int width, int height, int mipLevels, SurfaceFormat format,
                   Context::UsageFlags usage)
    : m_context(context), m_width(width), m_height(height) {
    int textureWidth = width;
    int textureHeight = height;
#if GR_GL_API == 1
    // Either extension is enough to keep the exact size; without both, OpenGL ES 1.1 takes only
    // power-of-two textures.
    if (!context->isExtensionSupported("GL_APPLE_texture_2D_limited_npot") &&
        !context->isExtensionSupported("GL_OES_texture_npot")) {
        textureWidth = nextPowerOfTwo(width);
        textureHeight = nextPowerOfTwo(height);
    }
#endif
    m_texture = context->createTexture(textureWidth, textureHeight, mipLevels, format, usage);
}

// Quads still waiting in the batcher may point to this image. They are drawn here, while the
// members are still alive, since the destructor body runs before those are destroyed. If the
// batcher currently holds another image, nothing needs flushing.
GL_Image::~GL_Image() {
    GL_RenderBatcher& batcher = m_context->getBatcher();
    if (batcher.getImage() == this)
        batcher.flush();
}

void GL_Image::clear() {
    LANG_ASSERT(!"Not implemented!");
}

// Fills out with the quad's four corners in device coordinates and returns false if the quad can
// be skipped; out is written in both cases.
bool GL_Image::placeQuad(float x, float y, float w, float h, math::float3* out) const {
    const RenderState2D& rs = m_context->getRenderState2D();
    // Maps pixels to the device range -1 to 1, with the state's scale folded in. On a context 800
    // wide at scale 1, kx is 0.0025, so pixel 400 lands at 0.0025 * 400 - 1 = 0.
    const float kx = 2.f * rs.scale.x / static_cast<float>(m_context->width());
    // Negative because pixel y grows downwards and device y upwards: pixel row 0 maps to 1, the
    // bottom edge to -1.
    const float ky = -2.f * rs.scale.y / static_cast<float>(m_context->height());
    const float cx[4] = {0.f, w, 0.f, w};
    const float cy[4] = {0.f, 0.f, h, h};

    // Without rotation the pivot has no effect and the edges stay parallel to the screen, which
    // allows the cheaper edge test below.
    if (rs.angle == 0.f) {
        for (int i = 0; i < 4; ++i) {
            // The scale in kx applies to the whole sum, so it also stretches the position and the
            // translation: at scale 2, a translation of 10 and an x of 5 put the left edge at
            // pixel 30.
            const float sx = rs.translation.x + x + cx[i];
            const float sy = rs.translation.y + y + cy[i];
            out[i] = math::float3(kx * sx - 1.f, ky * sy + 1.f, DEPTH_2D);
        }
        // The edges of the unrotated quad: left and right, top and bottom on screen.
        const float xa = out[0].x;
        const float xb = out[1].x;
        const float ya = out[0].y;
        const float yb = out[2].y;
        // A negative scale mirrors the quad, so xa becomes its right edge and the comparisons
        // swap. In both cases a right edge exactly at -1 still counts as visible, while a left
        // edge exactly at 1 does not.
        if (rs.scale.x >= 0.f ? (xb < -1.f || xa >= 1.f) : (xa < -1.f || xb >= 1.f))
            return false;
        // The same for y, where ya is the upper edge unless mirrored: a lower edge exactly at 1 is
        // kept, an upper edge exactly at -1 is dropped.
        if (rs.scale.y >= 0.f ? (ya <= -1.f || yb > 1.f) : (yb <= -1.f || ya > 1.f))
            return false;
        return true;
    }

    // The 2x2 matrix is stored by columns: r[0] and r[1] are the image of the x axis. With {0, 1,
    // -1, 0} the offset (10, 0) becomes (0, 10), a clockwise quarter turn on screen.
    const float* r = rs.rotation;
    const float px = rs.pivot.x;
    const float py = rs.pivot.y;
    for (int i = 0; i < 4; ++i) {
        // The pivot is measured from the quad's own top left corner. It is subtracted before the
        // rotation and added back afterwards, so that point stays in place while the corners turn
        // around it.
        const float ux = cx[i] - px;
        const float uy = cy[i] - py;
        const float sx = x + px + rs.translation.x + r[0] * ux + r[2] * uy;
        const float sy = y + py + rs.translation.y + r[1] * ux + r[3] * uy;
        out[i] = math::float3(kx * sx - 1.f, ky * sy + 1.f, DEPTH_2D);
    }
    // Rotated corners can lie in any order, so the edge comparisons above do not apply and all
    // four are tested together.
    return !isOffScreen(out, 4);
}

// Chooses the blending shader if the texture format has alpha or, when stateAlphaCounts is set, if
// the render state's alpha is below 1.
Shader* GL_Image::spriteShader(bool stateAlphaCounts) const {
    bool blended = m_texture->format().hasAlpha();
    // A NaN alpha counts as below 1.
    if (stateAlphaCounts && !(m_context->getRenderState2D().alpha >= 1.f))
        blended = true;
    return blended ? m_context->getSpriteAlphaShader() : m_context->getSpriteShader();
}

void GL_Image::draw(Context*, float x, float y, int srcX, int srcY, int srcW, int srcH, float w,
                    float h) {
    math::float3 positions[4];
    if (!placeQuad(x, y, w, h, positions))
        return;
    // Source coordinates are divided by the texture's size, not by m_width and m_height, because
    // the texture may be larger than the image. In a texture 128 wide, srcX 32 and srcW 64 give uL
    // 0.25 and uR 0.75.
    const float tw = static_cast<float>(m_texture->width());
    const float th = static_cast<float>(m_texture->height());
    const float uL = static_cast<float>(srcX) / tw;
    const float uR = static_cast<float>(srcX + srcW) / tw;
    const float vT = static_cast<float>(srcY) / th;
    const float vB = static_cast<float>(srcY + srcH) / th;
    // Must follow the corner order of placeQuad, or the picture would appear flipped or twisted.
    const math::float2 uv[4] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
    Shader* shader = spriteShader(true);
    // The null stands for the colours: this quad brings none of its own.
    m_context->getBatcher().render(GL_RenderBatcher::TYPE_SPRITE, shader, positions, uv, nullptr,
                                   this, 1);
}

// Takes ready texture coordinates, one per corner in the order of placeQuad, instead of a source
// rectangle.
void GL_Image::draw(Context*, float x, float y, float w, float h, const math::float2* uv) {
    math::float3 positions[4];
    // In this mode x, y, w and h reach the batcher as they are, with z 0: there is no mapping from
    // pixels, no 2D state and no off-screen test.
    if (m_context->getRenderState2D().untransformed) {
        positions[0] = math::float3(x, y, 0.f);
        positions[1] = math::float3(x + w, y, 0.f);
        positions[2] = math::float3(x, y + h, 0.f);
        positions[3] = math::float3(x + w, y + h, 0.f);
    } else if (!placeQuad(x, y, w, h, positions)) {
        return;
    }
    Shader* shader = spriteShader(true);
    m_context->getBatcher().render(GL_RenderBatcher::TYPE_SPRITE, shader, positions, uv, nullptr,
                                   this, 1);
}

void GL_Image::draw(Context* context, const math::float3* positions, const math::float2* uv,
                    Shader* shader) {
    draw(context, positions, uv, nullptr, shader);
}

// Takes four corners in pixels and ignores the scale, translation and rotation of the 2D state.
// Each corner keeps its own z; only x and y are mapped to device coordinates. A null colors means
// none are given.
void GL_Image::draw(Context*, const math::float3* positions, const math::float2* uv,
                    const math::float4* colors, Shader* shader) {
    const float kx = 2.f / static_cast<float>(m_context->width());
    const float ky = -2.f / static_cast<float>(m_context->height());
    math::float3 device[4];
    for (int i = 0; i < 4; ++i)
        device[i] =
            math::float3(kx * positions[i].x - 1.f, ky * positions[i].y + 1.f, positions[i].z);
    // Tested before a shader is chosen, so a skipped quad costs only the mapping.
    if (isOffScreen(device, 4))
        return;
    // For a caller without a shader the texture format alone decides about blending; the state's
    // alpha is left out, as its transform is.
    if (!shader)
        shader = spriteShader(false);
    m_context->getBatcher().render(GL_RenderBatcher::TYPE_SPRITE, shader, device, uv, colors, this,
                                   1);
}

} // namespace gr::GR_GL_NAMESPACE
