/*
 * Gives the drawable interface's virtual destructor its one out-of-line definition.
 */
#include "platform/EAGL/EAGLDrawable.h"

namespace eagl {

EAGLDrawable::~EAGLDrawable() = default;

} // namespace eagl
