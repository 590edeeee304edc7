/*
 * Implements the rendering context for both OpenGL ES back ends: it creates shaders, textures,
 * images and primitives, and controls viewport, clipping, render target, clearing, capture and
 * presenting. Drawing is queued in a batcher, so methods that change where or how queued geometry
 * lands flush it first. Rectangles have their origin at the top left and are flipped against the
 * height of the current target before they reach GL. With texture shadowing on, created textures
 * are also listed, so that hibernateContext can free them and resumeContext can rebuild them.
 * Under ES 1.1 the context also combines the world and view matrices.
 */
#include "gr/gl/GL_Context.h"

#include "gr/GraphicsException.h"
#include "gr/Image.h"
#include "gr/Shader.h"
#include "gr/gl/GL_Error.h"
#include "gr/gl/GL_Extensions.h"
#include "gr/gl/GL_Functions.h"
#include "gr/gl/GL_Image.h"
#include "gr/gl/GL_Primitive.h"
#include "gr/gl/GL_Shader.h"
#include "gr/gl/GL_Shader_Default.h"
#include "gr/gl/GL_Texture.h"
#include "gr/gl/GL_createContext.h"
#include "img/ImageReader.h"
#include "img/ImageWriter.h"
#include "io/ByteArrayOutputStream.h"
#include "io/PathName.h"
#include "io/std/BundleInputStream.h"
#include "io/std/FileOutputStream.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "platform/EAGL/EAGLBackbuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace gr::GR_GL_NAMESPACE {

namespace {

int roundUpTo32(int n) {
    return (n + 31) & ~31;
}

/// Index counts grow in steps of 32 too; a triangle list needs whole triangles, so its
/// steps are 96.
int roundUpIndices(Primitive::PrimType type, int n) {
    // 96 is the smallest common multiple of 32 and 3: 100 indices become 195 / 96 * 96 = 192 for a
    // triangle list and 128 for the other types.
    return type == Primitive::PRIM_TRILIST ? (n + 95) / 96 * 96 : roundUpTo32(n);
}

/// Lets go of a new object without deleting it, for a caller that takes it with a
/// count of 0.
template <class T>
T* detach(lang::Ptr<T>& holder) {
    T* object = holder.ptr();
    // Taken before the holder lets go, so that the count cannot reach 0 inside reset and destroy
    // the object.
    object->addReference();
    holder.reset();
    object->releaseReference();
    return object;
}

// Reads levels 0 to mipCount of the file in format into target; returns the bytes of the
// levels below the top one.
template <class Target>
int readLevels(img::ImageReader& reader, int mipCount, const SurfaceFormat& format,
               Target& target) {
    // The top level is left out of the sum because the create methods have already added it to the
    // statistics. mipCount is the number of levels below the top, so the loop runs mipCount + 1
    // times.
    int lowerBytes = 0;
    for (int level = 0; level <= mipCount; ++level) {
        const int w = reader.surfaceWidth();
        const int h = reader.surfaceHeight();
        // readSurface writes every byte, so the buffer is not cleared first.
        const std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(format.getMemoryUsage(w, h))]);
        const int pitch = format.getMemoryUsage(w, 1);
        reader.readSurface(buffer.get(), pitch, w, h, format, nullptr, SurfaceFormat());
        target.blt(0, 0, buffer.get(), pitch, level, w, h, format);
        if (level > 0)
            lowerBytes += format.getMemoryUsage(w, h);
    }
    return lowerBytes;
}

} // namespace

Context* GL_createContext(int width, int height, Context::OrientationType orientation,
                          void (*present)()) {
    // The context stores its sides already turned to the orientation; reset swaps in the same way,
    // so both take unturned sizes.
    if (Context::swapsSides(orientation))
        std::swap(width, height);
#if GR_GL_API == 1
    // ES 1.1 has no effect files to fall back on: createShader only clones registered templates,
    // so they are made before the context is handed out. The Ptr frees the context if that throws.
    lang::Ptr<GL_Context> context = new GL_Context(width, height, orientation, present);
    createShadersTemplates(context.ptr());
    return detach(context);
#else
    return new GL_Context(width, height, orientation, present);
#endif
}

GL_Context::GL_Context(int width, int height, OrientationType orientation,
                       void (*presentCallback)())
    : m_batcher(this), m_width(width), m_height(height), m_orientation(orientation),
      m_presentCallback(presentCallback) {
    // Must come first, because the state calls below need the loaded GL entry points.
    loadGLFunctions();
    GL_State::frontFace(GL_CW);
    GL_State::enable(GL_DEPTH_TEST);
    GL_State().begin(true);
    setViewport(Rect(0, 0, m_width, m_height));
}

