/*
 * Forwards the base operations to the stream that getEmbeddedStream picks: the one given by
 * reference if there is one, otherwise the owned inner stream.
 */
#include "io/InputStream.h"

#include "lang/Assert.h"

namespace io {

InputStream::InputStream(InputStream& source) : lang::Object(), m_target(&source) {}

// Pointing m_target at this marks that no stream came by reference, which makes getEmbeddedStream
// fall back to m_inner. With a null inner it returns null, so leaves must not reach forwardTarget.
InputStream::InputStream(lang::Ptr<InputStream> inner) : m_inner(inner), m_target(this) {}

InputStream::~InputStream() = default;

InputStream* InputStream::getEmbeddedStream() const {
    return m_target != this ? m_target : m_inner.ptr();
}

namespace {

// A stream without a target or inner stream has nothing to forward to.
InputStream& forwardTarget(const InputStream& stream) {
    InputStream* target = stream.getEmbeddedStream();
    LANG_ASSERT(target);
    return *target;
}

} // namespace

int InputStream::read(void* data, int count) {
    return forwardTarget(*this).read(data, count);
}

int InputStream::skip(int count) {
    return forwardTarget(*this).skip(count);
}

bool InputStream::seek(int offset, SeekMode mode) {
    return forwardTarget(*this).seek(offset, mode);
}

int InputStream::available() const {
    return forwardTarget(*this).available();
}

std::string InputStream::toString() const {
    return forwardTarget(*this).toString();
}

} // namespace io
