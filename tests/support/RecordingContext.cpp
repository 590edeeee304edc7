/*
 * Turns creating, drawing and setting operations into entries in calls, all appended by record(),
 * which attaches a copy of the current m_state. Setters with a matching getter store the value
 * before recording, so later queries answer as a real context would. The clip rectangle, render
 * target and wireframe flag have no member here and are visible only in their entries. No pixels,
 * files or streams are touched.
 */
#include "RecordingContext.h"

#include <utility>

namespace testsupport {

namespace {
// Arguments are stored as doubles, so a bool becomes exactly 1 or 0 and can be compared with plain
// literals.
double flag(bool b) {
    return b ? 1.0 : 0.0;
}
} // namespace

// The viewport starts out built from the same width and height, but it is separate state
// afterwards.
RecordingContext::RecordingContext(int width, int height, PlatformType platform)
    : m_width(width), m_height(height), m_platform(platform), m_viewport(width, height) {}

// Returns copies, so the result stays valid when later calls grow the list or clearCalls() empties
// it. Overloads that record the same name, such as the three capture() methods, come back mixed in
// call order.
std::vector<RecordingContext::Call> RecordingContext::callsNamed(const std::string& name) const {
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.name == name)
            out.push_back(c);
    }
    return out;
}

// The state is copied at this moment, so changing it later through getRenderState2D() leaves
// earlier entries as they were.
void RecordingContext::record(const char* name, std::vector<double> args, std::string text) {
    calls.push_back(Call{name, std::move(args), std::move(text), m_state});
}

// The flags become the one numeric argument and the shader name goes into text. Code that uses the
// result has to cope with null, as with the other factories here.
gr::Shader* RecordingContext::createShader(const std::string& name, int flags) {
    record("createShader", {double(flags)}, name);
    return nullptr;
}

gr::Texture* RecordingContext::createTexture(const std::string& file) {
    record("createTexture", {}, file);
    return nullptr;
}

// The surface format is not recorded. A call with 256, 128, 1 mip level and usage 0 gives {256,
// 128, 1, 0}, whereas the overload taking a file leaves the arguments empty and fills text.
gr::Texture* RecordingContext::createTexture(int w, int h, int mipLevels, const gr::SurfaceFormat&,
                                             int usageFlags) {
    record("createTexture", {double(w), double(h), double(mipLevels), double(usageFlags)});
    return nullptr;
}

gr::BaseTexture* RecordingContext::createCubeTexture(const std::string& file) {
    record("createCubeTexture", {}, file);
    return nullptr;
}

// The stream is not read, so its position is unchanged after the call; only the name is kept.
gr::Image* RecordingContext::createImage(io::InputStream&, const std::string& name) {
    record("createImage", {}, name);
    return nullptr;
}

gr::Image* RecordingContext::createImage(int w, int h, int mipLevels, const gr::SurfaceFormat&,
                                         UsageFlags usage) {
    record("createImage", {double(w), double(h), double(mipLevels), double(usage)});
    return nullptr;
}

// The type comes first, as its enum value, then both counts and the usage. The vertex format is
// left out.
gr::Primitive* RecordingContext::createPrimitive(gr::Primitive::PrimType type,
                                                 const gr::VertexFormat&, int vertices, int indices,
                                                 UsageFlags usage) {
    record("createPrimitive", {double(type), double(vertices), double(indices), double(usage)});
    return nullptr;
}

// Has a name of its own, so a test can tell dynamic geometry from createPrimitive(), and carries
// no usage value.
gr::Primitive* RecordingContext::getDynamicPrimitive(gr::Primitive::PrimType type,
                                                     const gr::VertexFormat&, int vertices,
                                                     int indices) {
    record("getDynamicPrimitive", {double(type), double(vertices), double(indices)});
    return nullptr;
}

void RecordingContext::begin2D() {
    record("begin2D");
}

void RecordingContext::end2D() {
    record("end2D");
}

// A double holds every 32-bit colour exactly: 0x80FFFFFF is stored as 2164260863.
void RecordingContext::drawLine2D(unsigned color, int x0, int y0, int x1, int y1, int width) {
    record("drawLine2D",
           {double(color), double(x0), double(y0), double(x1), double(y1), double(width)});
}

// Recorded as "drawLines2D", so callsNamed("drawLine2D") finds only the overload with four
// coordinates. The array must hold count pairs, that is 2 * count ints, which follow the colour,
// count and width: with count 2, width 1 and points 0, 0, 10, 10 the arguments are {color, 2, 1,
// 0, 0, 10, 10}.
void RecordingContext::drawLine2D(unsigned color, int* points, int count, int width) {
    std::vector<double> args{double(color), double(count), double(width)};
    for (int i = 0; i < 2 * count; ++i)
        args.push_back(points[i]);
    record("drawLines2D", std::move(args));
}

void RecordingContext::drawCircle2D(unsigned color, int x, int y, int radius, int width) {
    record("drawCircle2D", {double(color), double(x), double(y), double(radius), double(width)});
}

void RecordingContext::fillTriangle2D(unsigned color, int x0, int y0, int x1, int y1, int x2,
                                      int y2) {
    record("fillTriangle2D",
           {double(color), double(x0), double(y0), double(x1), double(y1), double(x2), double(y2)});
}

void RecordingContext::fillRect2D(unsigned color, int x, int y, int w, int h) {
    record("fillRect2D", {double(color), double(x), double(y), double(w), double(h)});
}

void RecordingContext::fillCircle2D(unsigned color, int x, int y, int radius) {
    record("fillCircle2D", {double(color), double(x), double(y), double(radius)});
}

