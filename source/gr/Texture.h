#pragma once

#include "gr/BaseTexture.h"
#include "gr/Rect.h"

#include <string>

namespace gr {

/// A 2D texture of a context.
class Texture : public BaseTexture {
public:
    Texture() : BaseTexture(CLASSID_TEXTURE) {}

    /// (0, 0, width, height).
    virtual Rect rect() const = 0;
    /// Pixel data kept in system memory, if any.
    virtual void getData(void** data, int* size) const = 0;
    virtual const std::string& getName() const = 0;
    virtual void setName(const std::string& name) = 0;
};

} // namespace gr
