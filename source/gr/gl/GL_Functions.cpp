/*
 * Fills the global table `gl` by expanding the function list into one EGL lookup per entry. The
 * entries are gathered in a local table first and copied over in one go, so callers see either the
 * old table or a complete new one. A flag makes this happen once, and it has to happen before the
 * first call through `gl`.
 */
#include "gr/gl/GL_Functions.h"

#include "gr/GraphicsException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <EGL/egl.h>

#include <string>

namespace gr::GR_GL_NAMESPACE {

// All entries are null until loadGLFunctions succeeds or a test sets them.
GL_Functions gl;

namespace {

#if GR_GL_API == 1
// OpenGL ES 1.1 has framebuffer objects only as an OES extension, whose functions carry this
// suffix; in 2.0 they are core and have none.
const char* const FBO_SUFFIX = "OES";
#else
const char* const FBO_SUFFIX = "";
#endif

// Fn is deduced from the table member, so the address gets exactly the signature that the function
// list declares.
template <class Fn>
void load(Fn& entry, const std::string& symbol) {
    entry = reinterpret_cast<Fn>(eglGetProcAddress(symbol.c_str()));
    if (!entry)
        lang::throwError(GraphicsException(lang::Format("GL entry point {0} not found", symbol)));
}

// Set only after the whole table is in place, so a load that threw is tried again by the next
// call.
bool s_loaded = false;

} // namespace

void loadGLFunctions() {
    if (s_loaded)
        return;
    // A missing entry point throws out of the expansion below; working on a local keeps `gl` as it
    // was in that case.
    GL_Functions functions;
// The member name doubles as the symbol name: Clear is looked up as "glClear".
#define GL_FUNCTION(result, name, parameters, arguments) load(functions.name, "gl" #name);
// BindFramebuffer becomes "glBindFramebufferOES" with the OES suffix and "glBindFramebuffer" with
// the empty one.
#define GL_FUNCTION_FBO(result, name, parameters, arguments)                                       \
    load(functions.name, std::string("gl" #name) + FBO_SUFFIX);
#include "gr/gl/GL_FunctionList.h"
#undef GL_FUNCTION_FBO
#undef GL_FUNCTION
    // Replaces every entry, including any that a test has put in before this first load.
    gl = functions;
    s_loaded = true;
}

} // namespace gr::GR_GL_NAMESPACE
