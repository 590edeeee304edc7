/*
 * Drives the application with no display: each refresh gets its events from the script through
 * beginRefresh, a scripted screen size replaces the stored one, and frames and alerts are counted
 * or noted for later reading.
 */
#include "platform/UIKit/HeadlessPlatform.h"

#include <utility>

namespace uikit {

HeadlessPlatform::HeadlessPlatform(DeviceDescription device, Size screen, float scale,
                                   int refreshes)
    : Platform(std::move(device)), m_screen(screen), m_scale(scale), m_refreshes(refreshes) {}

bool HeadlessPlatform::nextRefresh(std::vector<Event>& events) {
    // With a count of 3, refreshes 0 to 2 run and the fourth call returns false.
    if (m_refreshes >= 0 ? refreshCount() >= m_refreshes : !scriptHasMore())
        return false;
    const std::size_t first = events.size();
    beginRefresh(events);
    // Looks only at the events this call appended; of several sizes the last one stays.
    for (std::size_t i = first; i < events.size(); ++i) {
        if (events[i].type == Event::SCREEN_SIZE)
            m_screen = Size{events[i].x, events[i].y};
    }
    return true;
}

void HeadlessPlatform::presentLayer(ViewLayer&) {
    ++m_presents;
}

void HeadlessPlatform::showAlert(const std::string& title, const std::string& message,
                                 const std::vector<std::string>& buttons) {
    m_alerts.push_back(title);
    Platform::showAlert(title, message, buttons);
}

} // namespace uikit
