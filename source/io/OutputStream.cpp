/*
 * Forwards writing and naming to the owned inner stream. Without one, forwardTarget meets its
 * assertion, so such a stream must override both operations.
 */
#include "io/OutputStream.h"

#include "lang/Assert.h"

namespace io {

OutputStream::OutputStream(lang::Ptr<OutputStream> inner) : m_inner(inner), m_target(this) {}

OutputStream::~OutputStream() = default;

OutputStream* OutputStream::getEmbeddedStream() const {
    // m_target is set to this on construction, so the result is m_inner.
    return m_target != this ? m_target : m_inner.ptr();
}

namespace {

OutputStream& forwardTarget(const OutputStream& stream) {
    OutputStream* target = stream.getEmbeddedStream();
    LANG_ASSERT(target);
    return *target;
}

} // namespace

void OutputStream::write(const void* data, int count) {
    forwardTarget(*this).write(data, count);
}

std::string OutputStream::toString() const {
    return forwardTarget(*this).toString();
}

} // namespace io
