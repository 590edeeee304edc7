/*
 * Feeds a primitive's vertex and index arrays to GL, from one buffer object per vertex data type
 * or straight from client memory when dynamic. Releasing a write lock runs upload(), which fills
 * the buffers that allocate() named. render() then sorts if the material asks, points the
 * program's attributes or the fixed-function arrays at the data, draws the index or vertex range
 * and disables the arrays again. Buffer bindings go through GL_State, whose cached values decide
 * later binds, so a direct GL bind would leave the cache wrong.
 */
#include "gr/gl/GL_Primitive.h"

#include "gr/Shader.h"
#include "gr/gl/GL_Context.h"
#include "gr/gl/GL_Error.h"
#include "gr/gl/GL_Extensions.h"
#include "gr/gl/GL_Functions.h"
#include "gr/gl/GL_Shader_Platform.h"
#include "gr/gl/GL_State.h"
#include "lang/Assert.h"

#include <cstdint>

namespace gr::GR_GL_NAMESPACE {

bool s_hasVBOsupport = false;

namespace {

// The header sizes m_vbuffers with a literal 12 while the loops here index it up to DT_SIZE, so a
// new data type must change both.
static_assert(VertexFormat::DT_SIZE == 12, "one buffer per vertex data type");

bool hasBufferObjects() {
    if (isExtensionSupported("GL_ARB_vertex_buffer_object"))
        return true;
    return isExtensionSupported("GL_OES_vertex_buffer_object");
}

// Divides the format's bytes by its dimension to get the size of one component: 12 bytes over 3
// components gives 4, hence GL_FLOAT. One-byte components are signed except in the diffuse colour,
// whose 4 bytes over 4 components give GL_UNSIGNED_BYTE.
GLenum componentType(VertexFormat::DataType dt, VertexFormat::DataFormat df) {
    const int bytes = VertexFormat::getDataSize(df) / VertexFormat::getDataDim(df);
    LANG_ASSERT(bytes >= 1 && bytes <= 4 && bytes != 3);
    switch (bytes) {
    case 1:
        return dt == VertexFormat::DT_DIFFUSE ? GL_UNSIGNED_BYTE : GL_BYTE;
    case 2:
        return GL_SHORT;
    default:
        return GL_FLOAT;
    }
}

GLenum glMode(Primitive::PrimType type) {
    switch (type) {
    case Primitive::PRIM_POINTLIST:
        return GL_POINTS;
    case Primitive::PRIM_LINELIST:
        return GL_LINES;
    case Primitive::PRIM_LINESTRIP:
        return GL_LINE_STRIP;
    case Primitive::PRIM_TRILIST:
        return GL_TRIANGLES;
    case Primitive::PRIM_TRISTRIP:
        return GL_TRIANGLE_STRIP;
    case Primitive::PRIM_TRIFAN:
        return GL_TRIANGLE_FAN;
    }
    LANG_ASSERT(!"Unsupported primitive type");
}

#if GR_GL_API == 2
/// Where the program of the active material pass takes the data type's attribute, or
/// -1. The attribute variables are named after the data types. A program that a pass
/// put in use without a program object of the back end is asked directly.
GLint attributeLocation(VertexFormat::DataType dt) {
    if (const GL_Shader_Platform* program = GL_Shader_Platform::sm_currentPlatformShader)
        return program->attributeLocation(dt);
    const GLuint program = GL_State::sm_current.m_program;
    // Without a program no attribute has a location, and asking GL about program 0 would raise a
    // GL error.
    if (program == 0)
        return -1;
    const GLint location = gl.GetAttribLocation(program, VertexFormat::toString(dt));
    checkGLError("render");
    return location;
}
#endif

} // namespace

GL_Primitive::GL_Primitive(GL_Context* context, PrimType type, const VertexFormat& format,
                           int vertices, int indices, int usage)
    : m_context(context), m_type(type), m_usage(usage) {
    s_hasVBOsupport = hasBufferObjects();
    // Forcing the usage to dynamic lets isDynamic() alone choose between client memory and buffers
    // from here on. It has to be settled before allocate() runs, which creates buffer names by it.
    if (!s_hasVBOsupport)
        m_usage = Context::USAGE_DYNAMIC;
    VertexFormat aligned = format;
    aligned.setAlignEach(4);
    setFormat(aligned, vertices, indices);
}

GL_Primitive::~GL_Primitive() {
    // Called here because a virtual call from the base destructor would no longer reach this
    // class's override, and the GL buffers would stay behind.
    deallocate();
    m_shader.reset();
}

void GL_Primitive::allocate(const VertexFormat& format, int vertices, int indices) {
    DIPrimitive::allocate(format, vertices, indices);
    if (isDynamic())
        return;
    // Only names are created here; upload() gives them storage. Without indices m_ibuffer stays
    // INVALID_BUFFER, which upload() takes as having nothing to send.
    if (indices > 0) {
        gl.GenBuffers(1, &m_ibuffer);
        checkGLError("allocate");
        LANG_ASSERT(m_ibuffer != INVALID_BUFFER);
    }
    for (int i = 0; i < VertexFormat::DT_SIZE; ++i) {
        if (!format.hasData(VertexFormat::DataType(i)))
            continue;
        gl.GenBuffers(1, &m_vbuffers[i]);
        checkGLError("allocate");
        LANG_ASSERT(m_vbuffers[i] != INVALID_BUFFER);
    }
}

// Resets the name after deleting it, so a second deallocate() skips the buffer.
void GL_Primitive::deleteBuffer(GLenum target, GLuint& buffer) {
    if (buffer == INVALID_BUFFER)
        return;
    // GL unbinds a deleted buffer; the cache must not keep believing it is bound.
    const GLuint bound = target == GL_ARRAY_BUFFER ? GL_State::sm_current.m_arrayBuffer
                                                   : GL_State::sm_current.m_elementArrayBuffer;
    if (bound == buffer)
        GL_State::bindBuffer(target, 0);
    gl.DeleteBuffers(1, &buffer);
    checkGLError("deallocate");
    buffer = INVALID_BUFFER;
}

void GL_Primitive::deallocate() {
    DIPrimitive::deallocate();
    if (isDynamic())
        return;
    deleteBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibuffer);
    for (GLuint& buffer : m_vbuffers)
        deleteBuffer(GL_ARRAY_BUFFER, buffer);
}

