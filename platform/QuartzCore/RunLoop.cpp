#include "platform/QuartzCore/RunLoop.h"

#include "platform/QuartzCore/DisplayLink.h"

#include <algorithm>

namespace quartzcore {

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

} // namespace quartzcore
