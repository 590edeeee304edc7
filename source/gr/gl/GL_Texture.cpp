/*
 * Creates, fills and deletes an OpenGL ES texture, plus the framebuffer and depth buffer that a
 * render-target usage calls for. The constructor stores its arguments as an allocation record and
 * runs allocate(), which builds empty storage from that record; blt() then fills the levels. While
 * the context has texture shadowing on, blt() also keeps copies of its uploads, so that allocate()
 * followed by replayShadows() can rebuild the contents. Creation and uploads work on texture unit
 * 0 through GL_State and end with texture 0 bound there, so a caller must bind the texture again
 * before drawing with it.
 */
#include "gr/gl/GL_Texture.h"

#include "gr/GraphicsException.h"
#include "gr/gl/GL_Context.h"
#include "gr/gl/GL_Error.h"
#include "gr/gl/GL_Extensions.h"
#include "gr/gl/GL_Functions.h"
#include "gr/gl/GL_State.h"
#include "lang/Assert.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <algorithm>
#include <cstring>

namespace gr::GR_GL_NAMESPACE {

namespace {

// Compressed formats of the PVRTC and ETC1 extensions.
constexpr GLenum RGB_PVRTC_4BPP = 0x8C00;
constexpr GLenum RGB_PVRTC_2BPP = 0x8C01;
constexpr GLenum RGBA_PVRTC_4BPP = 0x8C02;
constexpr GLenum RGBA_PVRTC_2BPP = 0x8C03;
constexpr GLenum ETC1_RGB8 = 0x8D64;

/// The GL format (internal and pixel format alike) and type of a surface format.
void getGLFormat(const SurfaceFormat& format, GLenum* type, GLenum* glFormat) {
    switch (format.type()) {
    case SurfaceFormat::SURFACE_R8G8B8:
    case SurfaceFormat::SURFACE_B8G8R8:
        *glFormat = GL_RGB;
        *type = GL_UNSIGNED_BYTE;
        return;
    case SurfaceFormat::SURFACE_A8R8G8B8:
    case SurfaceFormat::SURFACE_A8B8G8R8:
        *glFormat = GL_RGBA;
        *type = GL_UNSIGNED_BYTE;
        return;
    case SurfaceFormat::SURFACE_R5G6B5:
        *glFormat = GL_RGB;
        *type = GL_UNSIGNED_SHORT_5_6_5;
        return;
    case SurfaceFormat::SURFACE_L8:
        *glFormat = GL_LUMINANCE;
        *type = GL_UNSIGNED_BYTE;
        return;
    case SurfaceFormat::SURFACE_A8L8:
        *glFormat = GL_LUMINANCE_ALPHA;
        *type = GL_UNSIGNED_BYTE;
        return;
    case SurfaceFormat::SURFACE_R4G4B4A4:
        *glFormat = GL_RGBA;
        *type = GL_UNSIGNED_SHORT_4_4_4_4;
        return;
    case SurfaceFormat::SURFACE_R5G5B5A1:
        *glFormat = GL_RGBA;
        *type = GL_UNSIGNED_SHORT_5_5_5_1;
        return;
    case SurfaceFormat::SURFACE_A8:
        *glFormat = GL_ALPHA;
        *type = GL_UNSIGNED_BYTE;
        return;
    // The compressed formats report type 0 because glCompressedTexImage2D takes no component type;
    // blt() uses just the format for them.
    case SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP:
        *glFormat = RGB_PVRTC_2BPP;
        *type = 0;
        return;
    case SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP:
        *glFormat = RGBA_PVRTC_2BPP;
        *type = 0;
        return;
    case SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP:
        *glFormat = RGB_PVRTC_4BPP;
        *type = 0;
        return;
    case SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP:
        *glFormat = RGBA_PVRTC_4BPP;
        *type = 0;
        return;
    case SurfaceFormat::SURFACE_ETC1_RGB_4BPP:
        *glFormat = ETC1_RGB8;
        *type = 0;
        return;
    default:
        lang::throwError(
            GraphicsException(lang::Format("Unsupported texture format: {0}", format.toString())));
    }
}

// n & (n - 1) clears the lowest set bit, so the result is 0 when there was a single one: 64 & 63
// is 0, but 96 & 95 is 64. Zero and negative sizes are refused first.
bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// Either bit alone is enough to make the texture a render target.
bool isRenderTargetUsage(int usage) {
    return (usage & (0x8 | 0x10)) != 0;
}

} // namespace

// For 64x16 the larger side goes 64, 32, 16, 8, 4, 2, which gives 6; a 1x1 texture gives 0. Level
// 0 is not counted, so a full chain of 64x16 has 7 images, levels 0 to 6.
int GL_Texture::fullMipCount(int w, int h) {
    int count = 0;
    for (int size = std::max(w, h); size >= 2; size /= 2)
        ++count;
    return count;
}

GL_Texture::GL_Texture(GL_Context* context, int width, int height, int mipCount,
                       SurfaceFormat format, int usage)
    : m_width(width), m_height(height), m_format(format), m_context(context), m_allocWidth(width),
      m_allocHeight(height), m_allocMipCount(mipCount), m_allocFormat(format), m_allocUsage(usage) {
    allocate();
}

// Reads the context through a plain pointer, so the context must still exist when a texture dies.
// The texture leaves the context's list before its GL objects go.
GL_Texture::~GL_Texture() {
    if (m_context->isTextureShadowingEnabled())
        m_context->removeTexture(this);
    deallocate();
}

// Can be called again on a live texture: the old objects are deleted first, then size and format
// are reset from the allocation record. The new storage has no defined contents until blt() or
// replayShadows() fills it, except that a render target is cleared.
void GL_Texture::allocate() {
    deallocate();
    m_width = m_allocWidth;
    m_height = m_allocHeight;
    m_format = m_allocFormat;

    // Mip counts exclude level 0, so 0 means a single image and fullMips a complete chain. A 64x16
    // texture accepts 0 to 6.
    const int fullMips = fullMipCount(m_width, m_height);
    if (m_allocMipCount < 0 || m_allocMipCount > fullMips)
        lang::throwError(GraphicsException(
            lang::Format("Invalid mip count {0} for a {1}x{2} texture: allowed 0 to {3}",
                         m_allocMipCount, m_width, m_height, fullMips)));

    GLint maxSize = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    checkGLError("allocate");
    if (m_width > maxSize || m_height > maxSize)
        lang::throwError(GraphicsException(
            lang::Format("Texture is too large: {0}x{1}, maximum supported size: {2}x{3}", m_width,
                         m_height, maxSize, maxSize)));

    const bool isRenderTarget = isRenderTargetUsage(m_allocUsage);
    const int mipcount = m_allocMipCount;
    // A render target has an uncompressed format and at most one level below level 0; its
    // framebuffer draws into level 0.
    LANG_ASSERT(!(m_format.compressed() && isRenderTarget));
    LANG_ASSERT(!(mipcount > 1 && isRenderTarget));

    // A failure leaves no GL object behind: the constructor's caller gets no texture.
    try {
        createGLObjects();
    } catch (...) {
        deallocate();
        throw;
    }
}

// Stores each new id in its member at once, so that when a later step throws, the handler in
// allocate() can find and delete what already exists.
void GL_Texture::createGLObjects() {
    const int mipcount = m_allocMipCount;
    gl.GenTextures(1, &m_textureId);
    checkGLError("allocate");
    GL_State::activeTexture(GL_TEXTURE0);
    GL_State::bindTexture(GL_TEXTURE_2D, m_textureId);

    GLenum type = 0;
    GLenum glFormat = 0;
    getGLFormat(m_format, &type, &glFormat);

    // GL treats a texture with a mipmap filter as incomplete unless every level down to 1x1
    // exists, so a partial chain is sampled from level 0 alone with GL_LINEAR.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                     mipcount == fullMipCount(m_width, m_height) ? GL_LINEAR_MIPMAP_NEAREST
                                                                 : GL_LINEAR);
    checkGLError("allocate");
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    checkGLError("allocate");

