/*
 * Logs a pending GL error under the caller's label, without throwing or returning it to the
 * caller.
 */
#include "gr/gl/GL_Error.h"

#include "gr/gl/GL_Functions.h"
#include "lang/Debug.h"

namespace gr::GR_GL_NAMESPACE {

void checkGLError(const char* operation) {
    // GetError hands back one recorded error code and clears it, so an error left by an earlier
    // unchecked call is reported here under this operation's name.
    const GLenum error = gl.GetError();
    if (error != GL_NO_ERROR)
        lang::Debug::printf("GL error 0x%04X in %s\n", error, operation);
}

} // namespace gr::GR_GL_NAMESPACE
