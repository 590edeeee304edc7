#pragma once

#include "gr/Texture.h"
#include "gr/gl/GL_Backend.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gr::GR_GL_NAMESPACE {

class GL_Context;

/// The arguments and a copy of the pixels of one upload, kept while texture shadowing
/// is on so that the texture can be rebuilt after the GL context is lost.
class ShadowingSurfaceData : public lang::Object {
public:
    int x = 0;
    int y = 0;
    std::vector<uint8_t> pixels;
    int pitch = 0;
    int mipLevel = 0;
    int w = 0;
    int h = 0;
    SurfaceFormat format;
};

/// The GL texture behind a gr::Texture: its mip levels, uploads per level (plain,
/// PVRTC or ETC1), and for a render target a framebuffer with a 16-bit depth buffer.
class GL_Texture : public Texture {
public:
    /// Allocates at once. The format is already one the context converted. Called only
    /// by the context's createTexture.
    GL_Texture(GL_Context* context, int width, int height, int mipCount, SurfaceFormat format,
               int usage);
    ~GL_Texture() override;

    GL_Texture(const GL_Texture&) = delete;
    GL_Texture& operator=(const GL_Texture&) = delete;

    /// Only LOCK_READ is accepted; other types throw lang::Exception.
    void lock(LockType type) override;
    void unlock() override;

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    SurfaceFormat format() const override { return m_format; }
    /// Uploads a w x h rectangle of one mip level. The data is in the texture's format,
    /// rows packed tightly; a compressed upload replaces the whole level.
    void blt(int x, int y, const void* data, int pitch, int mipLevel, int w, int h,
             const SurfaceFormat& format) override;
    /// Not implemented: a programming error.
    void clear() override;
    Rect rect() const override { return Rect(0, 0, m_width, m_height); }
    /// Always throws lang::Exception: GL ES textures cannot be read back.
    void getData(void** data, int* size) const override;
    const std::string& getName() const override { return m_name; }
    void setName(const std::string& name) override { m_name = name; }

    /// (Re)creates every GL object from the allocation record.
    void allocate();
    /// Deletes the GL objects, unbinding them from every texture unit first.
    void deallocate();
    /// Uploads the kept shadows again, in order, without recording new ones.
    void replayShadows();

    GLuint textureId() const { return m_textureId; }
    GLuint framebufferId() const { return m_framebufferId; }
    GLuint depthbufferId() const { return m_depthbufferId; }
    int shadowCount() const { return static_cast<int>(m_shadows.size()); }

    /// How often max(w, h) halves while at least 2: the levels below level 0 that a
    /// full mip chain has.
    static int fullMipCount(int w, int h);

private:
    GLuint m_textureId = 0;
    GLuint m_framebufferId = 0;
    GLuint m_depthbufferId = 0;
    int m_width;
    int m_height;
    SurfaceFormat m_format;
    std::string m_name;
    LockType m_lockType = LOCK_NONE;
    std::vector<uint8_t> m_lockBuffer;
    GL_Context* m_context;
    int m_allocWidth;
    int m_allocHeight;
    int m_allocMipCount;
    SurfaceFormat m_allocFormat;
    int m_allocUsage;
    std::vector<lang::Ptr<ShadowingSurfaceData>> m_shadows;
    bool m_replaying = false;

    void createGLObjects();
    void createRenderTarget();
};

} // namespace gr::GR_GL_NAMESPACE
