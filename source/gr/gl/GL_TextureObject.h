#pragma once

#include "gr/BaseTexture.h"
#include "gr/gl/GL_Backend.h"
#include "gr/gl/GL_Texture.h"

namespace gr::GR_GL_NAMESPACE {

/// The GL texture object behind a material's texture parameter; 0 (no texture) for null.
/// The only textures of a GL context are its GL_Textures.
inline GLuint glTextureObject(const BaseTexture* texture) {
    if (!texture)
        return 0;
    return static_cast<const GL_Texture*>(texture)->textureId();
}

} // namespace gr::GR_GL_NAMESPACE
