#pragma once

// Shared by the back-end tests, which are compiled once per API like the back ends.

#include "gr/Primitive.h"
#include "gr/Shader.h"
#include "gr/gl/GL_Functions.h"
#include "gr/gl/GL_State.h"
#include "lang/Ptr.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/EAGL/HeadlessDrawable.h"
#include "platform/EAGL/ViewFramebuffer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace gr::GR_GL_NAMESPACE::test {

/// A current headless GL context of this back end's API with a view framebuffer of
/// the given pixel size bound, and the back end's entry points loaded.
class HeadlessGL {
public:
    HeadlessGL(int width, int height);
    ~HeadlessGL();

    eagl::EAGLContext* context() { return m_context.ptr(); }
    eagl::ViewFramebuffer& view() { return *m_view; }
    eagl::HeadlessDrawable& drawable() { return m_drawable; }

private:
    lang::Ptr<eagl::EAGLContext> m_context;
    eagl::HeadlessDrawable m_drawable;
    std::unique_ptr<eagl::ViewFramebuffer> m_view;
};

void* glEntryAddress(const char* name);

/// One pixel of the bound framebuffer as 0xRRGGBBAA; y counts from the bottom row as
/// in GL.
uint32_t readPixel(int x, int y);

/// What GL itself says of a capability.
bool isEnabled(GLenum cap);

/// An entry point loaded by name, for GL calls the back end itself never makes.
template <class Fn>
Fn glEntry(const char* name) {
    return reinterpret_cast<Fn>(glEntryAddress(name));
}

/// Counts the calls made through the table `gl` while it lives, by entry name
/// ("Viewport", "BindTexture", ...).
class GLCallCounter {
public:
    GLCallCounter();
    ~GLCallCounter();
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    int count(const std::string& name) const;
    /// All calls except GetError, which follows every call.
    int total() const;
    void clear();
};

/// Makes the back end see the given extension string instead of the driver's while it
/// lives.
class ExtensionOverride {
public:
    explicit ExtensionOverride(const char* extensions);
    ~ExtensionOverride();
    ExtensionOverride(const ExtensionOverride&) = delete;
    ExtensionOverride& operator=(const ExtensionOverride&) = delete;

private:
    decltype(GL_Functions::GetString) m_saved;
};

/// A material of one pass that draws vertex colours with culling and depth testing off;
/// in OpenGL ES 2.0 through a program with the attributes DT_POSITION, DT_DIFFUSE and
/// DT_TEX0.
class TestShader : public Shader {
public:
    explicit TestShader(SortType sort = SORT_NONE);
    ~TestShader() override;

    Shader* clone() const override { return new TestShader(m_sort); }
    void setTechnique(const char*) override {}
    bool hasTechnique(const char*) override { return true; }
    void setTexture(ParamType, BaseTexture*) override {}
    void setTexture(const char*, BaseTexture*) override {}
    void setMatrix(ParamType, const math::float4x4&) override {}
    void setMatrix(const char*, const math::float4x4&) override {}
    void setMatrixArray(ParamType, math::float4x4**, int) override {}
    void setVector(ParamType, const math::float4&) override {}
    void setVector(const char*, const math::float4&) override {}
    void setFloat(ParamType, float) override {}
    void setFloat(const char*, float) override {}
    BaseTexture* getTexture(const char*) override { return nullptr; }
    math::float4x4 getMatrix(const char*) override { return math::float4x4(); }
    math::float4 getVector(const char*) override { return math::float4(); }
    float getFloat(const char*) override { return 0.f; }
    int begin() override { return 1; }
    void beginPass(int) override { m_pass.begin(false); }
    void endPass() override {}
    void end() override {}
    void setName(const std::string& name) override { m_name = name; }
    void setSort(SortType sort) override { m_sort = sort; }
    int priority() const override { return 0; }
    SortType sort() const override { return m_sort; }
    bool enabled() const override { return true; }
    const std::string& name() const override { return m_name; }

private:
    SortType m_sort;
    std::string m_name = "test";
    GL_State m_pass;
};

/// Draws prim with its material's single pass.
void draw(Primitive& prim);

} // namespace gr::GR_GL_NAMESPACE::test

// Each test program holds one back end; suite names carry the API so that the two
// programs' tests stay apart in CTest.
#if GR_GL_API == 1
#define GL_SUITE(name) GLES1_##name
#else
#define GL_SUITE(name) GLES2_##name
#endif