    // Without the extension, OpenGL ES accepts other sizes just with edge clamping and no mipmaps.
    // A 100x64 texture with mip count 0 passes here, while one with mip count 1 throws.
    if ((!isPowerOfTwo(m_width) || !isPowerOfTwo(m_height)) &&
        !isExtensionSupported("GL_OES_texture_npot")) {
        if (mipcount >= 1)
            lang::throwError(GraphicsException(
                lang::Format("Mipmapping is not supported with non power-of-two textures")));
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        checkGLError("allocate");
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        checkGLError("allocate");
    }

    // Compressed levels get no storage here; the glCompressedTexImage2D call in blt() defines each
    // level as it is uploaded.
    if (!m_format.compressed()) {
        // The shift can reach 0 on the shorter side, which GL would take as an empty image. Level
        // 5 of 64x16 is 2 by 16 >> 5 = 0, raised to 2x1.
        for (int level = 0; level <= mipcount; ++level) {
            gl.TexImage2D(GL_TEXTURE_2D, level, GLint(glFormat), std::max(1, m_width >> level),
                          std::max(1, m_height >> level), 0, glFormat, type, nullptr);
            checkGLError("allocate");
        }
    }

    if (isRenderTargetUsage(m_allocUsage))
        createRenderTarget();

    GL_State::bindTexture(GL_TEXTURE_2D, 0);
}

