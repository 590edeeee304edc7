/*
 * Keeps a fixed size and format and counts presented frames without touching their pixels.
 */
#include "platform/EAGL/HeadlessDrawable.h"

namespace eagl {

HeadlessDrawable::HeadlessDrawable(int pixelWidth, int pixelHeight, ColorFormat format)
    : m_width(pixelWidth), m_height(pixelHeight), m_format(format) {}

void HeadlessDrawable::present() {
    ++m_presents;
}

} // namespace eagl
