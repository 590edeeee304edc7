#pragma once

// One source set builds both OpenGL ES back ends. GR_GL_API selects the one being
// compiled: 1 for OpenGL ES 1.1 (namespace gr::gles1), 2 for OpenGL ES 2.0 (gr::gles2).

#if GR_GL_API == 1
#include <GLES/gl.h>
#include <GLES/glext.h>
#define GR_GL_NAMESPACE gles1
#elif GR_GL_API == 2
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#define GR_GL_NAMESPACE gles2
#else
#error "GR_GL_API must be 1 or 2"
#endif

namespace gr::GR_GL_NAMESPACE {

/// Enums whose names differ between the two APIs (the values are the same).
namespace glenum {
#if GR_GL_API == 1
inline constexpr GLenum FRAMEBUFFER = GL_FRAMEBUFFER_OES;
inline constexpr GLenum RENDERBUFFER = GL_RENDERBUFFER_OES;
inline constexpr GLenum COLOR_ATTACHMENT0 = GL_COLOR_ATTACHMENT0_OES;
inline constexpr GLenum DEPTH_ATTACHMENT = GL_DEPTH_ATTACHMENT_OES;
inline constexpr GLenum DEPTH_COMPONENT16 = GL_DEPTH_COMPONENT16_OES;
inline constexpr GLenum FRAMEBUFFER_COMPLETE = GL_FRAMEBUFFER_COMPLETE_OES;
inline constexpr GLenum FRAMEBUFFER_BINDING = GL_FRAMEBUFFER_BINDING_OES;
inline constexpr GLenum FUNC_ADD = GL_FUNC_ADD_OES;
/// The texture-unit count that deallocation walks.
inline constexpr GLenum MAX_TEXTURE_UNITS = GL_MAX_TEXTURE_UNITS;
#else
inline constexpr GLenum FRAMEBUFFER = GL_FRAMEBUFFER;
inline constexpr GLenum RENDERBUFFER = GL_RENDERBUFFER;
inline constexpr GLenum COLOR_ATTACHMENT0 = GL_COLOR_ATTACHMENT0;
inline constexpr GLenum DEPTH_ATTACHMENT = GL_DEPTH_ATTACHMENT;
inline constexpr GLenum DEPTH_COMPONENT16 = GL_DEPTH_COMPONENT16;
inline constexpr GLenum FRAMEBUFFER_COMPLETE = GL_FRAMEBUFFER_COMPLETE;
inline constexpr GLenum FRAMEBUFFER_BINDING = GL_FRAMEBUFFER_BINDING;
inline constexpr GLenum FUNC_ADD = GL_FUNC_ADD;
inline constexpr GLenum MAX_TEXTURE_UNITS = GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS;
#endif
} // namespace glenum

} // namespace gr::GR_GL_NAMESPACE
