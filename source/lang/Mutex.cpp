/*
 * Builds the recursive POSIX mutex that copies of a Mutex share, and forwards locking to it.
 */
#include "lang/Mutex.h"

namespace lang {

Mutex::MutexImpl::MutexImpl() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    // Initialising the mutex has used the attributes; destroying them does not affect it.
    pthread_mutexattr_destroy(&attr);
}

Mutex::MutexImpl::~MutexImpl() {
    pthread_mutex_destroy(&m_mutex);
}

Mutex::Mutex() : m_impl(new MutexImpl) {}

void Mutex::lock() {
    pthread_mutex_lock(m_impl->handle());
}

void Mutex::unlock() {
    pthread_mutex_unlock(m_impl->handle());
}

} // namespace lang
