/*
 * Supplies what the back ends share: the refresh counter, script replay and a fixed clock that can
 * replace the media clock's source. A back end's nextRefresh calls beginRefresh, which picks the
 * script's events by the counter. It then moves the clock and raises the counter.
 */
#include "platform/UIKit/Platform.h"

#include "lang/Debug.h"
#include "platform/QuartzCore/MediaClock.h"

#include <utility>

namespace uikit {

namespace {
/// Where a fixed clock starts: any time well after the epoch does.
constexpr int64_t kFixedClockStart = int64_t(1) << 40;
} // namespace

Platform::Platform(DeviceDescription device) : m_device(std::move(device)) {}

Platform::~Platform() {
    // The installed source captures this object, so it has to be taken out before the object goes.
    if (m_step)
        quartzcore::MediaClock::setSource(nullptr);
}

void Platform::showWindow(Window&) {}

void Platform::showAlert(const std::string& title, const std::string& message,
                         const std::vector<std::string>& buttons) {
    std::string names;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        names += (i ? ", " : "") + std::to_string(i) + " " + buttons[i];
    lang::Debug::printf("Alert \"%s\": %s [%s]\n", title.c_str(), message.c_str(), names.c_str());
}

bool Platform::showsImages() const {
    return false;
}

void Platform::presentImage(const std::vector<unsigned char>&, int, int) {}

void Platform::setIdleTimerDisabled(bool) {}

void Platform::setEventScript(EventScript script) {
    m_script = std::move(script);
}

void Platform::useFixedFrameTime(int64_t stepMicros) {
    m_step = stepMicros;
    m_clock = kFixedClockStart;
    quartzcore::MediaClock::setSource([this] { return m_clock; });
}

void Platform::beginRefresh(std::vector<Event>& events) {
    const std::size_t first = events.size();
    if (m_script) {
        const std::vector<Event>& scripted = m_script->eventsAt(m_refresh);
        events.insert(events.end(), scripted.begin(), scripted.end());
    }
    if (m_step) {
        int64_t step = *m_step;
        bool stepped = false;
        // Clock steps replace the frame time and add up: with a frame time of 16667, steps of 500
        // and -200 move the clock by 300.
        for (std::size_t i = first; i < events.size(); ++i) {
            if (events[i].type == Event::CLOCK_STEP) {
                step = (stepped ? step : 0) + events[i].value;
                stepped = true;
            }
        }
        m_clock += step;
    }
    // Raised after the lookup, because the script counts from 0. From here on scriptHasMore asks
    // about the refresh to come: with a last frame of 4 it is true up to a counter of 4.
    ++m_refresh;
}

bool Platform::scriptHasMore() const {
    return m_script && m_script->lastFrame() >= m_refresh;
}

} // namespace uikit
