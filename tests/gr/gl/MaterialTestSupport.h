#pragma once

// Shared by the material tests: a small screen with a context, quads drawn through a
// material's passes, pixels compared with a blend worked out by hand, and folders of
// effect files written at test time.

#include "GLTestSupport.h"
#include "gr/Primitive.h"
#include "gr/Shader.h"
#include "gr/SurfaceFormat.h"
#include "gr/Texture.h"
#include "gr/VertexFormat.h"
#include "gr/gl/GL_Context.h"
#include "gr/gl/GL_Functions.h"
#include "gr/gl/GL_createContext.h"
#include "io/detail/Roots.h"
#include "lang/Ptr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace gr::GR_GL_NAMESPACE::test {

/// A colour with channels from 0 to 255.
struct Rgba {
    double r, g, b, a;
};

inline Rgba unpack(uint32_t rgba) {
    return {double(rgba >> 24), double(rgba >> 16 & 0xFF), double(rgba >> 8 & 0xFF),
            double(rgba & 0xFF)};
}

/// src × fs + dst × fd per channel, the factors given as fractions (0 to 1), as the blend
/// stage computes it with GL_FUNC_ADD.
inline Rgba blend(const Rgba& src, const Rgba& dst, double fs, double fd) {
    auto mix = [&](double s, double d) { return std::fmin(255.0, s * fs + d * fd); };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), mix(src.a, dst.a)};
}

/// Whether every channel of the pixel lies within 1 of the expected value.
inline testing::AssertionResult closeTo(uint32_t pixel, const Rgba& expected) {
    const Rgba got = unpack(pixel);
    const double got4[] = {got.r, got.g, got.b, got.a};
    const double want4[] = {expected.r, expected.g, expected.b, expected.a};
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(got4[i] - want4[i]) > 1.0) {
            char text[160];
            std::snprintf(text, sizeof(text),
                          "pixel (%g, %g, %g, %g), expected (%.1f, %.1f, %.1f, %.1f)", got.r, got.g,
                          got.b, got.a, expected.r, expected.g, expected.b, expected.a);
            return testing::AssertionFailure() << text;
        }
    }
    return testing::AssertionSuccess();
}

/// A context on a 16 x 16 screen whose background is BACKGROUND.
class MaterialTest : public testing::Test {
public:
    static constexpr int SIZE = 16;
    /// 0xAARRGGBB for Context::clear.
    static constexpr unsigned BACKGROUND = 0x800A141E;
    static constexpr Rgba BACKGROUND_RGBA = {10, 20, 30, 128};

    HeadlessGL m_gl{SIZE, SIZE};
    lang::Ptr<Context> m_context =
        GL_createContext(SIZE, SIZE, Context::ORIENTATION_PORTRAIT, nullptr);

    GL_Context& context() { return static_cast<GL_Context&>(*m_context); }

    void clearScreen() { m_context->clear(BACKGROUND, true, true, false); }

