#pragma once

#include "gr/ContextObject.h"
#include "gr/SurfaceFormat.h"

namespace gr {

/// What every texture kind offers; materials take textures through this type.
class BaseTexture : public ContextObject {
public:
    explicit BaseTexture(ClassId classId) : ContextObject(classId) {}

    /// Size in pixels; may be the image's size rounded up to powers of two.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual SurfaceFormat format() const = 0;
    /// Copies a w x h block of pixels in format fmt to (x, y) of a mip level.
    virtual void blt(int x, int y, const void* pixels, int pitch, int mipLevel, int w, int h,
                     const SurfaceFormat& fmt) = 0;
    virtual void clear() = 0;
};

} // namespace gr
