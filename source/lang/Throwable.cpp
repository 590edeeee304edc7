/*
 * Keeps an exception's message, logs it on creation and prints it on request.
 */
#include "lang/Throwable.h"

#include "lang/Debug.h"

#include <cstdio>

namespace lang {

Throwable::Throwable(const Format& msg) : m_msg(msg) {
    // Only the logged copy is cut, at 255 characters.
    char buf[256];
    m_msg.format(buf, sizeof(buf));
    Debug::printf("Created Throwable( \"%s\" )\n", buf);
}

void Throwable::showExceptionDialog() const {
    std::printf("EXCEPTION: %s\n", m_msg.format().c_str());
}

} // namespace lang
