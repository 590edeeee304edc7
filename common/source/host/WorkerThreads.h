#pragma once

#include "lang/Functor.h"
#include "lang/Ptr.h"
#include "lang/Thread.h"

#include <atomic>
#include <memory>
#include <vector>

/// The host's worker threads. Starting one never waits for another: workers that have
/// finished are let go when the next one starts, and those still running are joined
/// by joinAll and by the destructor, so that no worker outlives what it reports to.
/// Used from the main thread only.
class WorkerThreads {
public:
    WorkerThreads() = default;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;
    ~WorkerThreads();

    /// Runs a copy of func on a new thread. Throws lang::Exception "Creating thread
    /// failed" when the thread cannot be made; nothing runs then.
    void start(const lang::Functor& func);
    /// Waits until every worker has ended.
    void joinAll();
    /// The workers started and not yet let go.
    std::size_t count() const { return m_workers.size(); }

private:
    struct Worker {
        lang::Ptr<lang::Thread> thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> m_workers;

    /// Joins the workers that have finished; they no longer block.
    void releaseFinished();
};
