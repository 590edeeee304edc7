#pragma once

#include "gr/gl/GL_Backend.h"

namespace gr::GR_GL_NAMESPACE {

/// The GL entry points of the materials (fixed-function colour, lights and texture
/// environment in OpenGL ES 1.1; shaders, programs and uniforms in 2.0), loaded
/// through EGL. The materials call these only through the table `glMaterial`, so a
/// test can put its own functions in place of any entry.
struct GL_MaterialFunctions {
#define GL_FUNCTION(result, name, parameters, arguments)                                           \
    result(GL_APIENTRY* name) parameters = nullptr;
#include "gr/gl/GL_MaterialFunctionList.h"
#undef GL_FUNCTION
};

extern GL_MaterialFunctions glMaterial;

/// Fills `glMaterial` once; later calls do nothing. Throws gr::GraphicsException naming
/// an entry point the system does not have.
void loadMaterialFunctions();

} // namespace gr::GR_GL_NAMESPACE