GL_Context::~GL_Context() {
    // The batcher was given this context, so it is reset while the other members still exist.
    m_batcher.reset();
}

Context::PlatformType GL_Context::platform() const {
    return GR_GL_API == 1 ? PLATFORM_GLES1 : PLATFORM_GLES2;
}

Shader* GL_Context::createShader(const std::string& name, int flags) {
    (void)flags;
    // Templates are keyed by base name alone; the directory matters only for finding the effect
    // file under ES 2.0.
    const std::string key = io::PathName(name).basename();
    auto it = m_shaderTemplates.find(key);
#if GR_GL_API == 1
    if (it == m_shaderTemplates.end())
        lang::throwError(GraphicsException(lang::Format("Shader template {0} not found", name)));
    return it->second->clone();
#else
    if (it != m_shaderTemplates.end())
        return it->second->clone();
    // The first material of a key is read from its effect file and kept as the template.
    const std::string file = io::PathName(io::PathName(name).directory(), key + ".fx").path();
    lang::Ptr<Shader> material = new GL_Shader(this, key, file, flags);
    // The map's reference keeps the material alive after the local Ptr is gone. This first caller
    // gets the template itself, and later calls with the same key get clones.
    m_shaderTemplates[key] = material;
    return material.ptr();
#endif
}

#if GR_GL_API == 1
void GL_Context::addShaderTemplate(Shader* shader) {
    m_shaderTemplates[shader->name()] = shader;
}
#endif

// The texture may get a different format from the one asked for, so callers that upload pixels
// must read format() back, as the file loader does. Only the top level is counted in textureBytes
// here.
Texture* GL_Context::createTexture(int w, int h, int mipLevels, const SurfaceFormat& fmt,
                                   int usageFlags) {
    const SurfaceFormat format = convertToCompatibleSurfaceFormat(fmt);
    GL_Texture* texture = new GL_Texture(this, w, h, mipLevels, format, usageFlags);
    statistics().textureCount += 1;
    statistics().textureBytes += format.getMemoryUsage(w, h);
    // This list is what hibernateContext and resumeContext walk; removeTexture takes entries out
    // again.
    if (isTextureShadowingEnabled())
        m_textures.push_back(texture);
    return texture;
}

Texture* GL_Context::createTexture(const std::string& file) {
    lang::Ptr<io::InputStream> in = new io::BundleInputStream(file);
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(in, io::guessFileFormat(file));
    const int mipCount = reader->mipLevels() - 1;
    // Held by a Ptr until the levels are read, so a failing read releases the texture; detach then
    // hands it to the caller.
    lang::Ptr<Texture> texture = createTexture(reader->surfaceWidth(), reader->surfaceHeight(),
                                               mipCount, reader->format(), USAGE_STATIC);
    texture->setName(file);
    const SurfaceFormat format = texture->format();
    lang::Debug::printf("Loading texture %s: %dx%d %s (as %s) mips: %d\n", file.c_str(),
                        reader->surfaceWidth(), reader->surfaceHeight(),
                        reader->format().toString(), format.toString(), mipCount);
    statistics().textureBytes += readLevels(*reader, mipCount, format, *texture);
    return detach(texture);
}

BaseTexture* GL_Context::createCubeTexture(const std::string&) {
    lang::throwError(GraphicsException(lang::Format("Cube textures not supported")));
}

// The name does not open anything: it serves to guess the file format and to label the texture.
// Pixels come from the stream alone.
Image* GL_Context::createImage(io::InputStream& stream, const std::string& name) {
    lang::Ptr<io::InputStream> in = new io::InputStream(stream);
    lang::Ptr<img::ImageReader> reader = new img::ImageReader(in, io::guessFileFormat(name));
    const int mipCount = reader->mipLevels() - 1;
    lang::Ptr<Image> image = createImage(reader->surfaceWidth(), reader->surfaceHeight(), mipCount,
                                         reader->format(), USAGE_STATIC);
    Texture* texture = image->getTexture();
    texture->setName(name);
    const SurfaceFormat format = image->format();
    lang::Debug::printf("Loading image %s: %dx%d %s (as %dx%d %s) mips: %d\n", name.c_str(),
                        reader->surfaceWidth(), reader->surfaceHeight(),
                        reader->format().toString(), texture->width(), texture->height(),
                        format.toString(), mipCount);
    statistics().imageBytes += readLevels(*reader, mipCount, format, *image);
    return detach(image);
}

