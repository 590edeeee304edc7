#pragma once

#include "gr/Context.h"

// The entries into the two OpenGL ES back ends. Each makes the rendering context of its
// API for the GL context current on the calling thread; the drawing size is given in
// portrait and swapped for the landscape orientations. present is called by
// Context::present once the frame is drawn. The caller takes the result into a lang::Ptr.

namespace gr::gles1 {
Context* GL_createContext(int width, int height, Context::OrientationType orientation,
                          void (*present)());
} // namespace gr::gles1

namespace gr::gles2 {
Context* GL_createContext(int width, int height, Context::OrientationType orientation,
                          void (*present)());
} // namespace gr::gles2
