#pragma once

#include "gr/ContextObject.h"
#include "gr/SurfaceFormat.h"
#include "math/float2.h"
#include "math/float3.h"
#include "math/float4.h"

namespace gr {

class Context;
class Shader;
class Texture;

/// A picture that draws itself through the context's 2D batch.
class Image : public ContextObject {
public:
    Image() : ContextObject(CLASSID_IMAGE) {}

    /// Source-rectangle draw: pixels (srcX, srcY, srcW, srcH) of the image into the
    /// screen rectangle (x, y, w, h).
    virtual void draw(Context* context, float x, float y, int srcX, int srcY, int srcW, int srcH,
                      float w, float h) = 0;
    /// Texture-coordinate draw: the region of four texture coordinates into the
    /// screen rectangle.
    virtual void draw(Context* context, float x, float y, float w, float h,
                      const math::float2* uv) = 0;
    /// Corner draw: onto four arbitrary corners with a material (null: the sprite one).
    virtual void draw(Context* context, const math::float3* positions, const math::float2* uv,
                      Shader* shader) = 0;
    /// Coloured corner draw; colors may be null.
    virtual void draw(Context* context, const math::float3* positions, const math::float2* uv,
                      const math::float4* colors, Shader* shader) = 0;
    virtual void blt(int x, int y, const void* pixels, int pitch, int mipLevel, int w, int h,
                     const SurfaceFormat& fmt) = 0;
    virtual void clear() = 0;
    /// Size in pixels as requested at creation.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual SurfaceFormat format() const = 0;
    virtual void getData(void** data, int* size) const = 0;
    /// The texture holding the pixels; none in the base.
    virtual Texture* getTexture() const;
};

} // namespace gr
