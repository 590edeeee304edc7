/*
 * Checks how the back end reads the GL extension string and how that reading steers the choice of
 * surface format. An ExtensionOverride puts its own list in place of the driver's, so a case
 * creates one before it asks; the test that creates none reads the driver's real list.
 */
#include "gr/gl/GL_Extensions.h"

#include "GLTestSupport.h"

#include <gtest/gtest.h>

namespace gr::GR_GL_NAMESPACE {
namespace {

class ExtensionsTest : public testing::Test {
protected:
    // The driver's extension string can be read only with a current context; 4 by 4 is enough,
    // since nothing is drawn.
    test::HeadlessGL m_gl{4, 4};
};
using GL_SUITE(ExtensionsTest) = ExtensionsTest;
#define EXTENSIONS_TEST GL_SUITE(ExtensionsTest)

TEST_F(EXTENSIONS_TEST, AnExtensionCountsOnlyAsAWholeToken) {
    test::ExtensionOverride extensions("GL_OES_texture_npotX GL_OES_texture_npot GL_EXT_a");
    struct Case {
        const char* name;
        bool supported;
    };
    // A name has to match one whole token: a prefix, an inner part, two names joined by a blank,
    // an empty name and null all count as unsupported.
    const Case cases[] = {{"GL_OES_texture_npot", true},
                          {"GL_OES_texture", false},
                          {"GL_OES_texture_npotX", true},
                          {"GL_EXT_a", true},
                          {"GL_EXT", false},
                          {"npot", false},
                          {"", false},
                          {"GL_OES_texture_npot GL_EXT_a", false},
                          {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isExtensionSupported(c.name), c.supported) << (c.name ? c.name : "null");
}

TEST_F(EXTENSIONS_TEST, AMatchLaterInTheStringIsFoundAfterAPartialOne) {
    // The first two tokens contain the name, once with a tail and once with a lead, so the search
    // has to go on after a partial match.
    test::ExtensionOverride extensions("GL_OES_texture_npot_2 xGL_OES_texture_npot "
                                       "GL_OES_texture_npot");
    EXPECT_TRUE(isExtensionSupported("GL_OES_texture_npot"));
}

TEST_F(EXTENSIONS_TEST, MesaListsTheExtensionsTheBackEndAsksFor) {
    EXPECT_TRUE(isExtensionSupported("GL_OES_texture_npot"));
    EXPECT_TRUE(isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture"));
}

TEST_F(EXTENSIONS_TEST, EachRequestedFormatHasItsCompatibleOne) {
    struct Case {
        const char* extensions;
        SurfaceFormat::SurfaceFormatType requested, stored;
    };
    const char* etc1 = "GL_OES_compressed_ETC1_RGB8_texture";
    // For ETC1 the extension decides: without it the request falls back to R5G6B5, with it the
    // format is kept.
    const Case cases[] = {
        {"", SurfaceFormat::SURFACE_R8G8B8, SurfaceFormat::SURFACE_B8G8R8},
        {"", SurfaceFormat::SURFACE_A8R8G8B8, SurfaceFormat::SURFACE_A8B8G8R8},
        {"", SurfaceFormat::SURFACE_P4, SurfaceFormat::SURFACE_A8B8G8R8},
        {"", SurfaceFormat::SURFACE_P8, SurfaceFormat::SURFACE_A8B8G8R8},
        {"", SurfaceFormat::SURFACE_ETC1_RGB_4BPP, SurfaceFormat::SURFACE_R5G6B5},
        {etc1, SurfaceFormat::SURFACE_ETC1_RGB_4BPP, SurfaceFormat::SURFACE_ETC1_RGB_4BPP},
        {etc1, SurfaceFormat::SURFACE_L8, SurfaceFormat::SURFACE_L8},
        {"", SurfaceFormat::SURFACE_B8G8R8, SurfaceFormat::SURFACE_B8G8R8},
        {"", SurfaceFormat::SURFACE_DXT1, SurfaceFormat::SURFACE_DXT1},
    };
    for (const Case& c : cases) {
        test::ExtensionOverride extensions(c.extensions);
        EXPECT_EQ(convertToCompatibleSurfaceFormat(c.requested), SurfaceFormat(c.stored))
            << SurfaceFormat(c.requested).toString() << " with '" << c.extensions << "'";
    }
}

} // namespace
} // namespace gr::GR_GL_NAMESPACE
