#pragma once

#include "gr/gl/GL_Backend.h"

namespace gr::GR_GL_NAMESPACE {

/// Reads the GL error state after a call; an error is logged as one line naming the
/// operation and the code, and the caller goes on.
void checkGLError(const char* operation);

} // namespace gr::GR_GL_NAMESPACE
