#pragma once

// Shared by the tests of the 2D drawing: images, shapes and their batches drawn with the
// game's own 2D materials on a landscape screen of 480 x 320 pixels.

#include "GLTestSupport.h"
#include "gr/Image.h"
#include "gr/SurfaceFormat.h"
#include "gr/gl/GL_Context.h"
#include "gr/gl/GL_RenderBatcher.h"
#include "gr/gl/GL_createContext.h"
#include "io/detail/Roots.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace gr::GR_GL_NAMESPACE::test {

/// The source tree, whose data/shaders folder holds the game's effect files.
inline std::string sourceRoot() {
    if (const char* root = std::getenv("TEST_SOURCE_DIR"))
        return root;
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/"));
}

/// The folder of the effect files below the bundle root.
inline const char* const SHADER_FOLDER = "data/shaders";

/// 0xRRGGBBAA of an opaque 0xRRGGBB.
constexpr uint32_t opaque(uint32_t rgb) {
    return rgb << 8 | 0xFF;
}

class Draw2DTest : public testing::Test {
public:
    static constexpr int W = 480;
    static constexpr int H = 320;
    static constexpr uint32_t BACKGROUND = 0x0000FFFF;

    HeadlessGL m_gl{W, H};
    lang::Ptr<Context> m_context = GL_createContext(H, W, Context::ORIENTATION_LANDSCAPE, nullptr);

    /// Effect files are read from the bundle, which is the source tree here.
    void SetUp() override {
        io::detail::setBundlePath(sourceRoot());
        m_context->setShaderPath(SHADER_FOLDER);
        m_context->clear(0xFF0000FF, true, true, false);
        m_context->statistics().reset();
    }
    void TearDown() override { io::detail::setBundlePath("."); }

    GL_Context& context() { return static_cast<GL_Context&>(*m_context); }
    GL_RenderBatcher& batcher() { return context().getBatcher(); }
    RenderState2D& state() { return m_context->getRenderState2D(); }
    const Context::Statistics& stats() { return m_context->statistics(); }

    /// The corners of the pending batch's first quad: c0, c1, c2 and c3.
    math::float3 corner(int i) {
        static constexpr int AT[4] = {0, 1, 2, 5};
        return batcher().positions()[size_t(AT[i])];
    }
    /// Screen pixels to device coordinates.
    static float deviceX(float x) { return 2.f * x / W - 1.f; }
    static float deviceY(float y) { return 1.f - 2.f * y / H; }

    /// The pixel at (x, y) of the screen, origin top-left, as 0xRRGGBBAA.
    static uint32_t screenPixel(int x, int y) { return readPixel(x, H - 1 - y); }

    /// The whole screen, top row first, each pixel as 0xRRGGBBAA.
    static std::vector<uint32_t> screen() {
        std::vector<uint8_t> bytes(size_t(W) * H * 4);
        gl.ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        std::vector<uint32_t> pixels(size_t(W) * H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = &bytes[(size_t(H - 1 - y) * W + size_t(x)) * 4];
                pixels[size_t(y) * W + size_t(x)] =
                    uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            }
        }
        return pixels;
    }

    /// An image of the requested format whose texel (x, y) is argb(x, y), 0xAARRGGBB.
    lang::Ptr<Image> makeImage(int w, int h, SurfaceFormat::SurfaceFormatType format,
                               const std::function<uint32_t(int, int)>& argb) {
        lang::Ptr<Image> image = m_context->createImage(w, h, 0, format, Context::USAGE_STATIC);
        std::vector<uint32_t> source(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                source[size_t(y) * w + size_t(x)] = argb(x, y);
        const SurfaceFormat target = image->format();
        std::vector<uint8_t> pixels(size_t(target.getMemoryUsage(w, h)));
        target.copyPixels(pixels.data(), SurfaceFormat(), nullptr, SurfaceFormat::SURFACE_A8R8G8B8,
                          source.data(), SurfaceFormat(), nullptr, w * h);
        image->blt(0, 0, pixels.data(), target.getMemoryUsage(w, 1), 0, w, h, target);
        return image;
    }
    lang::Ptr<Image>
    makeSolidImage(int w, int h, uint32_t argb,
                   SurfaceFormat::SurfaceFormatType format = SurfaceFormat::SURFACE_R8G8B8) {
        return makeImage(w, h, format, [argb](int, int) { return argb; });
    }
};

/// Whether two 0xRRGGBBAA pixels differ by at most tolerance in each channel.
inline bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int(a >> shift & 0xFF);
        const int cb = int(b >> shift & 0xFF);
        if (ca - cb > tolerance || cb - ca > tolerance)
            return false;
    }
    return true;
}

} // namespace gr::GR_GL_NAMESPACE::test