Image* GL_Context::createImage(int w, int h, int mipLevels, const SurfaceFormat& fmt,
                               UsageFlags usage) {
    const SurfaceFormat format = convertToCompatibleSurfaceFormat(fmt);
    GL_Image* image = new GL_Image(this, w, h, mipLevels, format, usage);
    statistics().imageCount += 1;
    statistics().imageBytes += format.getMemoryUsage(w, h);
    return image;
}

Primitive* GL_Context::createPrimitive(Primitive::PrimType type, const VertexFormat& vf,
                                       int vertices, int indices, UsageFlags usage) {
    return new GL_Primitive(this, type, vf, vertices, indices, usage);
}

// Returns the first pooled primitive that is large enough, not the closest fit, so the result can
// hold more than was asked for. The same object is handed out again for a matching request, so its
// contents last only until the next user fills it. A new triangle list for 100 vertices and 150
// indices is made with 128 and 192, which lets slightly larger requests reuse it.
Primitive* GL_Context::getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& vf,
                                           int vertices, int indices) {
    for (const lang::Ptr<GL_Primitive>& p : m_dynamicPrimitives) {
        if (p->vertexFormat() == vf && p->type() == type && p->vertices() >= vertices &&
            p->indices() >= indices)
            return p.ptr();
    }
    lang::Ptr<GL_Primitive> primitive = new GL_Primitive(
        this, type, vf, roundUpTo32(vertices), roundUpIndices(type, indices), USAGE_DYNAMIC);
    m_dynamicPrimitives.push_back(primitive);
    return primitive.ptr();
}

int GL_Context::targetHeight() const {
    return m_renderTarget ? m_renderTarget->height() : m_height;
}

void GL_Context::setViewport(const Rect& rect) {
    m_batcher.flush();
    m_viewport = rect;
    // GL measures y from the bottom edge: on a target 480 high, a rectangle from top 20 to bottom
    // 120 starts at y = 480 - 120 = 360 and is 100 high.
    GL_State::viewport(rect.left, targetHeight() - rect.bottom, rect.right - rect.left,
                       rect.bottom - rect.top);
}

// Leaves the scissor test enabled. Queued geometry is flushed first so that it is still cut by the
// old rectangle.
void GL_Context::setClipRect(const Rect& rect) {
    m_batcher.flush();
    GL_State::enable(GL_SCISSOR_TEST);
    GL_State::scissor(rect.left, targetHeight() - rect.bottom, rect.right - rect.left,
                      rect.bottom - rect.top);
}

// Null selects the screen. The target must be a GL_Texture of this back end, as the cast is
// unchecked. The viewport is reset to the whole target, so a caller wanting a smaller one sets it
// afterwards.
void GL_Context::setRenderTarget(Texture* target) {
    m_batcher.flush();
    // Set after the flush, which still draws into the old target, and before setViewport, which
    // flips y by the new target's height.
    m_renderTarget = target;
    // EAGL provides no default framebuffer, so the screen is a framebuffer object with its own id
    // rather than 0.
    GLuint framebuffer = EAGLBackbufferFrameBuffer;
    int w = m_width;
    int h = m_height;
    if (target) {
        framebuffer = static_cast<GL_Texture*>(target)->framebufferId();
        w = target->width();
        h = target->height();
    }
    gl.BindFramebuffer(glenum::FRAMEBUFFER, framebuffer);
    checkGLError("setRenderTarget");
    setViewport(Rect(0, 0, w, h));
}

void GL_Context::setPerspectiveProjection(float fov, float front, float back, float k) {
    math::float4x4 m;
    m.setPerspectiveProjection(fov, front, back, k);
    setProjection(m);
}

void GL_Context::setOrthographicProjection() {
    setProjection(math::float4x4(1.f));
}

void GL_Context::setProjection(const math::float4x4& proj) {
    // Under ES 2.0 this stored copy is the only effect; ES 1.1 also loads the matrix into the
    // fixed pipeline and leaves the matrix mode at GL_PROJECTION.
    m_projection = proj;
#if GR_GL_API == 1
    GL_State::setMatrixMode(GL_PROJECTION);
    GL_State::loadMatrixf(proj);
#endif
}

