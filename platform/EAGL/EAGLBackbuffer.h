#pragma once

/// GL name of the screen's framebuffer: written by the view whenever it creates its
/// framebuffer, bound by the rendering context whenever drawing returns to the screen.
/// 0 until a view has made one.
extern unsigned int EAGLBackbufferFrameBuffer;

#include <vector>

namespace eagl {

/// Reads the screen's framebuffer (EAGLBackbufferFrameBuffer) of the current context as
/// width x height RGBA bytes, the bottom row first, and leaves the GL state as it found
/// it. False when no context is current or the GL refuses.
bool readBackbufferPixels(int width, int height, std::vector<unsigned char>& rgba);

} // namespace eagl
