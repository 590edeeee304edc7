/*
 * Checks on destruction that no counted reference to the object remains.
 */
#include "lang/Object.h"

#include "lang/Assert.h"

namespace lang {

Object::~Object() {
    LANG_ASSERT(0 == m_refs);
}

} // namespace lang
