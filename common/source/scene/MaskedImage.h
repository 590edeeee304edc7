#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "math/float4.h"

#include <vector>

namespace game {
class Sprite;
} // namespace game
namespace gr {
class Context;
class Image;
class Shader;
} // namespace gr

/// A batch of quads that show one base image cut to the outline of mask sprites: the
/// base image repeats across each quad and the mask sprite's alpha decides what shows.
/// All quads of a batch share the base image and the mask sprites' sheet image, and
/// go to the context in one primitive.
class MaskedImage : public lang::Object {
public:
    explicit MaskedImage(gr::Context* ctx);
    ~MaskedImage() override;

    /// Queues the mask sprite's rectangle at (x, y) through the context's 2D render
    /// state, the base image repeating every width / scaleX by height / scaleY pixels.
    /// A quad wholly off screen is dropped. A quad whose base image or mask sheet differs
    /// from the batch's raises a script error and leaves the batch as it was.
    void add(float x, float y, gr::Image* image, game::Sprite* mask, float scaleX, float scaleY);
    /// Draws the queued quads and empties the batch.
    void render();

    /// How many quads wait for render.
    int queuedQuads() const { return static_cast<int>(m_positions.size() / 6); }

private:
    gr::Context* m_context;
    lang::Ptr<gr::Shader> m_material;
    gr::Image* m_image = nullptr;
    gr::Image* m_mask = nullptr;
    std::vector<math::float4> m_positions;
    std::vector<math::float4> m_baseCoordinates;
    std::vector<math::float4> m_maskCoordinates;
};
