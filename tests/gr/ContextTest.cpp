/*
 * Checks the parts of gr::Context that the base class implements itself: the statistics block, the
 * RenderScene guard, the cache and hibernation hooks, and loading an image from the bundle.
 * Context is abstract, so FakeContext supplies stub overrides and logs a few calls into a string
 * list that the tests compare. For image loading, data runs from a file in a temporary bundle root
 * through the base class into FakeContext::createImage, which copies the stream into a FakeImage
 * for inspection. The ContextBundle fixture redirects the process-wide bundle path and has to
 * restore it afterwards.
 */
#include "gr/Context.h"

#include "gr/Image.h"
#include "io/IOException.h"
#include "io/InputStream.h"
#include "io/detail/Roots.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using gr::Context;

// An image that only remembers what it was made from.
class FakeImage : public gr::Image {
public:
    // Both strings are taken by value and moved into the members, so the image owns its copies and
    // stays valid after the stream and the caller's name are gone.
    FakeImage(std::string name, std::string bytes)
        : m_name(std::move(name)), m_bytes(std::move(bytes)) {}

    void draw(Context*, float, float, int, int, int, int, float, float) override {}
    void draw(Context*, float, float, float, float, const math::float2*) override {}
    void draw(Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
    void draw(Context*, const math::float3*, const math::float2*, const math::float4*,
              gr::Shader*) override {}
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return 0; }
    int height() const override { return 0; }
    gr::SurfaceFormat format() const override { return {}; }
    void getData(void**, int*) const override {}

    std::string m_name;
    std::string m_bytes;
};

// A context that draws nothing and records the calls the base class makes.
class FakeContext : public Context {
public:
    // Log in call order. Three overrides write to it: createImage with the name appended,
    // beginScene and endScene. The other stubs stay silent, so an empty log does not prove that
    // none of them ran.
    std::vector<std::string> calls;

    gr::Shader* createShader(const std::string&, int) override { return nullptr; }
    gr::Texture* createTexture(const std::string&) override { return nullptr; }
    gr::Texture* createTexture(int, int, int, const gr::SurfaceFormat&, int) override {
        return nullptr;
    }
    gr::BaseTexture* createCubeTexture(const std::string&) override { return nullptr; }
    // Target of the base class's bundle loading. It returns a raw new object, which the calling
    // test puts under a lang::Ptr.
    gr::Image* createImage(io::InputStream& in, const std::string& name) override {
        calls.push_back("createImage " + name);
        std::string bytes;
        char buf[64];
        // A read may deliver fewer bytes than the buffer holds, so exactly n bytes are appended
        // each round. Zero or a negative result ends the loop. Content longer than 64 bytes simply
        // takes several rounds.
        for (int n; (n = in.read(buf, sizeof buf)) > 0;)
            bytes.append(buf, static_cast<size_t>(n));
        return new FakeImage(name, bytes);
    }
    gr::Image* createImage(int, int, int, const gr::SurfaceFormat&, UsageFlags) override {
        return nullptr;
    }
    gr::Primitive* createPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int, int,
                                   UsageFlags) override {
        return nullptr;
    }
    gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int,
                                       int) override {
        return nullptr;
    }
    void begin2D() override {}
    void end2D() override {}
    void drawLine2D(unsigned, int, int, int, int, int) override {}
    void drawLine2D(unsigned, int*, int, int) override {}
    void drawCircle2D(unsigned, int, int, int, int) override {}
    void fillTriangle2D(unsigned, int, int, int, int, int, int) override {}
    void fillRect2D(unsigned, int, int, int, int) override {}
    void fillCircle2D(unsigned, int, int, int) override {}
    void texturizeTriangle2D(gr::Image*, const math::float4&, int, int, int, int, int,
                             int) override {}
    void texturizeRect2D(gr::Image*, const math::float4&, int, int, int, int) override {}
    void texturizeCircle2D(gr::Image*, const math::float4&, int, int, int) override {}
    // Returns the same object that setRenderState2D assigns to, so this pair really stores state,
    // while setters such as setViewport drop their argument.
    gr::RenderState2D& getRenderState2D() override { return m_state; }
    const gr::Rect& viewport() const override { return m_viewport; }
    gr::SurfaceFormat surfaceFormat() const override { return {}; }
    int width() const override { return 0; }
    int height() const override { return 0; }
    float time() const override { return 0.f; }
    const math::float3x4& customModelTransform() const override { return m_model; }
    bool customModelTransformEnabled() const override { return false; }
    const math::float4x4& projectionTransform() const override { return m_projection; }
    const math::float2& getFovScaleBias() const override { return m_fov; }
    PlatformType platform() const override { return PLATFORM_GLES2; }
    OrientationType orientation() const override { return ORIENTATION_PORTRAIT; }
    bool ready() const override { return true; }
    const std::string& shaderPath() const override { return m_shaderPath; }
    void setRenderState2D(const gr::RenderState2D& state) override { m_state = state; }
    void setViewport(const gr::Rect&) override {}
    void setClipRect(const gr::Rect&) override {}
    void setRenderTarget(gr::Texture*) override {}
    void setWireframeEnabled(bool) override {}
    void setOrientation(OrientationType) override {}
    void setFovScaleBias(const math::float2&) override {}
    void setCustomModelTransform(const math::float3x4&) override {}
    void setCustomModelTransformEnabled(bool) override {}
    void setPerspectiveProjection(float, float, float, float) override {}
    void setOrthographicProjection() override {}
    void setProjection(const math::float4x4&) override {}
    void setTime(float) override {}
    void setShaderPath(const std::string&) override {}
    void reset(int, int) override {}
    void beginScene() override { calls.push_back("beginScene"); }
    void endScene() override { calls.push_back("endScene"); }
    void reloadShaders() override {}
    void present() override {}
    void clear(unsigned, bool, bool, bool) override {}
    void capture(const std::string&) override {}
    void capture(io::OutputStream&, io::FileFormat) override {}
    gr::Image* capture(gr::Image* image) override { return image; }
    void flipWindingOrder() override {}
    void flush() override {}

