#include "lang/Thread.h"

#include "lang/Exception.h"
#include "lang/ThreadInterruptedException.h"
#include "lang/throwError.h"

#include <cxxabi.h>
#include <sched.h>

#include <cstdint>

namespace lang {

/// The running thread's own clone of the callable; the thread frees both.
struct Thread::Cell {
    FuncBase* func;
};

void* Thread::entry(void* arg) {
    // Frees the clone on every way out, the forced unwind of pthread_exit and of
    // cancellation included.
    struct CellOwner {
        Cell* cell;
        ~CellOwner() {
            delete cell->func;
            delete cell;
        }
    } owner{static_cast<Cell*>(arg)};
    try {
        (*owner.cell->func)();
    } catch (abi::__forced_unwind&) {
        // The unwind ends the thread itself; swallowing it would abort the process.
        throw;
    } catch (const ThreadInterruptedException&) {
    } catch (...) {
    }
    return nullptr;
}

Thread::SystemCalls& Thread::systemCalls() {
    static SystemCalls s_calls = {pthread_create, ::usleep};
    return s_calls;
}

Thread::Thread(const Functor& func, bool join)
    : m_cell(new Cell{func.func()->clone()}), m_thread(), m_join(join) {
    startThread();
}

void Thread::startThread() {
    if (systemCalls().create(&m_thread, nullptr, entry, m_cell) != 0) {
        delete m_cell->func;
        delete m_cell;
        m_cell = nullptr;
        throwError(Exception(Format("Creating thread failed")));
    }
    // The cell now belongs to the running thread.
    m_cell = nullptr;
}

Thread::~Thread() {
    if (m_join)
        pthread_join(m_thread, nullptr);
    else
        pthread_detach(m_thread); // lets the system reclaim the thread when it ends
}

int Thread::priority() const {
    int policy = 0;
    sched_param param{};
    pthread_getschedparam(m_thread, &policy, &param);
    return param.sched_priority;
}

void Thread::setPriority(int priority) {
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(m_thread, &policy, &param) != 0)
        return;
    param.sched_priority = priority;
    pthread_setschedparam(m_thread, policy, &param);
}

void Thread::sleep(unsigned millis) {
    constexpr uint64_t STEP = 999999;
    uint64_t micros = uint64_t{millis} * 1000;
    while (micros >= 1000000) {
        systemCalls().usleep(STEP);
        micros -= STEP;
    }
    systemCalls().usleep(static_cast<useconds_t>(micros));
}

void Thread::yield() {
    sched_yield();
}

} // namespace lang