void GL_Context::reset(int w, int h) {
    if (swapsSides(m_orientation))
        std::swap(w, h);
    if (w == m_width && h == m_height)
        return;
    m_width = w;
    m_height = h;
    setViewport(Rect(0, 0, m_width, m_height));
}

void GL_Context::present() {
    // Queued drawing has to reach GL before the callback shows the frame.
    m_batcher.flush();
    if (m_presentCallback)
        m_presentCallback();
}

void GL_Context::flush() {
    m_batcher.flush();
}

void GL_Context::clear(unsigned color, bool clearColor, bool clearDepth, bool clearStencil) {
    // glClear obeys the scissor rectangle but not the viewport, so the 2D clip bounds the cleared
    // area. This call also flushes the batcher, so earlier drawing is not lost on top of the
    // clear.
    setClipRect(m_renderState2D.clip);
    GLbitfield mask = 0;
    if (clearColor) {
        float rgba[4] = {};
        const uint32_t argb = color;
        // Turns the packed ARGB value into four floats in the order R, G, B, A: opaque red,
        // 0xFFFF0000, becomes 1, 0, 0, 1.
        SurfaceFormat(SurfaceFormat::SURFACE_A32B32G32R32F)
            .copyPixels(rgba, SurfaceFormat(), nullptr, SurfaceFormat::SURFACE_A8R8G8B8, &argb,
                        SurfaceFormat(), nullptr, 1);
        GL_State::clearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        // glClear leaves the depth buffer alone while depth writes are masked, so they are
        // switched on for the clear. They are off afterwards, whatever they were before.
        GL_State::depthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask) {
        gl.Clear(mask);
        checkGLError("clear");
        // Handed to the driver at once: a software rasteriser then clears on its own
        // threads while the frame's drawing is still being built.
        gl.Flush();
        checkGLError("clear");
    }
    if (clearDepth)
        GL_State::depthMask(false);
}

void GL_Context::flipWindingOrder() {
    // Queued triangles were built for the old winding and must be drawn before it changes. A
    // second call restores the first order.
    m_batcher.flush();
    m_frontFace = m_frontFace == GL_CCW ? GL_CW : GL_CCW;
    GL_State::frontFace(m_frontFace);
}

namespace {

// A target without pixels has nothing to capture, and no image file can hold it.
void checkCaptureSize(int w, int h) {
    if (w <= 0 || h <= 0)
        lang::throwError(
            GraphicsException(lang::Format("Cannot capture an empty target ({0}x{1})", w, h)));
}

} // namespace

void GL_Context::capture(const std::string& file) {
    // Encoded in memory first, so a capture that throws does not create or truncate the file.
    io::ByteArrayOutputStream encoded(0);
    capture(encoded, io::guessFileFormat(file));
    io::FileOutputStream out(file);
    const std::vector<unsigned char>& bytes = encoded.data();
    out.write(bytes.data(), static_cast<int>(bytes.size()));
}

void GL_Context::capture(io::OutputStream& out, io::FileFormat fmt) {
    m_batcher.flush();
    const int w = m_renderTarget ? m_renderTarget->width() : m_width;
    const int h = m_renderTarget ? m_renderTarget->height() : m_height;
    checkCaptureSize(w, h);
    // Widened to size_t before multiplying, so large targets do not overflow an int. Four bytes
    // per pixel also keep rows free of padding under GL's default pack alignment of 4.
    const size_t rowBytes = size_t(w) * 4;
    std::vector<uint8_t> read(rowBytes * size_t(h), 0);
    std::vector<uint8_t> rows(rowBytes * size_t(h), 0);
    gl.ReadPixels(m_viewport.left, h - m_viewport.bottom, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                  read.data());
    checkGLError("capture");
    // GL reads bottom row first; images start with the top row.
    for (int y = 0; y < h; ++y)
        std::memcpy(&rows[size_t(y) * rowBytes], &read[size_t(h - 1 - y) * rowBytes], rowBytes);
    img::ImageWriter::write(out, fmt, rows.data(), w, h, SurfaceFormat::SURFACE_A8B8G8R8,
                            SurfaceFormat::SURFACE_A8B8G8R8);
}

