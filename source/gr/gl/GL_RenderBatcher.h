#pragma once

#include "gr/Image.h"
#include "gr/RenderState2D.h"
#include "gr/Shader.h"
#include "gr/gl/GL_Backend.h"
#include "lang/Ptr.h"
#include "math/float2.h"
#include "math/float3.h"
#include "math/float4.h"

#include <vector>

namespace gr {
class Context;
}

namespace gr::GR_GL_NAMESPACE {

/// The 2D batcher of a context. Collects consecutive lines, filled quads or sprite quads
/// that can be drawn together into one vertex list and draws it with one call per
/// material pass through a dynamic primitive of the context. Positions arrive in device
/// coordinates (or, for untransformed drawing, in the units of the batch's transform);
/// the batcher neither culls nor transforms them.
///
/// Whether a primitive joins the pending batch depends on its type, its image, the clip
/// rectangle and alpha of the 2D state, and for lines the line width. The material is not
/// part of that test: a primitive that names another material than the pending batch's
/// still joins it and is drawn with the batch's material. Callers that mix materials
/// within one run of the same image, clip and alpha therefore get the first one's.
class GL_RenderBatcher {
public:
    enum Type {
        /// Two points per primitive, drawn as a line list.
        TYPE_LINE = 0,
        /// Four corners per primitive, drawn as two triangles.
        TYPE_FILL = 1,
        /// Four corners of an image quad, drawn as two triangles.
        TYPE_SPRITE = 2
    };

    explicit GL_RenderBatcher(Context* context);
    ~GL_RenderBatcher();

    GL_RenderBatcher(const GL_RenderBatcher&) = delete;
    GL_RenderBatcher& operator=(const GL_RenderBatcher&) = delete;

    /// Queues one primitive: two points for TYPE_LINE, else four corners in strip order
    /// (top-left, top-right, bottom-left, bottom-right). Texture coordinates and colours
    /// (each channel 0 to 255) may be null. Draws the pending batch first when the
    /// primitive does not fit it.
    void render(Type type, Shader* shader, const math::float3* positions,
                const math::float2* texcoords, const math::float4* colors, Image* image,
                int lineWidth);
    /// As render, without the fit test.
    void add(Type type, Shader* shader, const math::float3* positions,
             const math::float2* texcoords, const math::float4* colors, Image* image,
             int lineWidth);
    /// Draws the pending batch and empties it. Does nothing when the batch is empty or
    /// while a flush or reset runs (the clip rectangle and the material's begin ask for
    /// one). When drawing fails the batch is dropped all the same.
    void flush();
    /// Empties the batch without drawing it.
    void reset();

    /// The pending batch's image, or null.
    Image* getImage() const { return m_image.ptr(); }
    Context* context() const { return m_context; }

    /// The pending batch, for inspection.
    bool empty() const { return m_positions.empty(); }
    Type type() const { return m_type; }
    Shader* shader() const { return m_shader.ptr(); }
    int lineWidth() const { return m_lineWidth; }
    const RenderState2D& state() const { return m_state; }
    const std::vector<math::float3>& positions() const { return m_positions; }
    const std::vector<math::float2>& texcoords() const { return m_texcoords; }
    const std::vector<math::float4>& colors() const { return m_colors; }

private:
    RenderState2D m_state;
    Type m_type = TYPE_SPRITE;
    Context* m_context;
    lang::Ptr<Image> m_image;
    lang::Ptr<Shader> m_shader;
    int m_lineWidth = 1;
    std::vector<math::float3> m_positions;
    std::vector<math::float2> m_texcoords;
    std::vector<math::float4> m_colors;
    bool m_flushEnabled = true;

    bool fits(Type type, const Image* image, int lineWidth, const RenderState2D& state) const;
    void draw();
    /// Empties the lists, keeping their capacity, and drops the image and the material.
    void clear();
};

} // namespace gr::GR_GL_NAMESPACE
