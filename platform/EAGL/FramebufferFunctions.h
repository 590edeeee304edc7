#pragma once

#include <GLES2/gl2.h>

namespace eagl {

/// The framebuffer-object entry points of one API, loaded through EGL: the OES
/// extension functions for OpenGL ES 1.1, the core ones for 2.0 (same signatures and
/// enum values).
struct FramebufferFunctions {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv = nullptr;
    PFNGLGETINTEGERVPROC getIntegerv = nullptr;
    PFNGLFINISHPROC finish = nullptr;
    PFNGLGETERRORPROC getError = nullptr;
    PFNGLREADPIXELSPROC readPixels = nullptr;
    PFNGLPIXELSTOREIPROC pixelStorei = nullptr;

    /// Loads every entry for OpenGL ES major version 1 or 2; false when one is missing.
    bool load(int api);
};

} // namespace eagl