// Reuses the stream overload with RAW output, so flushing and row flipping happen there. A null
// image is replaced by a new one of the target's size without lower mip levels.
Image* GL_Context::capture(Image* image) {
    const int w = m_renderTarget ? m_renderTarget->width() : m_width;
    const int h = m_renderTarget ? m_renderTarget->height() : m_height;
    checkCaptureSize(w, h);
    io::ByteArrayOutputStream bytes(w * h * 4);
    capture(bytes, io::FileFormat::RAW);
    if (!image)
        image = createImage(w, h, 0, SurfaceFormat::SURFACE_A8B8G8R8, USAGE_STATIC);
    const SurfaceFormat format = image->format();
    image->blt(0, 0, bytes.data().data(), format.getMemoryUsage(w, 1), 0, w, h, format);
    return image;
}

// Does nothing without shadowing, since the textures could not be refilled later. They are unbound
// from every tracked unit before being freed, and glFinish returns only when GL has carried it all
// out.
void GL_Context::hibernateContext() {
    if (!isTextureShadowingEnabled())
        return;
    for (int unit = 0; unit < GL_State::TEXTURE_UNITS; ++unit) {
        GL_State::activeTexture(GL_TEXTURE0 + GLenum(unit), true);
        GL_State::bindTexture(GL_TEXTURE_2D, 0, true);
    }
    GL_State::activeTexture(GL_TEXTURE0, true);
    for (GL_Texture* texture : m_textures)
        texture->deallocate();
    gl.Finish();
    checkGLError("hibernateContext");
}

void GL_Context::resumeContext() {
    if (!isTextureShadowingEnabled())
        return;
    for (GL_Texture* texture : m_textures) {
        // The storage must exist before the shadows can be replayed into it.
        texture->allocate();
        texture->replayShadows();
    }
    gl.Finish();
    checkGLError("resumeContext");
}

void GL_Context::saveCachedState(const std::string& name) {
    m_cachedStates[name] = GL_State::sm_current;
}

// Replaces only the cached record and makes no GL call, so GL itself must already be in the saved
// state. An unknown name changes nothing.
void GL_Context::restoreCachedState(const std::string& name) {
    auto it = m_cachedStates.find(name);
    if (it != m_cachedStates.end())
        GL_State::sm_current = it->second;
}

void GL_Context::resetCachedState() {
    GL_State::reset();
}

void GL_Context::removeTexture(Texture* texture) {
    // Walking backwards means an erase shifts only entries already visited. A texture that is not
    // listed is ignored.
    for (size_t i = m_textures.size(); i-- > 0;) {
        if (m_textures[i] == texture)
            m_textures.erase(m_textures.begin() + std::ptrdiff_t(i));
    }
}

bool GL_Context::isExtensionSupported(const char* name) const {
    // The namespace qualifier picks the free function; the bare name would call this method again.
    return GR_GL_NAMESPACE::isExtensionSupported(name);
}

#if GR_GL_API == 1

void GL_Context::setWorldMatrix(const math::float4x4& world) {
    // The product with the view matrix is put off until applyModelViewMatrix, so several changes
    // cost one multiplication.
    m_world = world;
    m_modelViewDirty = true;
}

void GL_Context::setViewMatrix(const math::float4x4& view) {
    m_view = view;
    m_modelViewDirty = true;
}

void GL_Context::applyViewMatrix() {
    GL_State::setMatrixMode(GL_MODELVIEW);
    GL_State::loadMatrixf(m_view);
}

// Loads view * world with a uniform scale (x) and an offset (y, z, w) applied to the vertex first:
// p becomes modelView * (scale * p + offset). With an identity model-view, scale 0.5 and offset
// 10, a coordinate of 4 lands at 12. The cached m_modelView stays free of scaleBias, so primitives
// with different values can share it.
void GL_Context::applyModelViewMatrix(const math::float4& scaleBias) {
    if (m_modelViewDirty) {
        m_modelView = m_view * m_world;
        m_modelViewDirty = false;
    }
    const float s = scaleBias.x;
    math::float4x4 m;
    for (int r = 0; r < 4; ++r) {
        const float* mv = m_modelView[r];
        m[r][0] = s * mv[0];
        m[r][1] = s * mv[1];
        m[r][2] = s * mv[2];
        // The translation column is the model-view matrix applied to the offset, which is not
        // multiplied by the scale.
        m[r][3] = mv[3] + mv[0] * scaleBias.y + mv[1] * scaleBias.z + mv[2] * scaleBias.w;
    }
    GL_State::setMatrixMode(GL_MODELVIEW);
    GL_State::loadMatrixf(m);
}

#endif

} // namespace gr::GR_GL_NAMESPACE
