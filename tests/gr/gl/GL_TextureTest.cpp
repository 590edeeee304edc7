/*
 * Checks GL textures from creation through upload to deletion, using a real headless GL and a
 * Context that makes them. Uploads go through blt and are read back by attaching the texture to a
 * framebuffer, since the texture class itself offers no readback. Two kinds of failure are kept
 * apart: sizes, formats and files that cannot be used throw, while misuse by the caller stops the
 * process. Call counters show that a refused texture leaves no GL name behind. Driver differences
 * are simulated by overriding the extension string or replacing an entry in the gl function table.
 */
#include "gr/gl/GL_Texture.h"

#include "GLTestSupport.h"
#include "gr/GraphicsException.h"
#include "gr/gl/GL_Context.h"
#include "gr/gl/GL_createContext.h"
#include "io/IOException.h"
#include "io/detail/Roots.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace gr::GR_GL_NAMESPACE {
namespace {

using test::GLCallCounter;

std::string messageOf(const lang::Throwable& e) {
    return e.getMessage().format();
}

// Shared base for the texture tests, with helpers to create a texture and to look at what GL
// itself holds for it.
class TextureTest : public testing::Test {
protected:
    // Declared before the context because members are built in order and destroyed in reverse: GL
    // must exist before the context is created and outlast it.
    test::HeadlessGL m_gl{16, 16};
    lang::Ptr<Context> m_context = GL_createContext(16, 16, Context::ORIENTATION_PORTRAIT, nullptr);

    lang::Ptr<GL_Texture> make(int w, int h, int mips, SurfaceFormat::SurfaceFormatType fmt,
                               int usage = Context::USAGE_STATIC) {
        return static_cast<GL_Texture*>(m_context->createTexture(w, h, mips, fmt, usage));
    }

    /// The GL's own value of a texture parameter.
    static GLint parameter(const GL_Texture& texture, GLenum name) {
        // Binding goes through GL_State and not straight to GL, so the binding cache stays in
        // step. Afterwards the active unit is left with no texture, whatever was bound before.
        GL_State::bindTexture(GL_TEXTURE_2D, texture.textureId());
        GLint value = 0;
        test::glEntry<void(GL_APIENTRY*)(GLenum, GLenum, GLint*)>("glGetTexParameteriv")(
            GL_TEXTURE_2D, name, &value);
        GL_State::bindTexture(GL_TEXTURE_2D, 0);
        return value;
    }