private:
    // These members exist because the accessors above return references. Returning a temporary
    // there would leave the caller with a dangling reference.
    gr::RenderState2D m_state;
    gr::Rect m_viewport;
    math::float3x4 m_model;
    math::float4x4 m_projection;
    math::float2 m_fov;
    std::string m_shaderPath;
};

// Walks the counters as an array starting at spare0, which relies on that being the first of
// eleven adjacent 32-bit fields. The size check, 11 * 4 = 44 bytes, fails as soon as a counter is
// added, so the loop bound here and in the next test must change with the struct.
TEST(Context, StartsWithZeroStatisticsAndNoShadowing) {
    FakeContext context;
    const Context::Statistics& s = context.statistics();
    const int32_t* counters = &s.spare0;
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(counters[i], 0) << i;
    EXPECT_EQ(sizeof(Context::Statistics), 11 * sizeof(int32_t));
    EXPECT_FALSE(context.isTextureShadowingEnabled());
}

TEST(Context, StatisticsResetZeroesAllCounters) {
    FakeContext context;
    Context::Statistics& s = context.statistics();
    int32_t* counters = &s.spare0;
    for (int i = 0; i < 11; ++i)
        counters[i] = i + 1;
    s.reset();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(counters[i], 0) << i;
}

// The inner block ends the guard's lifetime so that both halves can be observed: the constructor
// begins the scene and raises the count from 1 to 2, the destructor ends the scene and brings it
// back to 1. The context lives on the heap because a lang::Ptr manages its lifetime by that count.
TEST(Context, RenderSceneBracketsTheFrameAndHoldsTheContext) {
    lang::Ptr<FakeContext> context = new FakeContext;
    {
        Context::RenderScene scene(context.ptr());
        EXPECT_EQ(context->calls, std::vector<std::string>{"beginScene"});
        EXPECT_EQ(context->referenceCount(), 2);
    }
    EXPECT_EQ(context->calls, (std::vector<std::string>{"beginScene", "endScene"}));
    EXPECT_EQ(context->referenceCount(), 1);
}

// FakeContext leaves these five methods alone, so the base versions run. The empty log shows that
// they neither open a scene nor create an image.
TEST(Context, BaseHooksDoNothing) {
    FakeContext context;
    context.hibernateContext();
    context.resumeContext();
    context.saveCachedState("a");
    context.restoreCachedState("a");
    context.resetCachedState();
    EXPECT_TRUE(context.calls.empty());
}

// Gives each test a bundle root of its own holding one small file. The process id in the directory
// name keeps test processes that run at the same time apart.
class ContextBundle : public testing::Test {
protected:
    void SetUp() override {
        m_root = std::filesystem::temp_directory_path() /
                 ("gr_context_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "images");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream(m_root / "images" / "logo.png", std::ios::binary) << "PNGDATA";
        // Has to be read before the new path is set, otherwise TearDown would restore the
        // temporary directory instead of the previous root.
        m_oldRoot = io::detail::bundlePath();
        io::detail::setBundlePath(m_root.string());
    }
    void TearDown() override {
        io::detail::setBundlePath(m_oldRoot);
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path m_root;
    std::string m_oldRoot;
};

// The relative path is resolved against the bundle root for opening, yet reaches createImage
// unchanged as the image's name.
TEST_F(ContextBundle, CreatesImagesFromBundleFiles) {
    FakeContext context;
    lang::Ptr<gr::Image> image = context.createImagefromBundle("images/logo.png");
    auto* fake = dynamic_cast<FakeImage*>(image.ptr());
    // Stops the test here on failure, since the following lines dereference the pointer.
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->m_name, "images/logo.png");
    EXPECT_EQ(fake->m_bytes, "PNGDATA");
}

// The exception has to come from opening the stream, before createImage is reached, hence the
// empty log. Standard output is captured around the call and discarded to keep the test report
// clear of anything printed on the way.
TEST_F(ContextBundle, MissingFilesFailWithTheStreamError) {
    FakeContext context;
    testing::internal::CaptureStdout();
    EXPECT_THROW(context.createImagefromBundle("images/missing.png"), io::IOException);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(context.calls.empty()) << "no image was made";
}

// The statement runs in a child process that must die with "context" in its error output, so a
// null context is stopped in the guard's constructor.
TEST(ContextDeath, RenderSceneNeedsAContext) {
    EXPECT_DEATH(Context::RenderScene scene(nullptr), "context");
}

} // namespace
