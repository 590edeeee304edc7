#pragma once

#include <cstdint>

namespace lang {

/// Base of the shared engine classes: a virtual destructor and an intrusive,
/// non-atomic reference count that lang::Ptr maintains. A new object, and a copy,
/// start with a count of 0; destroying an object that a Ptr still holds is an
/// assertion failure.
class Object {
public:
    Object() = default;
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    /// The number of Ptr instances holding this object.
    int32_t referenceCount() const { return m_refs; }

    void addReference() { ++m_refs; }
    /// Drops one reference; returns true when it was the last one.
    bool releaseReference() { return --m_refs == 0; }

private:
    int32_t m_refs = 0;
};

} // namespace lang
