#pragma once

#include "gr/Primitive.h"
#include "gr/Rect.h"
#include "gr/RenderState2D.h"
#include "gr/SurfaceFormat.h"
#include "gr/VertexFormat.h"
#include "io/FileFormat.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "math/float2.h"
#include "math/float3x4.h"
#include "math/float4.h"
#include "math/float4x4.h"

#include <cstdint>
#include <string>

namespace io {
class InputStream;
class OutputStream;
} // namespace io

namespace gr {

class BaseTexture;
class Image;
class Shader;
class Texture;

/// The rendering context: factory of images, textures, primitives and materials,
/// 2D drawing, targets, transforms and the frame. One exists per run; it outlives
/// every object it creates. Factories return new objects with a count of 0.
class Context : public lang::Object {
public:
    enum OrientationType {
        ORIENTATION_PORTRAIT = 0,
        ORIENTATION_LANDSCAPE = 1,
        ORIENTATION_PORTRAIT_FLIPPED = 2,
        ORIENTATION_LANDSCAPE_FLIPPED = 3
    };

    /// Whether the orientation is a landscape one, which swaps the width and height
    /// given in portrait.
    static bool swapsSides(OrientationType orientation) {
        return orientation == ORIENTATION_LANDSCAPE || orientation == ORIENTATION_LANDSCAPE_FLIPPED;
    }

    /// A fixed underlying type: renderer lists may hold values of no back end.
    enum PlatformType : int { PLATFORM_GLES1 = 0, PLATFORM_GLES2 = 1 };

    /// Bits of an int.
    enum UsageFlags {
        /// Ordinary resource: files, captures, primitives in GPU buffers.
        USAGE_STATIC = 2,
        /// Primitive kept in client memory and re-sent at every draw.
        USAGE_DYNAMIC = 4,
        /// Texture usable as a render target (16 asks the same).
        USAGE_RENDERTARGET = 8
    };

    /// Per-frame counters; the game host zeroes them after present.
    struct Statistics {
        int32_t spare0 = 0;
        int32_t spare1 = 0;
        int32_t primitiveVertices = 0;
        int32_t primitiveTriangles = 0;
        int32_t primitiveDrawCalls = 0;
        int32_t spriteQuads = 0;
        int32_t spriteBatches = 0;
        int32_t textureBytes = 0;
        int32_t textureCount = 0;
        int32_t imageBytes = 0;
        int32_t imageCount = 0;

        void reset();
    };

    /// Brackets one frame: beginScene on construction, endScene on destruction.
    class RenderScene {
    public:
        explicit RenderScene(Context* context);
        ~RenderScene();
        RenderScene(const RenderScene&) = delete;
        RenderScene& operator=(const RenderScene&) = delete;

    private:
        lang::Ptr<Context> m_context;
    };

    Context() = default;

