/*
 * Looks up each GL entry point in the function list by its gl-prefixed name through EGL and
 * publishes the complete table in one assignment.
 */
#include "gr/gl/GL_MaterialFunctions.h"

#include "gr/GraphicsException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <EGL/egl.h>

namespace gr::GR_GL_NAMESPACE {

GL_MaterialFunctions glMaterial;

namespace {

template <class Fn>
void load(Fn& entry, const char* symbol) {
    entry = reinterpret_cast<Fn>(eglGetProcAddress(symbol));
    if (!entry)
        lang::throwError(GraphicsException(lang::Format("GL entry point {0} not found", symbol)));
}

bool s_loaded = false;

} // namespace

void loadMaterialFunctions() {
    if (s_loaded)
        return;
    // A throwing lookup leaves glMaterial and s_loaded untouched, so a later call starts over.
    GL_MaterialFunctions functions;
#define GL_FUNCTION(result, name, parameters, arguments) load(functions.name, "gl" #name);
#include "gr/gl/GL_MaterialFunctionList.h"
#undef GL_FUNCTION
    glMaterial = functions;
    s_loaded = true;
}

} // namespace gr::GR_GL_NAMESPACE
