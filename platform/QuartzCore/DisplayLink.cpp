#include "platform/QuartzCore/DisplayLink.h"

#include "platform/QuartzCore/RunLoop.h"

#include <utility>

namespace quartzcore {

DisplayLink* DisplayLink::create(std::function<void()> target) {
    return new DisplayLink(std::move(target));
}

DisplayLink::DisplayLink(std::function<void()> target) : m_target(std::move(target)) {}

DisplayLink::~DisplayLink() = default;

void DisplayLink::setFrameInterval(int interval) {
    m_interval = interval < 1 ? 1 : interval;
}

void DisplayLink::addToRunLoop(RunLoop& loop) {
    if (!m_valid || m_loop)
        return;
    m_loop = &loop;
    loop.add(this);
}

void DisplayLink::invalidate() {
    if (!m_valid)
        return;
    m_valid = false;
    m_target = nullptr;
    if (RunLoop* loop = std::exchange(m_loop, nullptr))
        loop->remove(this); // may release the last reference
}

void DisplayLink::refresh() {
    if (!m_valid || ++m_count < m_interval)
        return;
    m_count = 0;
    // The target may invalidate this link: keep the callable alive while it runs.
    std::function<void()> target = m_target;
    target();
}

} // namespace quartzcore