// The image is not recorded. The four texInfo components come first, so the corners start at index
// 4 of ten arguments.
void RecordingContext::texturizeTriangle2D(gr::Image*, const math::float4& texInfo, int x0, int y0,
                                           int x1, int y1, int x2, int y2) {
    record("texturizeTriangle2D",
           {double(texInfo.x), double(texInfo.y), double(texInfo.z), double(texInfo.w), double(x0),
            double(y0), double(x1), double(y1), double(x2), double(y2)});
}

// Same layout as the triangle: texInfo at indices 0 to 3, then x, y, w and h at 4 to 7.
void RecordingContext::texturizeRect2D(gr::Image*, const math::float4& texInfo, int x, int y, int w,
                                       int h) {
    record("texturizeRect2D", {double(texInfo.x), double(texInfo.y), double(texInfo.z),
                               double(texInfo.w), double(x), double(y), double(w), double(h)});
}

void RecordingContext::texturizeCircle2D(gr::Image*, const math::float4& texInfo, int x, int y,
                                         int radius) {
    record("texturizeCircle2D", {double(texInfo.x), double(texInfo.y), double(texInfo.z),
                                 double(texInfo.w), double(x), double(y), double(radius)});
}

// The format is fixed and does not depend on the platform given to the constructor.
gr::SurfaceFormat RecordingContext::surfaceFormat() const {
    return gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8R8G8B8);
}

// The state is replaced before recording, so the new values are found in the entry's own state and
// need no arguments.
void RecordingContext::setRenderState2D(const gr::RenderState2D& state) {
    m_state = state;
    record("setRenderState2D");
}

// Records the four edges, not a position and size.
void RecordingContext::setViewport(const gr::Rect& rect) {
    m_viewport = rect;
    record("setViewport",
           {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
}

void RecordingContext::setClipRect(const gr::Rect& rect) {
    record("setClipRect",
           {double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
}

// Only tells whether a texture was given: 1 for a target, 0 for null.
void RecordingContext::setRenderTarget(gr::Texture* target) {
    record("setRenderTarget", {flag(target != nullptr)});
}

void RecordingContext::setWireframeEnabled(bool enabled) {
    record("setWireframeEnabled", {flag(enabled)});
}

void RecordingContext::setOrientation(OrientationType orientation) {
    m_orientation = orientation;
    record("setOrientation", {double(orientation)});
}

void RecordingContext::setFovScaleBias(const math::float2& fovScaleBias) {
    m_fovScaleBias = fovScaleBias;
    record("setFovScaleBias", {double(fovScaleBias.x), double(fovScaleBias.y)});
}

// The matrix is not in the entry; customModelTransform() gives the last one set. Whether it
// applies is a separate flag with its own setter.
void RecordingContext::setCustomModelTransform(const math::float3x4& tm) {
    m_modelTransform = tm;
    record("setCustomModelTransform");
}

void RecordingContext::setCustomModelTransformEnabled(bool enabled) {
    m_modelTransformEnabled = enabled;
    record("setCustomModelTransformEnabled", {flag(enabled)});
}

// The entry keeps the four inputs, while the resulting matrix can be read from
// projectionTransform().
void RecordingContext::setPerspectiveProjection(float fov, float front, float back, float k) {
    m_projection.setPerspectiveProjection(fov, front, back, k);
    record("setPerspectiveProjection", {double(fov), double(front), double(back), double(k)});
}

// Puts back the same matrix that a new context starts with.
void RecordingContext::setOrthographicProjection() {
    m_projection = math::float4x4(1.f);
    record("setOrthographicProjection");
}

void RecordingContext::setProjection(const math::float4x4& proj) {
    m_projection = proj;
    record("setProjection");
}

void RecordingContext::setTime(float seconds) {
    m_time = seconds;
    record("setTime", {double(seconds)});
}

void RecordingContext::setShaderPath(const std::string& path) {
    m_shaderPath = path;
    record("setShaderPath", {}, path);
}

// Only the size changes. The viewport, transforms, 2D state and recorded calls stay, so a test
// that needs a matching viewport has to set it as well.
void RecordingContext::reset(int w, int h) {
    m_width = w;
    m_height = h;
    record("reset", {double(w), double(h)});
}

void RecordingContext::beginScene() {
    record("beginScene");
}

void RecordingContext::endScene() {
    record("endScene");
}

void RecordingContext::reloadShaders() {
    record("reloadShaders");
}

void RecordingContext::present() {
    record("present");
}

// The colour comes first, then the three flags in parameter order: 0x00102030 with all set gives
// {1056816, 1, 1, 1}.
void RecordingContext::clear(unsigned color, bool clearColor, bool clearDepth, bool clearStencil) {
    record("clear", {double(color), flag(clearColor), flag(clearDepth), flag(clearStencil)});
}

void RecordingContext::capture(const std::string& file) {
    record("capture", {}, file);
}

// Nothing is written to the stream. The three overloads share one name: the file one fills text,
// this one holds the format's enum value, and the image one holds 0 or 1.
void RecordingContext::capture(io::OutputStream&, io::FileFormat fmt) {
    record("capture", {double(fmt)});
}

// Hands the caller's image back unchanged, null included.
gr::Image* RecordingContext::capture(gr::Image* image) {
    record("capture", {flag(image != nullptr)});
    return image;
}

void RecordingContext::flipWindingOrder() {
    record("flipWindingOrder");
}

void RecordingContext::flush() {
    record("flush");
}

} // namespace testsupport
