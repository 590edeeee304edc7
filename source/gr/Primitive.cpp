/*
 * Gives default bodies to three setters: two do nothing, setOpacity asserts.
 */
#include "gr/Primitive.h"

#include "lang/Assert.h"

namespace gr {

void Primitive::setPerspectiveCorrection(int) {}

void Primitive::setOpacity(int) {
    LANG_ASSERT(!"Primitive::setOpacity not supported");
}

void Primitive::setWireframeColor(int) {}

} // namespace gr
