#pragma once

#include "lang/Ptr.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quartzcore {

class DisplayLink;

/// The main thread's loop as the display sees it: the application's event pump calls
/// refresh once per screen refresh, and every display link added to the loop counts it.
/// Other threads hand calls to the loop's thread through performAndWait.
class RunLoop {
public:
    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    /// The loop of the main thread.
    static RunLoop& main();

    /// One screen refresh: each link in the order it was added, links added meanwhile
    /// from the next refresh on.
    void refresh();
    /// How many links are in the loop.
    int linkCount() const { return static_cast<int>(m_links.size()); }

    /// From another thread: queues the call for the loop's thread, on behalf of target,
    /// and waits until it has run (true) or was cancelled (false). Returns false at once
    /// when cancelled is already set.
    bool performAndWait(const void* target, std::function<void()> call,
                        const std::atomic<bool>& cancelled);
    /// On the loop's thread or any other: queues the call to run at the loop's next
    /// runPerforms, on behalf of target, and returns at once.
    void perform(const void* target, std::function<void()> call);
    /// Drops the queued calls made on behalf of target and wakes every waiting thread, so
    /// that those whose cancelled flag is set give up.
    void cancelPerforms(const void* target);
    /// On the loop's thread: runs the calls queued before it started, in order.
    void runPerforms();

private:
    struct Perform;

    friend class DisplayLink;

    void add(DisplayLink* link);
    void remove(DisplayLink* link);

    std::vector<lang::Ptr<DisplayLink>> m_links;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Perform>> m_performs;
};

} // namespace quartzcore
