#pragma once

#include "gr/Context.h"
#include "gr/DIPrimitive.h"
#include "gr/gl/GL_Backend.h"
#include "lang/Ptr.h"

namespace gr::GR_GL_NAMESPACE {

class GL_Context;

/// Whether the driver offers buffer objects for primitives; set by every primitive's
/// constructor from the extension string.
extern bool s_hasVBOsupport;

/// A primitive of the back end: its system-memory data mirrored into GL buffer objects
/// at every write unlock, or, when dynamic (or without buffer-object support), sent from
/// client memory at every draw. Draws its vertex or index range with the material's
/// current pass.
class GL_Primitive : public DIPrimitive {
public:
    static constexpr GLuint INVALID_BUFFER = 0;

    GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format, int vertices,
                 int indices, int usage);
    ~GL_Primitive() override;

    GL_Primitive(const GL_Primitive&) = delete;
    GL_Primitive& operator=(const GL_Primitive&) = delete;

    void allocate(const VertexFormat& format, int vertices, int indices) override;
    void deallocate() override;

    void lock(LockType type) override;
    /// Uploads everything after a write lock of a buffer-object primitive.
    void unlock() override;

    void setShader(Shader* shader) override;
    Shader* shader() const override { return m_shader.ptr(); }
    PrimType type() const override { return m_type; }

    /// Sorts when the material asks for it, binds the data, draws and counts. The caller
    /// has begun the material's pass.
    void render() override;

    bool isDynamic() const { return m_usage == Context::USAGE_DYNAMIC; }
    GLuint indexBuffer() const { return m_ibuffer; }
    GLuint vertexBuffer(VertexFormat::DataType dt) const { return m_vbuffers[dt]; }

private:
    GL_Context* m_context;
    lang::Ptr<Shader> m_shader;
    GLuint m_ibuffer = INVALID_BUFFER;
    GLuint m_vbuffers[12] = {};
    PrimType m_type;
    int m_lockType = 0;
    int m_usage;

    void upload();
    void sortTriangles();
    void deleteBuffer(GLenum target, GLuint& buffer);
};

} // namespace gr::GR_GL_NAMESPACE
