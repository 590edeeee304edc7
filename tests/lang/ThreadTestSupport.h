#pragma once

#include "lang/Func1.h"
#include "lang/Functor.h"
#include "lang/Thread.h"

#include <condition_variable>
#include <mutex>

namespace threadtest {

/// A one-shot signal between threads: wait() returns once open() has been called.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

/// A Functor running obj->method() on the thread.
template <class T>
lang::Functor bind(T* obj, void (T::*method)()) {
    return lang::Functor(new lang::Func1<void, void (T::*)(), T*>(method, obj));
}

/// Gives other threads many chances to run, so that a thread that could wrongly
/// get ahead almost surely does.
inline void letOthersRun() {
    for (int i = 0; i < 2000; ++i)
        lang::Thread::yield();
}

} // namespace threadtest
