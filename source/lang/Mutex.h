#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <pthread.h>

namespace lang {

/// A recursive mutex: the owning thread may lock it again and must unlock it as
/// many times. Copies share the same lock, which lives as long as its last copy.
class Mutex {
public:
    class MutexImpl;

    Mutex();

    void lock();
    void unlock();

private:
    Ptr<MutexImpl> m_impl;
};

/// The shared POSIX mutex behind Mutex.
class Mutex::MutexImpl : public Object {
public:
    MutexImpl();
    MutexImpl(const MutexImpl&) = delete;
    MutexImpl& operator=(const MutexImpl&) = delete;
    ~MutexImpl() override;

    pthread_mutex_t* handle() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

} // namespace lang
