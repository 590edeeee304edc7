/*
 * Holds the name of the screen's framebuffer and reads its pixels through the current context's
 * entry points. The binding and pack alignment are saved first and put back after the read,
 * whether or not it succeeded.
 */
#include "platform/EAGL/EAGLBackbuffer.h"

#include "platform/EAGL/EAGLContext.h"
#include "platform/EAGL/FramebufferFunctions.h"

unsigned int EAGLBackbufferFrameBuffer = 0;

namespace eagl {

bool readBackbufferPixels(int width, int height, std::vector<unsigned char>& rgba) {
    EAGLContext* context = EAGLContext::currentContext();
    if (!context || width <= 0 || height <= 0)
        return false;
    const FramebufferFunctions& gl = context->framebufferFunctions();
    GLint framebuffer = 0;
    GLint alignment = 4;
    gl.getIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    gl.getIntegerv(GL_PACK_ALIGNMENT, &alignment);
    while (gl.getError() != GL_NO_ERROR)
        continue; // an earlier error must not count against the read
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    gl.bindFramebuffer(GL_FRAMEBUFFER, EAGLBackbufferFrameBuffer);
    // The buffer has no room for row padding: at alignment 8, a row of 3 pixels would take 16
    // bytes instead of 12.
    gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const bool read = gl.getError() == GL_NO_ERROR;
    gl.pixelStorei(GL_PACK_ALIGNMENT, alignment);
    gl.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    return read;
}

} // namespace eagl
