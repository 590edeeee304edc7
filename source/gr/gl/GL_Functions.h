#pragma once

#include "gr/gl/GL_Backend.h"

namespace gr::GR_GL_NAMESPACE {

/// The back end's GL entry points, loaded through EGL (OpenGL ES 1.1 libraries need not
/// export the OES framebuffer functions). The back end calls GL only through the table
/// `gl`, so a test can put its own functions in place of any entry.
struct GL_Functions {
#define GL_FUNCTION(result, name, parameters, arguments)                                           \
    result(GL_APIENTRY* name) parameters = nullptr;
#include "gr/gl/GL_FunctionList.h"
#undef GL_FUNCTION
};

extern GL_Functions gl;

/// Fills `gl` once; later calls do nothing. Throws gr::GraphicsException naming an entry
/// point the system does not have.
void loadGLFunctions();

} // namespace gr::GR_GL_NAMESPACE
