#pragma once

#include "gr/SurfaceFormat.h"
#include "gr/gl/GL_Backend.h"

namespace gr::GR_GL_NAMESPACE {

/// Whether the driver's GL_EXTENSIONS string lists name as a whole token. An empty
/// name, or one that contains a blank, is never listed.
bool isExtensionSupported(const char* name);

/// The format a texture or image of the requested format is stored in: R8G8B8 as
/// B8G8R8; A8R8G8B8, P4 and P8 as A8B8G8R8; ETC1 as R5G6B5 unless the driver takes
/// ETC1 itself; any other format as it is.
SurfaceFormat convertToCompatibleSurfaceFormat(const SurfaceFormat& format);

} // namespace gr::GR_GL_NAMESPACE
