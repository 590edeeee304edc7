/*
 * Collects quads as plain triangle lists on the CPU and draws them together with a two-texture
 * shader. add works out device positions and both sets of texture coordinates from the render
 * state at that moment, while render reads the alpha once for the whole batch, uploads the three
 * parallel arrays and empties them. The first quad queued fixes the base image and the mask sheet
 * until the next render. Both are held as plain pointers, so they must stay alive until then.
 */
#include "scene/MaskedImage.h"

#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gr/BaseTexture.h"
#include "gr/Context.h"
#include "gr/GraphicsException.h"
#include "gr/Image.h"
#include "gr/Primitive.h"
#include "gr/Shader.h"
#include "gr/Texture.h"
#include "gr/VertexFormat.h"
#include "io/PathName.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"

#include <algorithm>

namespace {

const char* materialName(int platform) {
    switch (platform) {
    case 0:
    case 2:
        return "sprite-straightalpha";
    case 1:
    case 3:
    case 4:
        return "2d-sprite-alpha-masked";
    default:
        // A null name makes the constructor skip loading, and render then empties the batch
        // without drawing it.
        return nullptr;
    }
}

// Texture coordinates address the texture, which may be larger than the image.
float textureScale(int imageSize, int textureSize) {
    return static_cast<float>(textureSize) /
           (static_cast<float>(imageSize) * static_cast<float>(imageSize));
}

} // namespace

MaskedImage::MaskedImage(gr::Context* ctx) : m_context(ctx) {
    if (const char* name = materialName(static_cast<int>(ctx->platform()))) {
        try {
            m_material = ctx->createShader(io::PathName(ctx->shaderPath(), name).path(), 0);
        } catch (const gr::GraphicsException&) {
            // A back end without the material leaves the batch unable to draw.
        }
    }
}

MaskedImage::~MaskedImage() = default;

void MaskedImage::add(float x, float y, gr::Image* image, game::Sprite* mask, float scaleX,
                      float scaleY) {
    const gr::RenderState2D& rs = m_context->getRenderState2D();
    const float c00 = rs.rotation[0], c01 = rs.rotation[1];
    const float c10 = rs.rotation[2], c11 = rs.rotation[3];
    const float qx = rs.pivot.x, qy = rs.pivot.y;
    const float px = static_cast<float>(mask->getPivotX());
    const float py = static_cast<float>(mask->getPivotY());
    const float w = static_cast<float>(mask->getWidth());
    const float h = static_cast<float>(mask->getHeight());
    const float screenW = static_cast<float>(m_context->width());
    const float screenH = static_cast<float>(m_context->height());

    // P, Q, R, S: top-left, top-right, bottom-left, bottom-right.
    const float cornerA[4] = {0.f, w, 0.f, w};
    const float cornerB[4] = {0.f, 0.f, h, h};
    math::float4 position[4];
    float offsetX[4], offsetY[4];
    for (int i = 0; i < 4; ++i) {
        // Corners are turned about the render state's pivot, which is subtracted here and added
        // back below. The mask's own pivot only shifts the rectangle, so that this pivot lands on
        // (x, y) when nothing is rotated or translated.
        const float a = cornerA[i] - qx, b = cornerB[i] - qy;
        offsetX[i] = c00 * a + c10 * b;
        offsetY[i] = c01 * a + c11 * b;
        const float X = (x - px) + qx + rs.translation.x + offsetX[i];
        const float Y = (y - py) + qy + rs.translation.y + offsetY[i];
        // Pixels become device coordinates from -1 to 1 with y pointing up. On a screen 800 wide
        // at scale 1, X = 400 gives 0; Y = 0 gives 1, the top edge.
        position[i] = math::float4(X * 2.f * rs.scale.x / screenW - 1.f,
                                   1.f - Y * 2.f * rs.scale.y / screenH, 0.001f, 1.f);
    }
    // A rotated quad can have any corner outermost, so the test uses the box around all four. It
    // comes before the image checks, so a quad off screen raises no error even if its images
    // differ from the batch's.
    float minX = position[0].x, maxX = position[0].x, minY = position[0].y, maxY = position[0].y;
    for (const math::float4& p : position) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (maxY < -1.f || maxX < -1.f || minX >= 1.f || minY >= 1.f)
        return;

    gr::Image* maskImage = mask->getSheet() ? mask->getSheet()->getImage() : nullptr;
    // Both checks come before anything is stored, which is what leaves the batch intact on an
    // error. A mask without a sheet image is skipped in an empty batch, but raises the second
    // error once a mask is set.
    if (m_image && m_image != image)
        lang::throwError(lua::LuaException(lang::Format("!m_image || m_image == image")));
    if (m_mask && m_mask != maskImage)
        lang::throwError(
            lua::LuaException(lang::Format("!m_mask || m_mask == mask->getSheet()->getImage()")));
    if (!maskImage)
        return;
    m_image = image;
    m_mask = maskImage;

    const gr::BaseTexture* baseTexture = image->getTexture();
    // With image and texture both 64 wide and scaleX 1, kx is 1/64, so the coordinate grows by one
    // every 64 pixels.
    const float kx = scaleX * textureScale(image->width(), baseTexture->width());
    const float ky = scaleY * textureScale(image->height(), baseTexture->height());
    const gr::BaseTexture* maskTexture = maskImage->getTexture();
    const float maskW = static_cast<float>(maskTexture->width());
    const float maskH = static_cast<float>(maskTexture->height());
    const float sheetX = static_cast<float>(mask->getPositionInSheetX());
    const float sheetY = static_cast<float>(mask->getPositionInSheetY());

    // Two triangles, PQR and RQS, share the edge QR. The six entries per quad are what queuedQuads
    // divides by.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int i : kOrder) {
        m_positions.push_back(position[i]);
        // The rotated offsets go into the base coordinates, so the pattern stays upright while the
        // quad turns over it. The mask uses the unrotated corners and turns with the quad. A mask
        // 16 wide at sheet position 32 in a texture 128 wide spans 0.25 to 0.375.
        m_baseCoordinates.emplace_back((x + offsetX[i]) * kx, (y + offsetY[i]) * ky, 0.f, 0.f);
        m_maskCoordinates.emplace_back((sheetX + cornerA[i]) / maskW, (sheetY + cornerB[i]) / maskH,
                                       0.f, 0.f);
    }
}

