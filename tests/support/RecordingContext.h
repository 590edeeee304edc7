/*
 * Lets rendering code run in tests without a graphics device. Code under test uses it through
 * gr::Context, and the test then reads the public list of calls. Operations are appended to that
 * list by record(), while getters answer from private members and leave no entry. The 2D state can
 * also be changed directly through the reference from getRenderState2D(); such a change shows only
 * in the state copied into the entries that follow.
 */
#pragma once

#include "gr/Context.h"

#include <string>
#include <vector>

namespace testsupport {

/// A rendering context that draws nothing and keeps a list of the calls made on it.
/// Each entry holds the operation's name, its numeric arguments in order, its text
/// argument if any, and a copy of the 2D render state current at the call, so a test
/// can check what a drawing call would have produced. Factories return null.
class RecordingContext : public gr::Context {
public:
    // Owns copies of everything it holds, so it can be read after the arguments of the original
    // call are gone.
    struct Call {
        // The method's name, except that drawLine2D() with a point array is recorded as
        // "drawLines2D".
        std::string name;
        // Bools are stored as 1 or 0 and enums as their numbers. Images, streams, matrices and
        // formats passed as parameters are not stored here.
        std::vector<double> args;
        // The file, shader, image or path name passed in; empty for operations without one.
        std::string text;
        gr::RenderState2D state;
    };

    // The platform is only reported back by platform(); it does not change how calls are recorded.
    RecordingContext(int width, int height, PlatformType platform = PLATFORM_GLES2);

    // In call order, oldest first. A reference to an element may dangle once another call is
    // recorded, because the vector can reallocate.
    std::vector<Call> calls;

    /// The recorded calls of that name, in order.
    std::vector<Call> callsNamed(const std::string& name) const;
    /// Drops the recorded calls; the context's state stays.
    void clearCalls() { calls.clear(); }

    // Each factory leaves an entry even though it returns null, so a test can check what was
    // requested.
    gr::Shader* createShader(const std::string& name, int flags) override;
    gr::Texture* createTexture(const std::string& file) override;
    gr::Texture* createTexture(int w, int h, int mipLevels, const gr::SurfaceFormat& fmt,
                               int usageFlags) override;
    gr::BaseTexture* createCubeTexture(const std::string& file) override;
    gr::Image* createImage(io::InputStream& in, const std::string& name) override;
    gr::Image* createImage(int w, int h, int mipLevels, const gr::SurfaceFormat& fmt,
                           UsageFlags usage) override;
    gr::Primitive* createPrimitive(gr::Primitive::PrimType type, const gr::VertexFormat& vf,
                                   int vertices, int indices, UsageFlags usage) override;
    gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType type, const gr::VertexFormat& vf,
                                       int vertices, int indices) override;

    // Pairing with end2D() is not checked; a test can verify it from the order of the entries.
    void begin2D() override;
    void end2D() override;
    void drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) override;
    void drawLine2D(unsigned color, int* points, int count, int width) override;
    void drawCircle2D(unsigned color, int x, int y, int radius, int width) override;
    void fillTriangle2D(unsigned color, int x0, int y0, int x1, int y1, int x2, int y2) override;
    void fillRect2D(unsigned color, int x, int y, int w, int h) override;
    void fillCircle2D(unsigned color, int x, int y, int radius) override;
    void texturizeTriangle2D(gr::Image* image, const math::float4& texInfo, int x0, int y0, int x1,
                             int y1, int x2, int y2) override;
    void texturizeRect2D(gr::Image* image, const math::float4& texInfo, int x, int y, int w,
                         int h) override;
    void texturizeCircle2D(gr::Image* image, const math::float4& texInfo, int x, int y,
                           int radius) override;
    // Hands out the live state, not a copy. Writing to it records nothing by itself, but the next
    // entry carries the new values.
    gr::RenderState2D& getRenderState2D() override { return m_state; }

    // Follows setViewport() only; reset() changes width() and height() but not this.
    const gr::Rect& viewport() const override { return m_viewport; }
    gr::SurfaceFormat surfaceFormat() const override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    // Moves only when setTime() is called, which keeps tests independent of the clock.
    float time() const override { return m_time; }
    const math::float3x4& customModelTransform() const override { return m_modelTransform; }
    bool customModelTransformEnabled() const override { return m_modelTransformEnabled; }
    const math::float4x4& projectionTransform() const override { return m_projection; }
    const math::float2& getFovScaleBias() const override { return m_fovScaleBias; }
    PlatformType platform() const override { return m_platform; }
    OrientationType orientation() const override { return m_orientation; }
    // Ready from construction on, since there is no device to wait for.
    bool ready() const override { return true; }
    const std::string& shaderPath() const override { return m_shaderPath; }

    void setRenderState2D(const gr::RenderState2D& state) override;
    void setViewport(const gr::Rect& rect) override;
    // There is no getter for the clip rectangle here, so its entry in calls is the only trace.
    void setClipRect(const gr::Rect& rect) override;
    void setRenderTarget(gr::Texture* target) override;
    void setWireframeEnabled(bool enabled) override;
    void setOrientation(OrientationType orientation) override;
    void setFovScaleBias(const math::float2& fovScaleBias) override;
    void setCustomModelTransform(const math::float3x4& tm) override;
    void setCustomModelTransformEnabled(bool enabled) override;
    void setPerspectiveProjection(float fov, float front, float back, float k) override;
    void setOrthographicProjection() override;
    void setProjection(const math::float4x4& proj) override;
    void setTime(float seconds) override;
    void setShaderPath(const std::string& path) override;
    void reset(int w, int h) override;
    void beginScene() override;
    void endScene() override;
    void reloadShaders() override;
    void present() override;
    void clear(unsigned color, bool clearColor, bool clearDepth, bool clearStencil) override;
    void capture(const std::string& file) override;
    void capture(io::OutputStream& out, io::FileFormat fmt) override;
    // Returns the image it was given, unlike the factories.
    gr::Image* capture(gr::Image* image) override;
    void flipWindingOrder() override;
    void flush() override;

private:
    int m_width;
    int m_height;
    PlatformType m_platform;
    OrientationType m_orientation = ORIENTATION_LANDSCAPE;
    float m_time = 0.f;
    // Shared by getRenderState2D(), setRenderState2D() and record(), which copies it into each
    // entry.
    gr::RenderState2D m_state;
    gr::Rect m_viewport;
    math::float3x4 m_modelTransform{1.f};
    // Off at first; setting a transform does not turn it on.
    bool m_modelTransformEnabled = false;
    math::float4x4 m_projection{1.f};
    math::float2 m_fovScaleBias{1.f, 0.f};
    std::string m_shaderPath;

    // The only place that appends to calls. It must run after a setter has updated m_state, or the
    // entry would carry the old state. The name becomes a std::string, so it must not be null.
    void record(const char* name, std::vector<double> args = {}, std::string text = {});
};

} // namespace testsupport
