#pragma once

#include "lang/Functor.h"
#include "lang/Object.h"

#include <pthread.h>
#include <unistd.h>

namespace lang {

/// Runs a copy of a callable on its own POSIX thread, started by the constructor.
/// The thread ends when the callable returns or throws; whatever it throws is
/// dropped without a log. There is no way to stop or interrupt it from outside.
class Thread : public Object {
public:
    /// The system calls behind thread creation and sleeping; tests replace them.
    struct SystemCalls {
        int (*create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
        int (*usleep)(useconds_t);
    };
    static SystemCalls& systemCalls();

    /// Clones func's callable and starts the thread. With join set, destroying the
    /// Thread waits for the callable to return; without it, the thread runs on by
    /// itself and must not rely on this object. Throws lang::Exception when the
    /// thread cannot be created.
    Thread(const Functor& func, bool join);
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() override;

    /// The thread's current scheduling priority.
    int priority() const;
    /// Changes the scheduling priority and keeps the policy. A change that the
    /// system refuses, such as a raised priority under the normal policy, is ignored.
    void setPriority(int priority);

    /// Suspends the calling thread for millis milliseconds.
    static void sleep(unsigned millis);
    /// Gives up the processor.
    static void yield();

private:
    struct Cell;

    Cell* m_cell;
    pthread_t m_thread;
    bool m_join;

    void startThread();
    static void* entry(void* cell);
};

} // namespace lang
