#pragma once

#include "lang/Ptr.h"

#include <vector>

namespace quartzcore {

class DisplayLink;

/// The main thread's loop as the display sees it: the application's event pump calls
/// refresh once per screen refresh, and every display link added to the loop counts it.
class RunLoop {
public:
    /// The loop of the main thread.
    static RunLoop& main();

    /// One screen refresh: each link in the order it was added, links added meanwhile
    /// from the next refresh on.
    void refresh();
    /// How many links are in the loop.
    int linkCount() const { return static_cast<int>(m_links.size()); }

private:
    friend class DisplayLink;

    void add(DisplayLink* link);
    void remove(DisplayLink* link);

    std::vector<lang::Ptr<DisplayLink>> m_links;
};

} // namespace quartzcore
