#pragma once

#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/Texture.h"
#include "gr/gl/GL_Backend.h"
#include "lang/Ptr.h"

namespace gr::GR_GL_NAMESPACE {

class GL_Context;

/// The back end's gr::Image: one texture, which may be larger than the image, and the
/// size asked for. Its draws place a quad through the context's 2D state, map it to
/// device coordinates, drop it when it lies wholly off the screen and queue it in the
/// context's batcher with a sprite material.
class GL_Image : public Image {
public:
    /// Creates the texture through the context; on OpenGL ES 1.1 without non-power-of-two
    /// support each side of the texture is rounded up to a power of two. The format is
    /// one the context has already converted.
    GL_Image(GL_Context* context, int width, int height, int mipLevels, SurfaceFormat format,
             Context::UsageFlags usage);
    /// Draws the pending batch first when it holds this image.
    ~GL_Image() override;

    GL_Image(const GL_Image&) = delete;
    GL_Image& operator=(const GL_Image&) = delete;

    void lock(LockType type) override { m_texture->lock(type); }
    void unlock() override { m_texture->unlock(); }

    /// Pixels (srcX, srcY, srcW, srcH) of the image into the screen rectangle
    /// (x, y, w, h), placed by the 2D state. Ignores the state's untransformed flag.
    void draw(Context* context, float x, float y, int srcX, int srcY, int srcW, int srcH, float w,
              float h) override;
    /// The region of four texture coordinates (corner order) into the screen rectangle.
    /// With the state's untransformed flag the corners are queued as given, at depth 0.
    void draw(Context* context, float x, float y, float w, float h,
              const math::float2* uv) override;
    void draw(Context* context, const math::float3* positions, const math::float2* uv,
              Shader* shader) override;
    /// Four corners in screen pixels, only mapped to device coordinates; z is kept. A
    /// null material picks the sprite material by the texture's format alone.
    void draw(Context* context, const math::float3* positions, const math::float2* uv,
              const math::float4* colors, Shader* shader) override;

    void blt(int x, int y, const void* pixels, int pitch, int mipLevel, int w, int h,
             const SurfaceFormat& fmt) override {
        m_texture->blt(x, y, pixels, pitch, mipLevel, w, h, fmt);
    }
    /// Not implemented: a programming error.
    void clear() override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    SurfaceFormat format() const override { return m_texture->format(); }
    void getData(void** data, int* size) const override { m_texture->getData(data, size); }
    Texture* getTexture() const override { return m_texture.ptr(); }

private:
    GL_Context* m_context;
    lang::Ptr<Texture> m_texture;
    int m_width;
    int m_height;

    /// Places the corners (x, y), (x + w, y), (x, y + h), (x + w, y + h) through the
    /// context's 2D state; false when the quad lies wholly off the screen.
    bool placeQuad(float x, float y, float w, float h, math::float3* out) const;
    /// The sprite material for this image's texture and the state's alpha.
    Shader* spriteShader(bool stateAlphaCounts) const;
};

} // namespace gr::GR_GL_NAMESPACE
