/*
 * Locks an object for the lifetime of a Lock; the default lock and unlock do nothing, and locked
 * reports full access.
 */
#include "gr/ContextObject.h"

#include "lang/Assert.h"

namespace gr {

ContextObject::Lock::Lock(ContextObject* obj, LockType type) : m_obj(obj) {
    LANG_ASSERT(obj);
    obj->lock(type);
}

ContextObject::Lock::~Lock() {
    if (m_obj)
        m_obj->unlock();
}

void ContextObject::lock(LockType) {}

void ContextObject::unlock() {}

ContextObject::LockType ContextObject::locked() const {
    return static_cast<LockType>(LOCK_READ | LOCK_WRITE);
}

} // namespace gr
