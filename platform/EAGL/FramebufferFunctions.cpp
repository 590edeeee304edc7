/*
 * Looks up GL functions by name through EGL and stores them as typed pointers, so that callers use
 * one table whichever API version is loaded.
 */
#include "platform/EAGL/FramebufferFunctions.h"

#include <EGL/egl.h>

#include <string>

namespace eagl {

namespace {

// Fn is deduced from the field, so EGL's generic pointer is cast to that field's own signature.
template <class Fn>
bool loadEntry(Fn& entry, const char* name, const char* suffix) {
    const std::string symbol = std::string(name) + suffix;
    entry = reinterpret_cast<Fn>(eglGetProcAddress(symbol.c_str()));
    return entry != nullptr;
}

} // namespace

bool FramebufferFunctions::load(int api) {
    // OpenGL ES 1.1 has framebuffer objects only through OES_framebuffer_object.
    const char* fbo = api == 1 ? "OES" : "";
    // API 1 looks up "glGenFramebuffersOES", API 2 "glGenFramebuffers"; the last five functions
    // are core in both and take no suffix. The chain stops at the first missing name, so a table
    // that failed to load is only partly filled.
    return loadEntry(genFramebuffers, "glGenFramebuffers", fbo) &&
           loadEntry(deleteFramebuffers, "glDeleteFramebuffers", fbo) &&
           loadEntry(bindFramebuffer, "glBindFramebuffer", fbo) &&
           loadEntry(framebufferRenderbuffer, "glFramebufferRenderbuffer", fbo) &&
           loadEntry(checkFramebufferStatus, "glCheckFramebufferStatus", fbo) &&
           loadEntry(genRenderbuffers, "glGenRenderbuffers", fbo) &&
           loadEntry(deleteRenderbuffers, "glDeleteRenderbuffers", fbo) &&
           loadEntry(bindRenderbuffer, "glBindRenderbuffer", fbo) &&
           loadEntry(renderbufferStorage, "glRenderbufferStorage", fbo) &&
           loadEntry(getRenderbufferParameteriv, "glGetRenderbufferParameteriv", fbo) &&
           loadEntry(getIntegerv, "glGetIntegerv", "") && loadEntry(finish, "glFinish", "") &&
           loadEntry(getError, "glGetError", "") && loadEntry(readPixels, "glReadPixels", "") &&
           loadEntry(pixelStorei, "glPixelStorei", "");
}

} // namespace eagl
