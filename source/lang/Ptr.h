#pragma once

#include "lang/Assert.h"

namespace lang {

/// Intrusive smart pointer over a lang::Object. Each non-null Ptr accounts for one
/// unit of the object's count; the last one to let go deletes the object.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(T* obj) : m_ptr(obj) { acquire(m_ptr); }
    Ptr(const Ptr& other) : m_ptr(other.m_ptr) { acquire(m_ptr); }
    /// Takes over other's object without touching its count; other is left empty.
    Ptr(Ptr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    template <class U>
    Ptr(const Ptr<U>& other) : m_ptr(other.ptr()) {
        acquire(m_ptr);
    }
    ~Ptr() { release(m_ptr); }

    /// Takes the new object before letting go of the old one, so self-assignment is safe.
    Ptr& operator=(const Ptr& other) { return *this = other.m_ptr; }
    /// Takes over other's object without touching its count and lets go of the old one.
    Ptr& operator=(Ptr&& other) noexcept {
        if (this != &other) {
            T* old = m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            release(old);
        }
        return *this;
    }
    Ptr& operator=(T* obj) {
        acquire(obj);
        T* old = m_ptr;
        m_ptr = obj;
        release(old);
        return *this;
    }

    void reset() { *this = nullptr; }

    T* operator->() const {
        LANG_ASSERT(m_ptr);
        return m_ptr;
    }
    T& operator*() const {
        LANG_ASSERT(m_ptr);
        return *m_ptr;
    }

    T* ptr() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

    friend bool operator==(const Ptr& a, const Ptr& b) { return a.m_ptr == b.m_ptr; }

private:
    T* m_ptr = nullptr;

    static void acquire(T* obj) {
        if (obj)
            obj->addReference();
    }
    static void release(T* obj) {
        if (obj && obj->releaseReference())
            delete obj;
    }
};

} // namespace lang