void MaskedImage::render() {
    if (m_positions.empty())
        return;
    const int count = static_cast<int>(m_positions.size());
    if (m_material) {
        // What the 2D batcher holds was drawn before these quads.
        m_context->flush();
        gr::Shader* material = m_material.ptr();
        material->setTexture("BASEMAP", m_image->getTexture());
        material->setTexture("BASEMAP1", m_mask->getTexture());
        material->setFloat("ALPHA_FACTOR", m_context->getRenderState2D().alpha);
        material->setMatrix("PROJTM", m_context->projectionTransform());
        const int passes = material->begin();

        gr::VertexFormat vf;
        vf.addPosition(gr::VertexFormat::DF_FLOAT3);
        vf.addTextureCoordinate(gr::VertexFormat::DF_FLOAT2);
        vf.addTextureCoordinate(gr::VertexFormat::DF_FLOAT2);
        gr::Primitive* primitive =
            m_context->getDynamicPrimitive(gr::Primitive::PRIM_TRILIST, vf, count, 0);
        {
            // The inner block ends the lock before the primitive is drawn.
            gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
            primitive->setVertexPositions(0, m_positions.data(), count);
            primitive->setVertexTextureCoordinates(0, 0, m_baseCoordinates.data(), count);
            primitive->setVertexTextureCoordinates(0, 1, m_maskCoordinates.data(), count);
            primitive->setVertexRangeBegin(0);
            primitive->setVertexRangeEnd(count);
        }
        m_context->setOrthographicProjection();
        primitive->setShader(material);
        // The positions are already in device coordinates, so world and view must leave them
        // unchanged.
        material->setMatrix(gr::Shader::PARAM_WORLDTM, math::float4x4(1.f));
        material->setMatrix(gr::Shader::PARAM_VIEWTM, math::float4x4(1.f));
        for (int pass = 0; pass < passes; ++pass) {
            material->beginPass(pass);
            primitive->render();
            material->endPass();
        }
        material->end();
    }
    // Runs even without a material; otherwise the arrays would grow with every add. Clearing the
    // two pointers lets the next batch use other images.
    m_positions.clear();
    m_baseCoordinates.clear();
    m_maskCoordinates.clear();
    m_image = nullptr;
    m_mask = nullptr;
}
