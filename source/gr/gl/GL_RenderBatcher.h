#pragma once

#include "gr/gl/GL_Backend.h"

namespace gr {
class Context;
}

namespace gr::GR_GL_NAMESPACE {

/// The 2D batcher of a context, reduced to what the context calls on it. It takes no 2D
/// primitives, so it never holds a pending batch: a flush draws nothing and a reset
/// discards nothing.
class GL_RenderBatcher {
public:
    explicit GL_RenderBatcher(Context* context) : m_context(context) {}

    /// Draws the pending batch and empties it.
    void flush() {}
    /// Empties the batch without drawing it.
    void reset() {}

    Context* context() const { return m_context; }

private:
    Context* m_context;
};

} // namespace gr::GR_GL_NAMESPACE