    /// A 2 x 2 texture filled with one colour, 0xRRGGBBAA.
    lang::Ptr<Texture> makeTexture(uint32_t rgba) {
        lang::Ptr<Texture> texture = m_context->createTexture(
            2, 2, 0, SurfaceFormat::SURFACE_A8B8G8R8, Context::USAGE_STATIC);
        const uint8_t texel[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8),
                                  uint8_t(rgba)};
        uint8_t pixels[16];
        for (int i = 0; i < 16; ++i)
            pixels[i] = texel[i % 4];
        texture->blt(0, 0, pixels, 8, 0, 2, 2, texture->format());
        return texture;
    }

    /// A quad over the whole screen: positions, and as asked texture coordinates of
    /// layers 0 and 1 and one colour (channels 0 to 255) at every corner.
    Primitive* quad(int layers, const Rgba* color) {
        VertexFormat vf;
        vf.addPosition(VertexFormat::DF_FLOAT3);
        if (color)
            vf.addDiffuse(VertexFormat::DF_BYTE4);
        for (int i = 0; i < layers; ++i)
            vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
        Primitive* prim = m_context->getDynamicPrimitive(Primitive::PRIM_TRISTRIP, vf, 4, 0);
        const math::float4 corners[] = {{-1.f, -1.f, 0.001f, 1.f},
                                        {1.f, -1.f, 0.001f, 1.f},
                                        {-1.f, 1.f, 0.001f, 1.f},
                                        {1.f, 1.f, 0.001f, 1.f}};
        const math::float4 uv[] = {
            {0.f, 1.f, 0.f, 0.f}, {1.f, 1.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}};
        ContextObject::Lock lock(prim, ContextObject::LOCK_WRITE);
        prim->setVertexPositions(0, corners, 4);
        for (int i = 0; i < layers; ++i)
            prim->setVertexTextureCoordinates(0, i, uv, 4);
        if (color) {
            const math::float4 c(float(color->r), float(color->g), float(color->b),
                                 float(color->a));
            const math::float4 colors[] = {c, c, c, c};
            prim->setVertexDiffuseColors(0, colors, 4);
        }
        prim->setVertexRangeBegin(0);
        prim->setVertexRangeEnd(4);
        return prim;
    }

    /// Draws the primitive with every pass of the material, with identity matrices.
    void drawWith(Shader* material, Primitive* prim) {
        prim->setShader(material);
        const int passes = material->begin();
        material->setMatrix(Shader::PARAM_WORLDTM, math::float4x4(1.f));
#if GR_GL_API == 1
        material->setMatrix(Shader::PARAM_VIEWTM, math::float4x4(1.f));
#else
        material->setMatrix(Shader::PARAM_PROJTM, math::float4x4(1.f));
#endif
        for (int pass = 0; pass < passes; ++pass) {
            material->beginPass(pass);
            prim->render();
            material->endPass();
        }
        material->end();
        prim->setShader(nullptr);
    }

    /// The pixel in the middle of the screen.
    static uint32_t centre() {
        return readPixel(SIZE / 2, SIZE / 2);
    }
};

/// A folder of the test's own that is the bundle root while the test runs; files are
/// written into it by name.
class BundleFolder {
public:
    BundleFolder() {
        // A fresh folder per test and process, so builds running side by side never share one.
        std::string pattern = testing::TempDir() + "materials" + std::to_string(GR_GL_API) + "-" +
                              testing::UnitTest::GetInstance()->current_test_info()->name() +
                              "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "cannot create a folder from " << pattern;
        m_dir = pattern;
        io::detail::setBundlePath(m_dir);
    }
    ~BundleFolder() {
        std::system(("rm -rf '" + m_dir + "'").c_str());
        io::detail::setBundlePath(".");
    }
    BundleFolder(const BundleFolder&) = delete;
    BundleFolder& operator=(const BundleFolder&) = delete;

    void write(const std::string& name, const std::string& text) const {
        const std::string path = m_dir + "/" + name;
        const size_t slash = path.rfind('/');
        std::system(("mkdir -p '" + path.substr(0, slash) + "'").c_str());
        std::ofstream(path, std::ios::binary) << text;
    }
    void write(const std::map<std::string, std::string>& files) const {
        for (const auto& [name, text] : files)
            write(name, text);
    }

    /// The path the bundle stream shows for a name in the folder.
    std::string shown(const std::string& name) const { return m_dir + "/" + name; }

private:
    std::string m_dir;
};

/// Makes the repository the bundle root while it lives, so that "data/shaders" names the
/// game's own effect files.
class RepositoryBundle {
public:
    RepositoryBundle() {
        const char* root = std::getenv("TEST_SOURCE_DIR");
        io::detail::setBundlePath(root ? root : ".");
    }
    ~RepositoryBundle() { io::detail::setBundlePath("."); }
    RepositoryBundle(const RepositoryBundle&) = delete;
    RepositoryBundle& operator=(const RepositoryBundle&) = delete;

    static constexpr const char* SHADERS = "data/shaders";
};

} // namespace gr::GR_GL_NAMESPACE::test
