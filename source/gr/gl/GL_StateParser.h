#pragma once

#include "gr/gl/GL_Backend.h"
#include "gr/gl/GL_State.h"

#include <string>

#if GR_GL_API == 2

namespace gr::gles2 {

/// "TRUE" or "FALSE"; anything else throws gr::GraphicsException "Unsupported value".
bool parseBoolean(const std::string& value);

/// The value of the first of count names that equals value exactly; no match throws
/// gr::GraphicsException "Unsupported value".
GLenum parseValue(const std::string& value, const char* const* names, const GLenum* values,
                  int count);

/// Sets the field of one render-state key of an effect-file pass (EnableCulling,
/// CullFace, EnableDepthTest, EnableDepthMask, DepthFunc, EnableBlending, BlendEquation,
/// BlendFuncSrc, BlendFuncDst). Keys and values are compared exactly; an unknown key
/// throws gr::GraphicsException "Unsupported key".
void parseState(GL_State& state, const std::string& key, const std::string& value);

} // namespace gr::gles2

#endif
