#include "platform/QuartzCore/RunLoop.h"

#include "platform/QuartzCore/DisplayLink.h"

#include <algorithm>
#include <utility>

namespace quartzcore {

struct RunLoop::Perform {
    const void* target;
    std::function<void()> call;
    /// Set under the loop's mutex once the call has run or was dropped.
    bool finished = false;
    bool ran = false;
};

RunLoop::RunLoop() = default;
RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    static RunLoop s_main;
    return s_main;
}

void RunLoop::refresh() {
    // A target may add or invalidate links: walk a copy that holds them.
    const std::vector<lang::Ptr<DisplayLink>> links = m_links;
    for (const lang::Ptr<DisplayLink>& link : links)
        link->refresh();
}

void RunLoop::add(DisplayLink* link) {
    m_links.emplace_back(link);
}

void RunLoop::remove(DisplayLink* link) {
    auto it = std::find_if(m_links.begin(), m_links.end(),
                           [link](const lang::Ptr<DisplayLink>& p) { return p.ptr() == link; });
    if (it != m_links.end())
        m_links.erase(it);
}

bool RunLoop::performAndWait(const void* target, std::function<void()> call,
                             const std::atomic<bool>& cancelled) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (cancelled)
        return false;
    auto perform = std::make_shared<Perform>();
    perform->target = target;
    perform->call = std::move(call);
    m_performs.push_back(perform);
    m_changed.wait(lock, [&] { return perform->finished || cancelled; });
    if (!perform->finished) {
        // Cancelled while still queued: it must never run now.
        auto it = std::find(m_performs.begin(), m_performs.end(), perform);
        if (it != m_performs.end())
            m_performs.erase(it);
    }
    return perform->ran;
}

void RunLoop::perform(const void* target, std::function<void()> call) {
    auto perform = std::make_shared<Perform>();
    perform->target = target;
    perform->call = std::move(call);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_performs.push_back(std::move(perform));
}

void RunLoop::cancelPerforms(const void* target) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_performs.begin(); it != m_performs.end();) {
            if ((*it)->target == target) {
                (*it)->finished = true;
                it = m_performs.erase(it);
            } else {
                ++it;
            }
        }
    }
    m_changed.notify_all();
}

void RunLoop::runPerforms() {
    std::size_t count;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        count = m_performs.size();
    }
    for (; count > 0; --count) {
        std::shared_ptr<Perform> perform;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_performs.empty())
                break;
            perform = m_performs.front();
            m_performs.pop_front();
        }
        perform->call();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            perform->finished = true;
            perform->ran = true;
        }
        m_changed.notify_all();
    }
}

} // namespace quartzcore
