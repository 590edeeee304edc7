#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

namespace gr {

/// Base of everything a rendering context creates. Data of an object is read or
/// written only between lock and unlock.
class ContextObject : public lang::Object {
public:
    enum ClassId {
        CLASSID_PRIMITIVE = 0,
        CLASSID_SHADER = 1,
        CLASSID_TEXTURE = 2,
        CLASSID_IMAGE = 4
    };

    /// Bits; LOCK_READ | LOCK_WRITE (3) is read and write access.
    enum LockType { LOCK_NONE = 0, LOCK_READ = 1, LOCK_WRITE = 2 };

    /// Scoped lock: keeps the object alive and locked for its lifetime.
    class Lock {
    public:
        Lock(ContextObject* obj, LockType type);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        lang::Ptr<ContextObject> m_obj;
    };

    explicit ContextObject(ClassId classId) : m_classId(classId) {}

    ClassId classId() const { return m_classId; }

    virtual void lock(LockType type);
    virtual void unlock();
    /// Objects without a lock of their own are always readable and writable.
    virtual LockType locked() const;

private:
    const ClassId m_classId;
};

} // namespace gr