    /// Texel (x, y) of a mip level (row 0 first as uploaded), read through a
    /// framebuffer of the test's own; 0xRRGGBBAA.
    static uint32_t texel(const GL_Texture& texture, int level, int x, int y) {
        GLint previous = 0;
        // The binding is saved and put back so that a read in the middle of a test does not change
        // where later drawing goes.
        gl.GetIntegerv(glenum::FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        gl.GenFramebuffers(1, &framebuffer);
        gl.BindFramebuffer(glenum::FRAMEBUFFER, framebuffer);
        // Attaching the chosen level makes mip levels readable too, as readPixel reads from the
        // bound framebuffer.
        gl.FramebufferTexture2D(glenum::FRAMEBUFFER, glenum::COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                texture.textureId(), level);
        EXPECT_EQ(gl.CheckFramebufferStatus(glenum::FRAMEBUFFER), glenum::FRAMEBUFFER_COMPLETE);
        const uint32_t value = test::readPixel(x, y);
        gl.BindFramebuffer(glenum::FRAMEBUFFER, GLuint(previous));
        gl.DeleteFramebuffers(1, &framebuffer);
        return value;
    }
};
using GL_SUITE(TextureTest) = TextureTest;
#define TEXTURE_TEST GL_SUITE(TextureTest)

// The result counts the levels below the base, so 1x1 gives 0. The larger side decides: 256x64
// takes 8 halvings, and 100x64 goes 50, 25, 12, 6, 3, 1, which is 6. An empty 0x0 size also gives
// 0. No fixture is used, as this is plain arithmetic without GL.
TEST(GL_SUITE(TextureMips), AFullChainHalvesTheLargerSideDownToOne) {
    struct Case {
        int w, h, full;
    };
    const Case cases[] = {{1, 1, 0},    {0, 0, 0},    {2, 1, 1},       {256, 64, 8},
                          {64, 256, 8}, {100, 64, 6}, {1024, 1024, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(GL_Texture::fullMipCount(c.w, c.h), c.full) << c.w << "x" << c.h;
}

// GL treats a texture with missing levels as incomplete when a mipmap filter is set, so a partial
// chain must fall back to GL_LINEAR. For 256x64 a full chain is 8; 3 and 0 are not. A 1x1 texture
// with 0 mips is already complete and gets the mipmap filter.
TEST_F(TEXTURE_TEST, TheMinifyingFilterUsesMipsOnlyForAFullChain) {
    struct Case {
        int w, h, mips;
        GLint filter;
    };
    const Case cases[] = {{1, 1, 0, GL_LINEAR_MIPMAP_NEAREST},
                          {256, 64, 8, GL_LINEAR_MIPMAP_NEAREST},
                          {256, 64, 3, GL_LINEAR},
                          {256, 64, 0, GL_LINEAR}};
    for (const Case& c : cases) {
        lang::Ptr<GL_Texture> texture = make(c.w, c.h, c.mips, SurfaceFormat::SURFACE_A8B8G8R8);
        EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), c.filter)
            << c.w << "x" << c.h << " mips " << c.mips;
        EXPECT_EQ(parameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    }
}

// Gives each of the nine levels its own colour, so that data sent to the wrong level shows up when
// all are read back.
TEST_F(TEXTURE_TEST, EveryMipLevelTakesItsOwnSurfaceDownToOneTexel) {
    lang::Ptr<GL_Texture> texture = make(256, 64, 8, SurfaceFormat::SURFACE_A8R8G8B8);
    // The requested A8R8G8B8 is stored as A8B8G8R8, so the caller has to convert its pixels, as
    // the loop below does.
    ASSERT_EQ(texture->format(), SurfaceFormat(SurfaceFormat::SURFACE_A8B8G8R8));
    const uint32_t colours[9] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF,
                                 0xFFFF00FF, 0xFF808080, 0xFF102030, 0xFFFFFFFF};
    testing::internal::CaptureStdout();
    for (int level = 0; level <= 8; ++level) {
        const int w = std::max(1, 256 >> level);
        // The shorter side reaches 1 first and must stay there: at level 7 the shift gives 64 >> 7
        // = 0, and the level is 2x1.
        const int h = std::max(1, 64 >> level);
        // A surface of 0xAARRGGBB pixels, converted into the texture's format.
        std::vector<uint32_t> surface(size_t(w * h), colours[level]);
        const SurfaceFormat format = texture->format();
        std::vector<uint8_t> pixels(size_t(format.getMemoryUsage(w, h)));
        format.copyPixels(pixels.data(), format.getMemoryUsage(w, 1), SurfaceFormat(), nullptr,
                          SurfaceFormat::SURFACE_A8R8G8B8, surface.data(), w * 4, SurfaceFormat(),
                          nullptr, w, h);
        // The pitch is the memory of a single row, so the rows are tightly packed at every size.
        texture->blt(0, 0, pixels.data(), format.getMemoryUsage(w, 1), level, w, h, format);
    }
    // GL errors are printed to stdout, so an empty capture means that all nine uploads were
    // accepted.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no GL error";
    for (int level = 0; level <= 8; ++level) {
        const uint32_t argb = colours[level];
        // Moves alpha from the top byte to the bottom to match what texel returns: 0xFF102030
        // becomes 0x102030FF.
        const uint32_t rgba = (argb << 8) | (argb >> 24);
        const int w = std::max(1, 256 >> level);
        const int h = std::max(1, 64 >> level);
        EXPECT_EQ(texel(*texture, level, 0, 0), rgba) << "level " << level;
        // Reading the opposite corner as well shows that the level was filled to its full size.
        EXPECT_EQ(texel(*texture, level, w - 1, h - 1), rgba) << "level " << level;
    }
}

// Two bytes per pixel make the pitch 4 * 2 = 8. The first row is green (0x07E0, all green bits
// set) and the second red (0xF800), which also proves the row order. The format has no alpha, so
// alpha reads as 0xFF.
TEST_F(TEXTURE_TEST, SixteenBitSurfacesUploadPacked) {
    lang::Ptr<GL_Texture> texture = make(4, 2, 0, SurfaceFormat::SURFACE_R5G6B5);
    const uint16_t green[8] = {0x07E0, 0x07E0, 0x07E0, 0x07E0, 0xF800, 0xF800, 0xF800, 0xF800};
    texture->blt(0, 0, green, 8, 0, 4, 2, texture->format());
    EXPECT_EQ(texel(*texture, 0, 3, 0), 0x00FF00FFu);
    EXPECT_EQ(texel(*texture, 0, 0, 1), 0xFF0000FFu);
}

TEST_F(TEXTURE_TEST, ASubRectangleLandsAtItsOffset) {
    lang::Ptr<GL_Texture> texture = make(8, 8, 0, SurfaceFormat::SURFACE_A8B8G8R8);
    std::vector<uint32_t> black(64, 0xFF000000);
    texture->blt(0, 0, black.data(), 32, 0, 8, 8, texture->format());
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    // Covers x 5 to 6 and y 6 to 7. The two corners must be white, and (4, 6), just left of the
    // rectangle, must still be black.
    texture->blt(5, 6, white, 8, 0, 2, 2, texture->format());
    EXPECT_EQ(texel(*texture, 0, 5, 6), 0xFFFFFFFFu);
    EXPECT_EQ(texel(*texture, 0, 6, 7), 0xFFFFFFFFu);
    EXPECT_EQ(texel(*texture, 0, 4, 6), 0x000000FFu);
}

// Without the extension, a size that is not a power of two works only without mips and clamped to
// the edge; with it, mips and repeat are allowed. The name GL_OES_texture_npotX must not pass for
// GL_OES_texture_npot, so a substring search would fail here. The wrap value of throwing cases is
// not used.
TEST_F(TEXTURE_TEST, NonPowerOfTwoSizesFollowTheDriversExtension) {
    struct Case {
        const char* extensions;
        int w, h, mips;
        bool throws;
        GLint wrap;
    };
    const Case cases[] = {
        {"", 100, 64, 0, false, GL_CLAMP_TO_EDGE},
        {"", 100, 64, 1, true, 0},
        {"", 64, 100, 2, true, 0},
        {"", 64, 64, 1, false, GL_REPEAT},
        {"GL_OES_texture_npot", 100, 64, 1, false, GL_REPEAT},
        {"GL_OES_texture_npotX", 100, 64, 1, true, 0},
    };
    for (const Case& c : cases) {
        // The override lasts for one round of the loop, so it covers the creation of the texture
        // and the next case starts with its own string.
        test::ExtensionOverride extensions(c.extensions);
        SCOPED_TRACE(std::string(c.extensions) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h) + " mips " + std::to_string(c.mips));
        if (c.throws) {
            GLCallCounter calls;
            try {
                make(c.w, c.h, c.mips, SurfaceFormat::SURFACE_A8B8G8R8);
                ADD_FAILURE() << "no exception";
            } catch (const GraphicsException& e) {
                EXPECT_EQ(messageOf(e), "Mipmapping is not supported with non power-of-two "
                                        "textures");
            }
            // The exception may come after a GL name was generated, so the test asks for a balance
            // and not for zero.
            EXPECT_EQ(calls.count("GenTextures"), calls.count("DeleteTextures"));
            continue;
        }
        lang::Ptr<GL_Texture> texture = make(c.w, c.h, c.mips, SurfaceFormat::SURFACE_A8B8G8R8);
        EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_T), c.wrap);
    }
}

