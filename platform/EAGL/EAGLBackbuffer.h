#pragma once

/// GL name of the screen's framebuffer: written by the view whenever it creates its
/// framebuffer, bound by the rendering context whenever drawing returns to the screen.
/// 0 until a view has made one.
extern unsigned int EAGLBackbufferFrameBuffer;
