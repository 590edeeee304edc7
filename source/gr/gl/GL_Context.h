#pragma once

#include "gr/Context.h"
#include "gr/SortBuffer.h"
#include "gr/gl/GL_Backend.h"
#include "gr/gl/GL_RenderBatcher.h"
#include "gr/gl/GL_State.h"

#include <map>
#include <string>
#include <vector>

namespace gr::GR_GL_NAMESPACE {

class GL_Primitive;
class GL_Texture;

/// Whether the count device positions lie wholly off the screen, by their bounding box.
/// A position on the bottom or left edge still counts as on screen.
bool isOffScreen(const math::float3* v, int count);

/// gr::Context on OpenGL ES. Maps the engine's rectangles (origin top-left, y down, in
/// pixels) onto GL window coordinates against the height of the current target, makes
/// every state change through the GL state cache, and draws to the screen's framebuffer
/// (EAGLBackbufferFrameBuffer) or to a render-target texture.
class GL_Context : public Context {
public:
    /// For the GL context current on the calling thread; width and height are already
    /// those of the orientation.
    GL_Context(int width, int height, OrientationType orientation, void (*presentCallback)());
    ~GL_Context() override;

    GL_Context(const GL_Context&) = delete;
    GL_Context& operator=(const GL_Context&) = delete;

    Shader* createShader(const std::string& name, int flags) override;
    Texture* createTexture(const std::string& file) override;
    Texture* createTexture(int w, int h, int mipLevels, const SurfaceFormat& fmt,
                           int usageFlags) override;
    BaseTexture* createCubeTexture(const std::string& file) override;
    Image* createImage(io::InputStream& in, const std::string& name) override;
    Image* createImage(int w, int h, int mipLevels, const SurfaceFormat& fmt,
                       UsageFlags usage) override;
    Primitive* createPrimitive(Primitive::PrimType type, const VertexFormat& vf, int vertices,
                               int indices, UsageFlags usage) override;
    Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& vf, int vertices,
                                   int indices) override;