// Exceeds the limit by one in the width and then in the height, so both sides must be checked. The
// refusal comes before any GL name is generated.
TEST_F(TEXTURE_TEST, ATextureLargerThanTheDriverTakesIsRefused) {
    GLint maximum = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
    GLCallCounter calls;
    for (auto [w, h] : {std::pair{maximum + 1, 1}, {1, maximum + 1}}) {
        try {
            make(w, h, 0, SurfaceFormat::SURFACE_A8B8G8R8);
            ADD_FAILURE() << "no exception";
        } catch (const GraphicsException& e) {
            const std::string m = std::to_string(maximum);
            EXPECT_EQ(messageOf(e), "Texture is too large: " + std::to_string(w) + "x" +
                                        std::to_string(h) + ", maximum supported size: " + m + "x" +
                                        m);
        }
    }
    EXPECT_EQ(calls.count("GenTextures"), 0);
}

// X8R8G8B8 is refused even though A8R8G8B8 is accepted and stored in another order. The message
// names the format that was asked for.
TEST_F(TEXTURE_TEST, FormatsWithoutAGLFormatAreRefused) {
    struct Case {
        SurfaceFormat::SurfaceFormatType format;
        const char* message;
    };
    const Case cases[] = {
        {SurfaceFormat::SURFACE_DXT1, "Unsupported texture format: DXT1"},
        {SurfaceFormat::SURFACE_X8R8G8B8, "Unsupported texture format: X8R8G8B8"},
        {SurfaceFormat::SURFACE_A32B32G32R32F, "Unsupported texture format: A32B32G32R32F"},
        {SurfaceFormat::SURFACE_D16, "Unsupported texture format: D16"},
    };
    GLCallCounter calls;
    for (const Case& c : cases) {
        try {
            make(4, 4, 0, c.format);
            ADD_FAILURE() << c.message;
        } catch (const GraphicsException& e) {
            EXPECT_EQ(messageOf(e), c.message);
        }
    }
    EXPECT_EQ(calls.count("GenTextures"), calls.count("DeleteTextures")) << "nothing is left";
}

