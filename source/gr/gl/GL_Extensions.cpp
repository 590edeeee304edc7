/*
 * Asks the driver which extensions it lists and picks storage formats from the answer. The format
 * conversion is a fixed mapping except for ETC1, where it runs the extension query. That query
 * reads the driver's string through the `gl` table on each call and keeps nothing, so the table
 * must be loaded and a context current first.
 */
#include "gr/gl/GL_Extensions.h"

#include "gr/gl/GL_Error.h"
#include "gr/gl/GL_Functions.h"

#include <cstring>

namespace gr::GR_GL_NAMESPACE {

bool isExtensionSupported(const char* name) {
    // An empty name would match everywhere and give the search a step of zero, and a name with a
    // blank could match across two neighbouring tokens.
    if (!name || !*name || std::strchr(name, ' '))
        return false;
    const char* extensions = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    checkGLError("isExtensionSupported");
    // GetString gives null when it fails, for instance without a current context; the extension
    // then counts as absent.
    if (!extensions)
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer token is not accepted and the search goes on behind it. Stepping over
    // the full length loses nothing: name has no blank, so no token can begin within the hit.
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        // Both ends of the hit must be token borders. Searching "GL_A" in "GL_AB GL_A" fails at
        // offset 0, where 'B' follows, and succeeds at offset 6, between a blank and the
        // terminator.
        const bool starts = p == extensions || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

SurfaceFormat convertToCompatibleSurfaceFormat(const SurfaceFormat& format) {
    switch (format.type()) {
    case SurfaceFormat::SURFACE_R8G8B8:
        return SurfaceFormat::SURFACE_B8G8R8;
    case SurfaceFormat::SURFACE_A8R8G8B8:
    case SurfaceFormat::SURFACE_P4:
    case SurfaceFormat::SURFACE_P8:
        return SurfaceFormat::SURFACE_A8B8G8R8;
    case SurfaceFormat::SURFACE_ETC1_RGB_4BPP:
        // Compressed data can stay as it is only if the driver decodes it; otherwise the texture
        // falls back to 16-bit colour, which like ETC1 has no alpha.
        return isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture")
                   ? format
                   : SurfaceFormat(SurfaceFormat::SURFACE_R5G6B5);
    default:
        return format;
    }
}

} // namespace gr::GR_GL_NAMESPACE
