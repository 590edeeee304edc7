/*
 * Collects 2D quads and lines and draws consecutive ones as one primitive while type, image, clip
 * rectangle, alpha and, for lines, width stay the same. render() flushes the pending batch when a
 * new element does not fit, then queues the element. The first element fixes the batch's material
 * and 2D state, which draw() applies later. flush() empties the batch whether drawing succeeds or
 * throws, and m_flushEnabled stops nested flushes meanwhile.
 */
#include "gr/gl/GL_RenderBatcher.h"

#include "gr/Context.h"
#include "gr/Primitive.h"
#include "gr/Texture.h"
#include "gr/VertexFormat.h"
#include "gr/gl/GL_State.h"
#include "lang/Assert.h"

namespace gr::GR_GL_NAMESPACE {

namespace {

/// The six vertices of a quad's two triangles (c0, c1, c2) and (c2, c1, c3), taken from
/// its four corners in strip order.
constexpr int QUAD_ORDER[6] = {0, 1, 2, 2, 1, 3};

// Reads four values for a quad and two for a line, so the caller's arrays must hold that many. A
// quad adds six entries.
template <class T>
void append(std::vector<T>& list, const T* values, bool quad) {
    if (quad) {
        for (int corner : QUAD_ORDER)
            list.push_back(values[corner]);
    } else {
        list.push_back(values[0]);
        list.push_back(values[1]);
    }
}

} // namespace

GL_RenderBatcher::GL_RenderBatcher(Context* context) : m_context(context) {}

GL_RenderBatcher::~GL_RenderBatcher() {
    // An image released here must not ask for a flush of a batcher being destroyed.
    m_flushEnabled = false;
    clear();
}

bool GL_RenderBatcher::fits(Type type, const Image* image, int lineWidth,
                            const RenderState2D& state) const {
    if (type != m_type)
        return false;
    if (type == TYPE_LINE && lineWidth != m_lineWidth)
        return false;
    if (image != m_image.ptr())
        return false;
    if (!(state.clip == m_state.clip))
        return false;
    return state.alpha == m_state.alpha;
}

void GL_RenderBatcher::render(Type type, Shader* shader, const math::float3* positions,
                              const math::float2* texcoords, const math::float4* colors,
                              Image* image, int lineWidth) {
    if (type == TYPE_SPRITE)
        m_context->statistics().spriteQuads += 1;
    const RenderState2D& state = m_context->getRenderState2D();
    if (!empty() && !fits(type, image, lineWidth, state))
        flush();
    add(type, shader, positions, texcoords, colors, image, lineWidth);
}

void GL_RenderBatcher::add(Type type, Shader* shader, const math::float3* positions,
                           const math::float2* texcoords, const math::float4* colors, Image* image,
                           int lineWidth) {
    if (empty()) {
        m_type = type;
        m_shader = shader;
        m_image = image;
        // Copied, because the context's 2D state may change before the batch is drawn.
        m_state = m_context->getRenderState2D();
        m_lineWidth = lineWidth;
    }
    const bool quad = type != TYPE_LINE;
    append(m_positions, positions, quad);
    // An absent array stays empty, and draw() then leaves that data type out of the vertex format.
    if (texcoords)
        append(m_texcoords, texcoords, quad);
    if (colors)
        append(m_colors, colors, quad);
}

void GL_RenderBatcher::flush() {
    if (!m_flushEnabled || empty())
        return;
    LANG_ASSERT(m_shader);
    if (m_type == TYPE_SPRITE)
        m_context->statistics().spriteBatches += 1;
    // Calls made while drawing may ask for a flush again; with the flag off they return at once
    // instead of drawing the same batch twice.
    m_flushEnabled = false;
    try {
        draw();
    } catch (...) {
        // Drops the failed batch, so the next flush does not run into it again.
        clear();
        m_flushEnabled = true;
        throw;
    }
    clear();
    m_flushEnabled = true;
}

void GL_RenderBatcher::draw() {
    const int count = static_cast<int>(m_positions.size());
    VertexFormat vf;
    vf.addPosition(VertexFormat::DF_FLOAT3);
    if (!m_texcoords.empty())
        vf.addTextureCoordinate(VertexFormat::DF_FLOAT2);
    if (!m_colors.empty())
        vf.addDiffuse(VertexFormat::DF_BYTE4);

    // Asks for no indices, since quads are already expanded: two of them give 12 vertices, drawn
    // as a plain triangle list.
    Primitive* primitive = m_context->getDynamicPrimitive(
        m_type == TYPE_LINE ? Primitive::PRIM_LINELIST : Primitive::PRIM_TRILIST, vf, count, 0);
    {
        // The inner block ends the lock before the primitive is drawn.
        ContextObject::Lock lock(primitive, ContextObject::LOCK_WRITE);
        primitive->setVertexData(VertexFormat::DT_POSITION, 0, m_positions.data(),
                                 VertexFormat::DF_FLOAT3, count);
        if (!m_texcoords.empty())
            primitive->setVertexData(VertexFormat::DT_TEX0, 0, m_texcoords.data(),
                                     VertexFormat::DF_FLOAT2, static_cast<int>(m_texcoords.size()));
        // Colours are queued as four floats but stored as bytes, so the call names the source
        // format.
        if (!m_colors.empty())
            primitive->setVertexData(VertexFormat::DT_DIFFUSE, 0, m_colors.data(),
                                     VertexFormat::DF_FLOAT4, static_cast<int>(m_colors.size()));
        primitive->setVertexRangeBegin(0);
        primitive->setVertexRangeEnd(count);
    }

    m_context->setClipRect(m_state.clip);
    Shader* shader = m_shader.ptr();
    if (m_type == TYPE_LINE) {
        // A fixed-function pass sets the material's own line width, so the material gets
        // the batch's width as well.
        const float width = static_cast<float>(m_lineWidth);
        GL_State::lineWidth(width);
        shader->setFloat("LINE_WIDTH", width);
    }

    shader->setFloat("ALPHA_FACTOR", m_state.alpha);
    shader->setFloat("COLOR_SATURATION", m_state.colorSaturation);
    if (m_image)
        shader->setTexture("BASEMAP", m_image->getTexture());

    primitive->setShader(shader);
    const int passes = shader->begin();
#if GR_GL_API == 1
    shader->setMatrix(Shader::PARAM_WORLDTM, m_state.transform);
    shader->setMatrix(Shader::PARAM_VIEWTM, math::float4x4(1.f));
#else
    shader->setMatrix(Shader::PARAM_WORLDTM, m_state.transform);
    // The 2D transform is multiplied in on the right, so it acts on a vertex before the projection
    // does.
    shader->setMatrix(Shader::PARAM_PROJTM, m_context->projectionTransform() * m_state.transform);
#endif
    // A pass that failed to begin or to draw is ended; one whose end failed is not
    // ended twice.
    bool inPass = false;
    try {
        for (int pass = 0; pass < passes; ++pass) {
            inPass = true;
            shader->beginPass(pass);
            primitive->render();
            inPass = false;
            shader->endPass();
        }
    } catch (...) {
        if (inPass)
            shader->endPass();
        shader->end();
        throw;
    }
    shader->end();
}

// Discards the batch without drawing it. The flag keeps an image destroyed by the release from
// flushing what is being thrown away.
void GL_RenderBatcher::reset() {
    m_flushEnabled = false;
    clear();
    m_flushEnabled = true;
}

// Clearing the vectors keeps their capacity, so later batches of similar size need no new
// allocation.
void GL_RenderBatcher::clear() {
    m_positions.clear();
    m_texcoords.clear();
    m_colors.clear();
    // Held here while the members let go, so that an image destroyed by the release
    // finds no pending image.
    const lang::Ptr<Image> image = m_image;
    const lang::Ptr<Shader> shader = m_shader;
    m_image.reset();
    m_shader.reset();
}

} // namespace gr::GR_GL_NAMESPACE