    void begin2D() override {}
    void end2D() override {}
    void drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) override;
    void drawLine2D(unsigned, int*, int, int) override {}
    void drawCircle2D(unsigned, int, int, int, int) override {}
    void fillTriangle2D(unsigned, int, int, int, int, int, int) override {}
    void fillRect2D(unsigned color, int x, int y, int w, int h) override;
    void fillCircle2D(unsigned color, int x, int y, int radius) override;
    void texturizeTriangle2D(Image*, const math::float4&, int, int, int, int, int, int) override {}
    void texturizeRect2D(Image*, const math::float4&, int, int, int, int) override {}
    void texturizeCircle2D(Image*, const math::float4&, int, int, int) override {}
    RenderState2D& getRenderState2D() override { return m_renderState2D; }

    const Rect& viewport() const override { return m_viewport; }
    SurfaceFormat surfaceFormat() const override { return SurfaceFormat::SURFACE_B8G8R8; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    float time() const override { return m_time; }
    const math::float3x4& customModelTransform() const override { return m_customModelTransform; }
    bool customModelTransformEnabled() const override { return m_customModelTransformEnabled; }
    const math::float4x4& projectionTransform() const override { return m_projection; }
    const math::float2& getFovScaleBias() const override { return m_fovScaleBias; }
    PlatformType platform() const override;
    OrientationType orientation() const override { return m_orientation; }
    bool ready() const override { return true; }
    const std::string& shaderPath() const override { return m_shaderPath; }

    void setRenderState2D(const RenderState2D& state) override { m_renderState2D = state; }
    void setViewport(const Rect& rect) override;
    void setClipRect(const Rect& rect) override;
    void setRenderTarget(Texture* target) override;
    void setWireframeEnabled(bool) override {}
    void setOrientation(OrientationType orientation) override { m_orientation = orientation; }
    void setFovScaleBias(const math::float2& fovScaleBias) override {
        m_fovScaleBias = fovScaleBias;
    }
    void setCustomModelTransform(const math::float3x4& tm) override { m_customModelTransform = tm; }
    void setCustomModelTransformEnabled(bool enabled) override {
        m_customModelTransformEnabled = enabled;
    }
    void setPerspectiveProjection(float fov, float front, float back, float k) override;
    void setOrthographicProjection() override;
    void setProjection(const math::float4x4& proj) override;
    void setTime(float seconds) override { m_time = seconds; }
    void setShaderPath(const std::string& path) override { m_shaderPath = path; }
    void reset(int w, int h) override;
    void beginScene() override {}
    void endScene() override {}
    void reloadShaders() override {}
    void present() override;
    void clear(unsigned color, bool clearColor, bool clearDepth, bool clearStencil) override;
    /// Writes the file only once the whole capture is encoded, so a refused format or a
    /// failed read leaves an existing file as it was.
    void capture(const std::string& file) override;
    void capture(io::OutputStream& out, io::FileFormat fmt) override;
    Image* capture(Image* image) override;
    void flipWindingOrder() override;
    void flush() override;

    void hibernateContext() override;
    void resumeContext() override;
    void saveCachedState(const std::string& name) override;
    void restoreCachedState(const std::string& name) override;
    void resetCachedState() override;

    GL_RenderBatcher& getBatcher() { return m_batcher; }
    /// The 2D materials, created from the shader folder on first use and kept for the
    /// context's life: textured sprites without and with blending, and the vertex-colour
    /// materials of lines and filled shapes without and with blending. Creation errors
    /// propagate, and a later call tries again.
    Shader* getSpriteShader();
    Shader* getSpriteAlphaShader();
    Shader* getPlainShader();
    Shader* getPlainAlphaShader();
    /// Forgets every listing of the texture (kept only while texture shadowing is on).
    void removeTexture(Texture* texture);
    /// Whether the driver lists the extension as a whole token.
    bool isExtensionSupported(const char* name) const;

    /// What the primitives sort with; the materials fill them.
    SortBuffer& sortBuffer() { return m_sortBuffer; }
    std::vector<math::float4x4>& sortBoneMatrices() { return m_sortBoneMatrices; }
    math::float4x4& sortWorldTransform() { return m_sortWorldTransform; }
    math::float4& sortCameraPosition() { return m_sortCameraPosition; }

#if GR_GL_API == 1
    /// Stores the material under its name, replacing an earlier one.
    void addShaderTemplate(Shader* shader);
    void setWorldMatrix(const math::float4x4& world);
    void setViewMatrix(const math::float4x4& view);
    /// Loads the view matrix as the GL model-view matrix.
    void applyViewMatrix();
    /// Loads view x world, scaled by s and moved by (tx, ty, tz) in model space, for the
    /// scale-bias (s, tx, ty, tz).
    void applyModelViewMatrix(const math::float4& scaleBias);
#endif

private:
    std::vector<math::float4x4> m_sortBoneMatrices;
    math::float4x4 m_sortWorldTransform{1.f};
    math::float4 m_sortCameraPosition{0.f, 0.f, 0.f, 0.f};
    SortBuffer m_sortBuffer;
    std::map<std::string, lang::Ptr<Shader>> m_shaderTemplates;
    std::vector<lang::Ptr<GL_Primitive>> m_dynamicPrimitives;
    std::map<std::string, GL_State> m_cachedStates;
    GL_RenderBatcher m_batcher;
    RenderState2D m_renderState2D;
    math::float4x4 m_projection{1.f};
    math::float4x4 m_modelView{1.f};
    math::float3x4 m_customModelTransform{1.f};
    Rect m_viewport{-32000, -32000, 32000, 32000};
    int m_width;
    int m_height;
    GLenum m_frontFace = GL_CW;
    bool m_customModelTransformEnabled = false;
    OrientationType m_orientation;
    Texture* m_renderTarget = nullptr;
    float m_time = 0.f;
    math::float2 m_fovScaleBias{1.f, 0.f};
    std::string m_shaderPath;
    lang::Ptr<Shader> m_plainShader;
    lang::Ptr<Shader> m_plainAlphaShader;
    lang::Ptr<Shader> m_spriteShader;
    lang::Ptr<Shader> m_spriteAlphaShader;
    std::vector<GL_Texture*> m_textures;
#if GR_GL_API == 1
    math::float4x4 m_world{1.f};
    math::float4x4 m_view{1.f};
    bool m_modelViewDirty = false;
#endif
    void (*m_presentCallback)();

    /// Height of the current target, against which y is flipped.
    int targetHeight() const;
};

} // namespace gr::GR_GL_NAMESPACE