// A 4x4 texture has 2 levels below the base, so 3 is one too many, and for 1x1 even 1 is. A
// negative count is refused as well.
TEST_F(TEXTURE_TEST, AMipCountOutsideTheChainIsRefusedBeforeAnythingIsMade) {
    GLCallCounter calls;
    for (auto [w, h, mips] : {std::tuple{4, 4, -1}, {4, 4, 3}, {1, 1, 1}}) {
        EXPECT_THROW(make(w, h, mips, SurfaceFormat::SURFACE_A8B8G8R8), GraphicsException)
            << w << "x" << h << " mips " << mips;
    }
    EXPECT_EQ(calls.count("GenTextures"), 0);
}

// A read lock is accepted but gives no access to the pixels: getData throws for plain textures and
// render targets alike. The refused write lock must leave the texture usable, as the read lock
// that follows shows.
TEST_F(TEXTURE_TEST, OnlyReadLocksAndNoReadBack) {
    lang::Ptr<GL_Texture> texture = make(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8);
    lang::Ptr<GL_Texture> target =
        make(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8, Context::USAGE_RENDERTARGET);
    try {
        texture->lock(ContextObject::LOCK_WRITE);
        FAIL();
    } catch (const lang::Exception& e) {
        EXPECT_EQ(messageOf(e), "Only LOCK_READ is supported when locking texture");
    }
    texture->lock(ContextObject::LOCK_READ);
    texture->unlock();
    EXPECT_EQ(texture->width(), 4);
    for (GL_Texture* t : {texture.ptr(), target.ptr()}) {
        void* data = nullptr;
        int size = 0;
        try {
            t->getData(&data, &size);
            ADD_FAILURE();
        } catch (const lang::Exception& e) {
            EXPECT_EQ(messageOf(e), "Texture readback is not supported by OpenGL ES");
        }
    }
    EXPECT_EQ(texture->rect(), Rect(0, 0, 4, 4));
}

TEST_F(TEXTURE_TEST, ACompressedUploadReplacesTheWholeLevel) {
    struct Upload {
        GLint level;
        GLenum format;
        GLsizei w, h, size;
    };
    // Static because the replacement function is a lambda without captures and can reach no local
    // variable. It is cleared first, since it survives when the test is repeated in the same
    // process.
    static std::vector<Upload> s_uploads;
    s_uploads.clear();
    // Replaces the table entry so that the arguments are recorded and no driver support for the
    // format is needed.
    auto saved = gl.CompressedTexImage2D;
    gl.CompressedTexImage2D = [](GLenum, GLint level, GLenum format, GLsizei w, GLsizei h, GLint,
                                 GLsizei size, const void*) {
        s_uploads.push_back({level, format, w, h, size});
    };
    lang::Ptr<GL_Texture> texture = make(32, 32, 0, SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP);
    std::vector<uint8_t> data(512);
    // Both uploads are recorded as a 16x16 level 0, so the offset of 16 has no effect on the call.
    // At 4 bits per pixel a row takes 16 * 4 / 8 = 8 bytes, the pitch, and the whole upload 128.
    texture->blt(16, 0, data.data(), 8, 0, 16, 16, texture->format());
    texture->blt(0, 0, data.data(), 8, 0, 16, 16, texture->format());
    // Restored before the first ASSERT, which would leave the function early and keep the
    // replacement in the table for later tests.
    gl.CompressedTexImage2D = saved;
    ASSERT_EQ(s_uploads.size(), 2u);
    for (const Upload& u : s_uploads) {
        EXPECT_EQ(u.level, 0);
        EXPECT_EQ(u.format, 0x8C02u);
        EXPECT_EQ(u.w, 16);
        EXPECT_EQ(u.h, 16);
        EXPECT_EQ(u.size, 16 * 16 * 4 / 8);
    }
}