// Expects the new texture to be bound on the active unit, since the wrap parameters below apply to
// whatever is bound there. The depth buffer has the size of level 0.
void GL_Texture::createRenderTarget() {
    // Drawing goes back to the framebuffer that was bound, the screen's as a rule.
    GLint previousFramebuffer = 0;
    gl.GetIntegerv(glenum::FRAMEBUFFER_BINDING, &previousFramebuffer);
    checkGLError("allocate");

    gl.GenFramebuffers(1, &m_framebufferId);
    checkGLError("allocate");
    gl.BindFramebuffer(glenum::FRAMEBUFFER, m_framebufferId);
    checkGLError("allocate");
    gl.FramebufferTexture2D(glenum::FRAMEBUFFER, glenum::COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                            m_textureId, 0);
    checkGLError("allocate");

    gl.GenRenderbuffers(1, &m_depthbufferId);
    checkGLError("allocate");
    gl.BindRenderbuffer(glenum::RENDERBUFFER, m_depthbufferId);
    checkGLError("allocate");
    gl.RenderbufferStorage(glenum::RENDERBUFFER, glenum::DEPTH_COMPONENT16, m_width, m_height);
    checkGLError("allocate");
    gl.FramebufferRenderbuffer(glenum::FRAMEBUFFER, glenum::DEPTH_ATTACHMENT, glenum::RENDERBUFFER,
                               m_depthbufferId);
    checkGLError("allocate");

    const GLenum status = gl.CheckFramebufferStatus(glenum::FRAMEBUFFER);
    checkGLError("allocate");
    // The earlier framebuffer is bound again before throwing, so later drawing does not land in
    // the broken one; allocate() then deletes the objects.
    if (status != glenum::FRAMEBUFFER_COMPLETE) {
        gl.BindRenderbuffer(glenum::RENDERBUFFER, 0);
        gl.BindFramebuffer(glenum::FRAMEBUFFER, GLuint(previousFramebuffer));
        checkGLError("allocate");
        lang::throwError(GraphicsException(
            lang::Format("Render target framebuffer of {0}x{1} {2} is incomplete: status 0x{3,x}",
                         m_width, m_height, m_format.toString(), int(status))));
    }

    // Render targets clamp at the edges whatever their size, even where the size check above left
    // the wrap modes alone.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    checkGLError("allocate");
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    checkGLError("allocate");

    // The first clear covers the whole target, whatever clip rectangle is set.
    const bool scissored = GL_State::sm_current.m_caps[GL_SCISSOR_TEST];
    GL_State::disable(GL_SCISSOR_TEST);
    GL_State::depthMask(true);
#if GR_GL_API == 1
    GL_State::clearColor(1.f, 0.f, 1.f, 1.f);
#else
    GL_State::clearColor(1.f, 0.f, 1.f, 0.f);
#endif
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    checkGLError("allocate");
    GL_State::depthMask(false);
    if (scissored)
        GL_State::enable(GL_SCISSOR_TEST);

    gl.BindRenderbuffer(glenum::RENDERBUFFER, 0);
    checkGLError("allocate");
    gl.BindFramebuffer(glenum::FRAMEBUFFER, GLuint(previousFramebuffer));
    checkGLError("allocate");
}