void GL_Primitive::lock(LockType type) {
    m_lockType = type;
}

void GL_Primitive::unlock() {
    // A read-only lock sends nothing. The test is a mask because sortTriangles() locks for reading
    // and writing at once.
    if (!isDynamic() && (m_lockType & LOCK_WRITE))
        upload();
    m_lockType = 0;
}

// Sends the whole of each array again, however little the lock changed. Indices are 16 bits wide,
// so 300 of them take 600 bytes.
void GL_Primitive::upload() {
    if (m_ibuffer != INVALID_BUFFER) {
        unsigned short* indexData = nullptr;
        int pitch = 0;
        getIndexDataPtr(&indexData, &pitch);
        GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibuffer);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, indices() * 2, indexData, GL_STATIC_DRAW);
        checkGLError("unlock");
        // While a buffer is bound, GL reads a client-memory pointer as an offset into it, so none
        // is left bound.
        GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    for (int i = 0; i < VertexFormat::DT_SIZE; ++i) {
        const auto dt = VertexFormat::DataType(i);
        if (!vertexFormat().hasData(dt))
            continue;
        unsigned char* data = nullptr;
        int pitch = 0;
        getVertexDataPtr(dt, &data, &pitch);
        GL_State::bindBuffer(GL_ARRAY_BUFFER, m_vbuffers[i]);
        // The buffer keeps the pitch of the system-memory data, which lets render() pass that same
        // pitch with offset 0.
        gl.BufferData(GL_ARRAY_BUFFER, pitch * vertices(), data, GL_STATIC_DRAW);
        checkGLError("unlock");
        GL_State::bindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void GL_Primitive::setShader(Shader* shader) {
    m_shader = shader;
}

void GL_Primitive::sortTriangles() {
    const Shader::SortType sort = m_shader->sort();
    // Only a triangle list can be reordered freely; in a strip or fan each triangle shares
    // vertices with its neighbours. Fewer than 3 indices make no triangle.
    if (sort == Shader::SORT_NONE || m_type != PRIM_TRILIST || indices() < 3)
        return;
    // The write flag makes the unlock upload the new order when the data lives in buffer objects.
    // Such a primitive is therefore sent in full at each sorted draw.
    ContextObject::Lock lock(this, LockType(LOCK_READ | LOCK_WRITE));
    const math::float4& eye = m_context->sortCameraPosition();
    const math::float3 camera(eye.x, eye.y, eye.z);
    const std::vector<math::float4x4>& bones = m_context->sortBoneMatrices();
    // Without bones the sort gets a null pointer and a count of 0.
    const math::float4x4* boneData = bones.empty() ? nullptr : bones.data();
    const int boneCount = static_cast<int>(bones.size());
    switch (sort) {
    case Shader::SORT_BACKTOFRONT:
        sortBackToFront(camera, m_context->sortWorldTransform(), boneData, boneCount,
                        m_context->sortBuffer());
        break;
    case Shader::SORT_FRONTTOBACK:
        sortFrontToBack(camera, m_context->sortWorldTransform(), boneData, boneCount,
                        m_context->sortBuffer());
        break;
    case Shader::SORT_INSIDEOUT:
        sortInsideOut(m_context->sortBuffer());
        break;
    case Shader::SORT_OUTSIDEIN:
        sortOutsideIn(m_context->sortBuffer());
        break;
    case Shader::SORT_NONE:
        break;
    }
}

void GL_Primitive::render() {
    LANG_ASSERT(shader());
    // Has to come before the bindings below, because its upload leaves both buffer targets
    // unbound.
    sortTriangles();

    // A dynamic primitive passes memory addresses, which GL would take for offsets if an earlier
    // draw had left its vertex buffer bound.
    if (s_hasVBOsupport && isDynamic())
        GL_State::bindBuffer(GL_ARRAY_BUFFER, 0);

    const VertexFormat& vf = vertexFormat();
#if GR_GL_API == 2
    // Remembers which locations were enabled, so that the end of the draw disables exactly those,
    // whatever the program's layout.
    GLint enabledLocations[VertexFormat::DT_SIZE];
    int enabledCount = 0;
#endif
    for (int i = 0; i < VertexFormat::DT_SIZE; ++i) {
        const auto dt = VertexFormat::DataType(i);
        const VertexFormat::DataFormat df = vf.getDataFormat(dt);
        if (df == VertexFormat::DF_NONE)
            continue;
#if GR_GL_API == 1
        // The fixed-function path sends position, normal, diffuse colour and four texture layers;
        // other data in the format is passed over.
        const bool sent = dt == VertexFormat::DT_POSITION || dt == VertexFormat::DT_NORMAL ||
                          dt == VertexFormat::DT_DIFFUSE ||
                          (dt >= VertexFormat::DT_TEX0 && dt <= VertexFormat::DT_TEX3);
        if (!sent)
            continue;
#else
        const GLint location = attributeLocation(dt);
        // A negative location means the program does not use this data, so no array is set up for
        // it.
        if (location < 0)
            continue;
#endif
        unsigned char* data = nullptr;
        int pitch = 0;
        getVertexDataPtr(dt, &data, &pitch);
        const void* pointer = data;
        if (!isDynamic()) {
            // The pointer call below records the buffer bound at that moment, so each data type's
            // buffer is bound just before it. The null pointer then means offset 0 in that buffer.
            GL_State::bindBuffer(GL_ARRAY_BUFFER, m_vbuffers[i]);
            pointer = nullptr;
        }
        const GLenum type = componentType(dt, df);
        const GLint components = VertexFormat::getDataDim(df);
#if GR_GL_API == 1
        switch (dt) {
        case VertexFormat::DT_POSITION:
            GL_State::enableClientState(GL_VERTEX_ARRAY);
            gl.VertexPointer(components, type, pitch, pointer);
            break;
        case VertexFormat::DT_NORMAL:
            GL_State::enableClientState(GL_NORMAL_ARRAY);
            gl.NormalPointer(type, pitch, pointer);
            break;
        case VertexFormat::DT_DIFFUSE:
            GL_State::enableClientState(GL_COLOR_ARRAY);
            gl.ColorPointer(components, type, pitch, pointer);
            break;
        default:
            // Selects the layer that the next two calls act on: DT_TEX2 gives GL_TEXTURE0 + 2.
            GL_State::clientActiveTexture(GL_TEXTURE0 + GLenum(dt - VertexFormat::DT_TEX0));
            GL_State::enableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.TexCoordPointer(components, type, pitch, pointer);
            break;
        }
#else
        gl.EnableVertexAttribArray(GLuint(location));
        checkGLError("render");
        // Byte components are normalised, so a diffuse byte of 255 reaches the shader as 1.0.
        // Shorts arrive as plain numbers, 255 as 255.0.
        gl.VertexAttribPointer(GLuint(location), components, type,
                               type == GL_UNSIGNED_BYTE || type == GL_BYTE ? GL_TRUE : GL_FALSE,
                               pitch, pointer);
        enabledLocations[enabledCount++] = location;
#endif
        checkGLError("render");
    }

#if GR_GL_API == 1
    // The texture matrix of each layer maps (u, v) to (s u + bu, s v + bv).
    const int layers = vf.textureCoordinates();
    for (int layer = 0; layer < layers; ++layer) {
        GL_State::activeTexture(GL_TEXTURE0 + GLenum(layer));
        GL_State::setMatrixMode(GL_TEXTURE);
        if (vertexTextureCoordinateScaleBiasIsIdentity()) {
            GL_State::loadMatrixf(GL_State::IDENTITY);
        } else {
            const math::float4& sb = vertexTextureCoordinateScaleBias();
            // The bias sits in the fourth column, which is multiplied by the coordinate's implicit
            // q of 1. With sb = (0.5, 0.25, 0), u = 1 becomes 0.5 * 1 + 0.25 = 0.75 and v = 1
            // becomes 0.5.
            math::float4x4 m(1.f);
            m[0][0] = sb.x;
            m[1][1] = sb.x;
            m[0][3] = sb.y;
            m[1][3] = sb.z;
            GL_State::loadMatrixf(m);
        }
    }
#endif

    const GLenum mode = glMode(m_type);
    Context::Statistics& stats = m_context->statistics();
    if (indices() > 0) {
        // Client memory is addressed directly, a buffer object by its byte offset.
        uintptr_t base = 0;
        if (isDynamic()) {
            unsigned short* indexData = nullptr;
            int pitch = 0;
            getIndexDataPtr(&indexData, &pitch);
            base = reinterpret_cast<uintptr_t>(indexData);
        }
        if (s_hasVBOsupport)
            GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, isDynamic() ? 0 : m_ibuffer);
        const int count = indexRangeEnd() - indexRangeBegin();
        // Each index takes 2 bytes: the range 6 to 12 starts 12 bytes past the base and draws 6
        // indices, counted as 2 triangles.
        const uintptr_t offset = base + 2 * uintptr_t(indexRangeBegin());
        gl.DrawElements(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
        checkGLError("render");
        stats.primitiveVertices += vertexRangeEnd() - vertexRangeBegin();
        stats.primitiveTriangles += count / 3;
    } else {
        if (s_hasVBOsupport && GL_State::sm_current.m_elementArrayBuffer != 0)
            GL_State::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        const int count = vertexRangeEnd() - vertexRangeBegin();
        gl.DrawArrays(mode, vertexRangeBegin(), count);
        checkGLError("render");
        stats.primitiveVertices += count;
        stats.primitiveTriangles += count - 2;
    }
    stats.primitiveDrawCalls += 1;

#if GR_GL_API == 1
    // An array left enabled would be read by the next draw, whose primitive may have no such data.
    for (int i = 0; i < VertexFormat::DT_SIZE; ++i) {
        const auto dt = VertexFormat::DataType(i);
        if (!vf.hasData(dt))
            continue;
        switch (dt) {
        case VertexFormat::DT_POSITION:
            GL_State::disableClientState(GL_VERTEX_ARRAY);
            break;
        case VertexFormat::DT_NORMAL:
            GL_State::disableClientState(GL_NORMAL_ARRAY);
            break;
        case VertexFormat::DT_DIFFUSE:
            GL_State::disableClientState(GL_COLOR_ARRAY);
            break;
        case VertexFormat::DT_TEX0:
        case VertexFormat::DT_TEX1:
        case VertexFormat::DT_TEX2:
        case VertexFormat::DT_TEX3:
            GL_State::clientActiveTexture(GL_TEXTURE0 + GLenum(dt - VertexFormat::DT_TEX0));
            GL_State::disableClientState(GL_TEXTURE_COORD_ARRAY);
            break;
        default:
            break;
        }
    }
#else
    // Attribute arrays stay enabled across program changes, so a leftover one could point the next
    // draw at data that is gone.
    for (int i = 0; i < enabledCount; ++i) {
        gl.DisableVertexAttribArray(GLuint(enabledLocations[i]));
        checkGLError("render");
    }
#endif
}

} // namespace gr::GR_GL_NAMESPACE