// Without the driver's extension the texture is created as R5G6B5 instead. The second case cuts
// the end off the extension name and must not count as support.
TEST_F(TEXTURE_TEST, Etc1StaysCompressedOnlyWhereTheDriverTakesIt) {
    struct Case {
        const char* extensions;
        SurfaceFormat::SurfaceFormatType stored;
    };
    const Case cases[] = {
        {"GL_OES_compressed_ETC1_RGB8_texture", SurfaceFormat::SURFACE_ETC1_RGB_4BPP},
        {"GL_OES_compressed_ETC1_RGB8", SurfaceFormat::SURFACE_R5G6B5},
        {"", SurfaceFormat::SURFACE_R5G6B5}};
    for (const Case& c : cases) {
        test::ExtensionOverride extensions(c.extensions);
        lang::Ptr<GL_Texture> texture = make(4, 4, 0, SurfaceFormat::SURFACE_ETC1_RGB_4BPP);
        EXPECT_EQ(texture->format(), SurfaceFormat(c.stored)) << c.extensions;
    }
    // Mesa decodes ETC1 itself: a block uploads without a GL error.
    lang::Ptr<GL_Texture> texture = make(4, 4, 0, SurfaceFormat::SURFACE_ETC1_RGB_4BPP);
    // One 4x4 block at 4 bits per pixel is 4 * 4 * 4 / 8 = 8 bytes, and the pitch passed below is
    // 4 * 4 / 8 = 2. The overrides ended with the loop, so the driver's own extensions decide
    // here.
    const uint8_t block[8] = {0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    testing::internal::CaptureStdout();
    texture->blt(0, 0, block, 2, 0, 4, 4, texture->format());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A render target owns three GL objects: texture, framebuffer and depth renderbuffer. Deallocating
// sets the ids to 0, so the second call finds nothing to delete.
TEST_F(TEXTURE_TEST, DeallocatingTwiceDeletesEachObjectOnce) {
    lang::Ptr<GL_Texture> target =
        make(8, 8, 0, SurfaceFormat::SURFACE_A8B8G8R8, Context::USAGE_RENDERTARGET);
    EXPECT_NE(target->framebufferId(), 0u);
    EXPECT_NE(target->depthbufferId(), 0u);
    GLCallCounter calls;
    target->deallocate();
    target->deallocate();
    EXPECT_EQ(calls.count("DeleteTextures"), 1);
    EXPECT_EQ(calls.count("DeleteFramebuffers"), 1);
    EXPECT_EQ(calls.count("DeleteRenderbuffers"), 1);
    EXPECT_EQ(target->textureId(), 0u);
    EXPECT_EQ(target->framebufferId(), 0u);
}

// Deleting a texture makes GL drop its bindings in the current context, so the cached slots must
// drop it too. GL may hand out the same name again, and a stale slot would then make bindTexture
// skip a binding that is needed.
TEST_F(TEXTURE_TEST, DestructionUnbindsTheTextureFromEveryUnit) {
    lang::Ptr<GL_Texture> texture = make(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8);
    GL_State::activeTexture(GL_TEXTURE5);
    GL_State::bindTexture(GL_TEXTURE_2D, texture->textureId());
    // Another unit is active at destruction, so clearing just the active one would leave unit 5
    // behind.
    GL_State::activeTexture(GL_TEXTURE2);
    texture.reset();
    EXPECT_EQ(GL_State::sm_current.m_bindedTexture[5], 0u);
    // The clean-up ends with unit 0 active and not the unit the caller had chosen. The GL query
    // below therefore looks at unit 0, and unit 5 is checked through the cache.
    EXPECT_EQ(GL_State::sm_current.m_activeTexture, GLenum(GL_TEXTURE0));
    GLint bound = -1;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

// These are mistakes in the calling code, so they stop the process instead of throwing.
TEST_F(TEXTURE_TEST, ProgrammingErrorsStop) {
    lang::Ptr<GL_Texture> texture = make(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8);
    const uint32_t pixels[16] = {};
    EXPECT_DEATH(texture->blt(0, 0, pixels, 16, 0, 4, 4, SurfaceFormat::SURFACE_R5G6B5),
                 "format == m_format");
    // A row of 4 pixels at 4 bytes needs 16 bytes, so a pitch of 15 is just too small.
    EXPECT_DEATH(texture->blt(0, 0, pixels, 15, 0, 4, 4, texture->format()), "pitch >=");
    // 2 + 4 = 6 runs past the width of 4.
    EXPECT_DEATH(texture->blt(2, 0, pixels, 16, 0, 4, 4, texture->format()), "x \\+ w <=");
    EXPECT_DEATH(texture->blt(0, 0, pixels, 16, 0, 0, 4, texture->format()), "w >= 1");
    EXPECT_DEATH(texture->clear(), "Not implemented!");
    // Two mips are within the chain of an 8x8 texture, which has 3, so it is the combination with
    // a render target that is refused.
    EXPECT_DEATH(make(8, 8, 2, SurfaceFormat::SURFACE_A8B8G8R8, Context::USAGE_RENDERTARGET),
                 "mipcount > 1 && isRenderTarget");
    EXPECT_DEATH(make(8, 8, 0, SurfaceFormat::SURFACE_ETC1_RGB_4BPP, 16),
                 "m_format.compressed\\(\\) && isRenderTarget");
}

// Adds a folder that serves as the bundle root during a test, so createTexture can load images by
// plain name.
class TextureFileTest : public TextureTest {
protected:
    // The API number and the test name are part of the path, so the builds for both APIs and
    // different tests do not share a folder.
    std::string m_dir = testing::TempDir() + "gles" + std::to_string(GR_GL_API) + "-" +
                        testing::UnitTest::GetInstance()->current_test_info()->name();

    void SetUp() override {
        ASSERT_EQ(std::system(("mkdir -p " + m_dir).c_str()), 0);
        io::detail::setBundlePath(m_dir);
    }
    // Also puts the bundle root back to the working directory, as it is global and would otherwise
    // point later tests at a deleted folder.
    void TearDown() override {
        std::system(("rm -rf " + m_dir).c_str());
        io::detail::setBundlePath(".");
    }
    // Runs ImageMagick's command line tool. A failed ASSERT in here returns from this helper only;
    // the calling test is marked as failed but goes on.
    void convert(const std::string& arguments) {
        ASSERT_EQ(std::system(("convert " + arguments).c_str()), 0) << arguments;
    }
};
using GL_SUITE(TextureFileTest) = TextureFileTest;

TEST_F(GL_SUITE(TextureFileTest), ATextureLoadsFromABundleImage) {
    convert("-size 8x4 xc:'rgba(0,0,255,1)' PNG32:" + m_dir + "/blue.png");
    // Loading prints a line to stdout, which is captured for the checks below.
    testing::internal::CaptureStdout();
    lang::Ptr<Texture> loaded = m_context->createTexture("blue.png");
    const std::string log = testing::internal::GetCapturedStdout();
    GL_Texture& texture = static_cast<GL_Texture&>(*loaded);
    EXPECT_EQ(texture.getName(), "blue.png");
    EXPECT_EQ(texture.width(), 8);
    EXPECT_EQ(texture.height(), 4);
    // The file's own format is the reader's to name; either way it is stored as A8B8G8R8.
    EXPECT_EQ(log.rfind("Loading texture blue.png: 8x4 ", 0), 0u) << log;
    EXPECT_TRUE(log.ends_with(" (as A8B8G8R8) mips: 0\n")) << log;
    // The last texel, (7, 3), is read to show that the whole image arrived and not just its first
    // row.
    EXPECT_EQ(texel(texture, 0, 7, 3), 0x0000FFFFu);
    EXPECT_EQ(m_context->statistics().textureCount, 1);
    // Four bytes per pixel for the stored format and no mips: 8 * 4 * 4 = 128.
    EXPECT_EQ(m_context->statistics().textureBytes, 8 * 4 * 4);
}

TEST_F(GL_SUITE(TextureFileTest), AMissingOrDamagedFileMakesNoTexture) {
    convert("-size 8x4 xc:red PNG32:" + m_dir + "/whole.png");
    // The PNG signature and header chunk take 33 bytes, so a file cut at 60 still starts like a
    // valid image and then ends early. That tests a different failure from a file that cannot be
    // opened.
    ASSERT_EQ(std::system(("head -c 60 " + m_dir + "/whole.png > " + m_dir + "/cut.png").c_str()),
              0);
    EXPECT_THROW(m_context->createTexture("missing.png"), io::IOException);
    EXPECT_THROW(m_context->createTexture("cut.png"), io::IOException);
    // Neither failure may leave a texture in the context's statistics.
    EXPECT_EQ(m_context->statistics().textureCount, 0);
}

} // namespace
} // namespace gr::GR_GL_NAMESPACE
