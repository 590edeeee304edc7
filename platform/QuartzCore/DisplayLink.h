#pragma once

#include "lang/Object.h"

#include <functional>

namespace quartzcore {

class RunLoop;

/// A timer bound to the display: once added to a run loop it calls its target on that
/// loop's thread at every frameInterval-th screen refresh, until invalidated.
class DisplayLink : public lang::Object {
public:
    /// A new link (reference count 0) that calls target.
    static DisplayLink* create(std::function<void()> target);
    ~DisplayLink() override;

    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    /// Refreshes per call; values below 1 count as 1.
    void setFrameInterval(int interval);
    int frameInterval() const { return m_interval; }

    /// The loop keeps a reference until the link is invalidated.
    void addToRunLoop(RunLoop& loop);
    /// Leaves the run loop; the target is never called again.
    void invalidate();
    bool valid() const { return m_valid; }

private:
    friend class RunLoop;

    explicit DisplayLink(std::function<void()> target);

    /// One screen refresh: counts it and calls the target when the interval has come round.
    void refresh();

    std::function<void()> m_target;
    RunLoop* m_loop = nullptr;
    int m_interval = 1;
    int m_count = 0;
    bool m_valid = true;
};

} // namespace quartzcore