// Skips ids that are 0 and zeroes each one after deleting it, so repeated calls are harmless and
// allocate() can start with it.
void GL_Texture::deallocate() {
    if (m_textureId) {
        GLint units = 0;
        gl.GetIntegerv(glenum::MAX_TEXTURE_UNITS, &units);
        checkGLError("deallocate");
        // The driver may report more units than GL_State tracks, and the index below must stay
        // inside its table.
        units = std::clamp(units, 1, GL_State::TEXTURE_UNITS);
        // Going downwards leaves unit 0 active at the end. A unit is unbound whichever texture it
        // holds, so GL_State does not go on recording a deleted name as bound.
        for (int unit = units - 1; unit >= 0; --unit) {
            GL_State::activeTexture(GL_TEXTURE0 + GLenum(unit));
            if (GL_State::sm_current.m_bindedTexture[unit] != 0)
                GL_State::bindTexture(GL_TEXTURE_2D, 0);
        }
        gl.DeleteTextures(1, &m_textureId);
        checkGLError("deallocate");
        m_textureId = 0;
    }
    if (m_depthbufferId) {
        gl.DeleteRenderbuffers(1, &m_depthbufferId);
        checkGLError("deallocate");
        m_depthbufferId = 0;
    }
    if (m_framebufferId) {
        gl.DeleteFramebuffers(1, &m_framebufferId);
        checkGLError("deallocate");
        m_framebufferId = 0;
    }
    // Waits until GL has carried out the commands issued so far. This also happens when there was
    // nothing to delete, as in the first allocate().
    gl.Finish();
    checkGLError("deallocate");
}

void GL_Texture::blt(int x, int y, const void* data, int pitch, int mipLevel, int w, int h,
                     const SurfaceFormat& format) {
    // The pitch is checked and recorded but not passed to GL, which reads the rows as tightly
    // packed.
    LANG_ASSERT(pitch >= w * format.bitsPerPixel() / 8);
    LANG_ASSERT(x >= 0 && y >= 0);
    LANG_ASSERT(w >= 1 && h >= 1);
    LANG_ASSERT(x + w <= width() && y + h <= height());
    LANG_ASSERT(format == m_format);

    // Replayed uploads must not be recorded again: that would grow m_shadows while replayShadows()
    // iterates over it, and double the list at each rebuild.
    if (m_context->isTextureShadowingEnabled() && !m_replaying) {
        lang::Ptr<ShadowingSurfaceData> shadow = new ShadowingSurfaceData;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        shadow->x = x;
        shadow->y = y;
        // The pixels are copied because the caller's buffer need not outlive this call. Records
        // are appended without merging, so an area uploaded twice is kept twice, and replay in
        // order lets the later one win.
        shadow->pixels.assign(bytes, bytes + format.getMemoryUsage(w, h));
        shadow->pitch = pitch;
        shadow->mipLevel = mipLevel;
        shadow->w = w;
        shadow->h = h;
        shadow->format = format;
        m_shadows.push_back(shadow);
    }

    GL_State::activeTexture(GL_TEXTURE0);
    GL_State::bindTexture(GL_TEXTURE_2D, m_textureId);
    GLenum type = 0;
    GLenum glFormat = 0;
    getGLFormat(format, &type, &glFormat);

    if (!format.compressed()) {
        // GL assumes by default that rows start at multiples of 4 bytes. A row of 3 GL_RGB pixels
        // has 9 bytes, and GL would otherwise step 12 to the next row.
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        checkGLError("blt");
        gl.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, w, h, glFormat, type, data);
        checkGLError("blt");
    } else {
        gl.CompressedTexImage2D(GL_TEXTURE_2D, mipLevel, glFormat, w, h, 0,
                                format.getMemoryUsage(w, h), data);
        checkGLError("blt");
    }
    gl.Flush();
    checkGLError("blt");
    GL_State::bindTexture(GL_TEXTURE_2D, 0);
}

// Needs the storage that allocate() makes, so it has to run after it. The flag stops blt() from
// recording these uploads.
void GL_Texture::replayShadows() {
    m_replaying = true;
    for (const lang::Ptr<ShadowingSurfaceData>& s : m_shadows)
        blt(s->x, s->y, s->pixels.data(), s->pitch, s->mipLevel, s->w, s->h, s->format);
    m_replaying = false;
}

// Records the lock type without touching GL; a refused type leaves the previous one in place.
void GL_Texture::lock(LockType type) {
    if (type != LOCK_READ)
        lang::throwError(
            lang::Exception(lang::Format("Only LOCK_READ is supported when locking texture")));
    m_lockType = type;
}

void GL_Texture::unlock() {
    // clear() alone would keep the vector's capacity, so the memory is asked back separately.
    m_lockBuffer.clear();
    m_lockBuffer.shrink_to_fit();
    m_lockType = LOCK_NONE;
}

void GL_Texture::clear() {
    // A string literal is never null, so the negated condition is false and the assertion fails on
    // each call.
    LANG_ASSERT(!"Not implemented!");
}

void GL_Texture::getData(void**, int*) const {
    lang::throwError(
        lang::Exception(lang::Format("Texture readback is not supported by OpenGL ES")));
}

} // namespace gr::GR_GL_NAMESPACE