    virtual Shader* createShader(const std::string& name, int flags) = 0;
    /// Texture loaded from an image file of the bundle.
    virtual Texture* createTexture(const std::string& file) = 0;
    virtual Texture* createTexture(int w, int h, int mipLevels, const SurfaceFormat& fmt,
                                   int usageFlags) = 0;
    virtual BaseTexture* createCubeTexture(const std::string& file) = 0;
    virtual Image* createImage(io::InputStream& in, const std::string& name) = 0;
    virtual Image* createImage(int w, int h, int mipLevels, const SurfaceFormat& fmt,
                               UsageFlags usage) = 0;
    virtual Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& vf,
                                       int vertices, int indices, UsageFlags usage) = 0;
    /// A reusable client-memory primitive with room for at least these counts; the
    /// context keeps it.
    virtual Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& vf,
                                           int vertices, int indices) = 0;

    virtual void begin2D() = 0;
    virtual void end2D() = 0;
    /// Colours are 0xAARRGGBB; positions are pixels placed through the 2D state.
    virtual void drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) = 0;
    virtual void drawLine2D(unsigned color, int* points, int count, int width) = 0;
    virtual void drawCircle2D(unsigned color, int x, int y, int radius, int width) = 0;
    virtual void fillTriangle2D(unsigned color, int x0, int y0, int x1, int y1, int x2, int y2) = 0;
    virtual void fillRect2D(unsigned color, int x, int y, int w, int h) = 0;
    virtual void fillCircle2D(unsigned color, int x, int y, int radius) = 0;
    virtual void texturizeTriangle2D(Image* image, const math::float4& texInfo, int x0, int y0,
                                     int x1, int y1, int x2, int y2) = 0;
    virtual void texturizeRect2D(Image* image, const math::float4& texInfo, int x, int y, int w,
                                 int h) = 0;
    virtual void texturizeCircle2D(Image* image, const math::float4& texInfo, int x, int y,
                                   int radius) = 0;
    /// The current 2D state, editable in place.
    virtual RenderState2D& getRenderState2D() = 0;

    virtual const Rect& viewport() const = 0;
    virtual SurfaceFormat surfaceFormat() const = 0;
    /// Drawing size in pixels, after the orientation swap.
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// The context clock in seconds.
    virtual float time() const = 0;
    virtual const math::float3x4& customModelTransform() const = 0;
    virtual bool customModelTransformEnabled() const = 0;
    virtual const math::float4x4& projectionTransform() const = 0;
    virtual const math::float2& getFovScaleBias() const = 0;
    virtual PlatformType platform() const = 0;
    virtual OrientationType orientation() const = 0;
    virtual bool ready() const = 0;
    /// Folder of effect files.
    virtual const std::string& shaderPath() const = 0;

    virtual void setRenderState2D(const RenderState2D& state) = 0;
    virtual void setViewport(const Rect& rect) = 0;
    virtual void setClipRect(const Rect& rect) = 0;
    /// Draws into the texture from now on; null returns to the screen.
    virtual void setRenderTarget(Texture* target) = 0;
    virtual void setWireframeEnabled(bool enabled) = 0;
    virtual void setOrientation(OrientationType orientation) = 0;
    virtual void setFovScaleBias(const math::float2& fovScaleBias) = 0;
    virtual void setCustomModelTransform(const math::float3x4& tm) = 0;
    virtual void setCustomModelTransformEnabled(bool enabled) = 0;
    virtual void setPerspectiveProjection(float fov, float front, float back, float k) = 0;
    /// Identity projection.
    virtual void setOrthographicProjection() = 0;
    virtual void setProjection(const math::float4x4& proj) = 0;
    virtual void setTime(float seconds) = 0;
    virtual void setShaderPath(const std::string& path) = 0;
    /// New drawing size.
    virtual void reset(int w, int h) = 0;
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    virtual void reloadShaders() = 0;
    /// Draws the pending 2D batch and hands the frame to the platform view.
    virtual void present() = 0;
    virtual void clear(unsigned color, bool clearColor, bool clearDepth, bool clearStencil) = 0;
    /// Writes the current target to a file, a stream, or an image (new when null).
    virtual void capture(const std::string& file) = 0;
    virtual void capture(io::OutputStream& out, io::FileFormat fmt) = 0;
    virtual Image* capture(Image* image) = 0;
    /// Draws the pending batch, then swaps the front-face winding.
    virtual void flipWindingOrder() = 0;
    /// Draws the pending 2D batch now.
    virtual void flush() = 0;

    virtual void hibernateContext();
    virtual void resumeContext();
    virtual void saveCachedState(const std::string& name);
    virtual void restoreCachedState(const std::string& name);
    virtual void resetCachedState();

    /// Image decoded from a file of the bundle; errors of the stream and the
    /// decoder pass unchanged.
    Image* createImagefromBundle(const std::string& name);

    bool isTextureShadowingEnabled() const { return m_textureShadowing; }

    Statistics& statistics() { return m_statistics; }
    const Statistics& statistics() const { return m_statistics; }

private:
    Statistics m_statistics;
    bool m_textureShadowing = false;
};

} // namespace gr
