/*
 * Throws the exception with an empty message through throwError.
 */
#include "lang/OutOfMemoryException.h"

#include "lang/throwError.h"

namespace lang {

void throw_OutOfMemoryException() {
    throwError(OutOfMemoryException());
}

} // namespace lang
