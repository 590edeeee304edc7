/*
 * Runs each piece of work on a thread of its own and lets go of threads that have ended without
 * blocking on busy ones. The work is wrapped so that a shared flag is set as its last act; the
 * next start sweeps out the workers whose flag is set.
 */
#include "host/WorkerThreads.h"

#include "lang/FuncBase.h"

#include <algorithm>
#include <utility>

namespace {

/// Runs a call, then marks it done, whether it returned or threw.
class Marked : public lang::FuncBase {
public:
    Marked(const lang::FuncBase& work, std::shared_ptr<std::atomic<bool>> done)
        : m_work(work.clone()), m_done(std::move(done)) {}
    // Copies clone the work but share the flag, so whichever copy the thread runs, the worker list
    // sees it finish.
    Marked(const Marked& other) : m_work(other.m_work->clone()), m_done(other.m_done) {}
    Marked& operator=(const Marked&) = delete;
    ~Marked() override { delete m_work; }

    void operator()() override {
        // Set in a destructor, so an exception from the work marks it too.
        struct Mark {
            std::atomic<bool>& done;
            ~Mark() { done.store(true, std::memory_order_release); }
        } mark{*m_done};
        (*m_work)();
    }
    lang::FuncBase* clone() const override { return new Marked(*this); }

private:
    lang::FuncBase* m_work;
    std::shared_ptr<std::atomic<bool>> m_done;
};

} // namespace

WorkerThreads::~WorkerThreads() {
    joinAll();
}

void WorkerThreads::start(const lang::Functor& func) {
    releaseFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    const lang::Functor marked(new Marked(*func.func(), done));
    lang::Ptr<lang::Thread> thread = new lang::Thread(marked, true);
    m_workers.push_back({std::move(thread), std::move(done)});
}

void WorkerThreads::joinAll() {
    // Releasing the last reference joins the thread.
    m_workers.clear();
}

void WorkerThreads::releaseFinished() {
    std::erase_if(m_workers, [](const Worker& worker) {
        return worker.done->load(std::memory_order_acquire);
    });
}
