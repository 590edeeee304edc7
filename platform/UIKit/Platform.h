#pragma once

#include "platform/UIKit/Event.h"
#include "platform/UIKit/EventScript.h"
#include "platform/UIKit/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace uikit {

class ViewLayer;
class Window;

/// What the device says about itself.
struct DeviceDescription {
    /// The system version as text; the shell reads it as a number.
    std::string systemVersion = "6.1";
    /// Whether the device answers the user-interface-idiom question, and whether its
    /// answer is iPad (else phone).
    bool answersIdiom = true;
    bool pad = false;
    /// The user's documents folder and the application bundle.
    std::string documentsPath;
    std::string bundlePath;
};

/// The back end under the application: the screen, where input comes from, how a frame
/// reaches the eye and how time passes. One drives a real window, another runs without a
/// screen; both can replay an event script and run on a fixed frame time.
class Platform {
public:
    explicit Platform(DeviceDescription device);
    virtual ~Platform();

    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    const DeviceDescription& device() const { return m_device; }

    /// The screen as it is shaped now, in points, and its pixels per point.
    virtual Size screenSize() const = 0;
    virtual float screenScale() const = 0;

    /// The window became visible.
    virtual void showWindow(Window& window);
    /// Waits for the next screen refresh and appends, in order, what happened since the
    /// last one. False when the run is over.
    virtual bool nextRefresh(std::vector<Event>& events) = 0;
    /// Shows the frame the layer's renderbuffer holds; the layer's GL context is current.
    virtual void presentLayer(ViewLayer& layer) = 0;
    /// Puts up an alert; its answer arrives later as an ALERT_ANSWER event.
    virtual void showAlert(const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons);
    /// Whether presentImage shows anything.
    virtual bool showsImages() const;
    /// Shows RGBA pixels, the bottom row first, over everything else and as large as they
    /// fit the screen, keeping their shape; the rest is black.
    virtual void presentImage(const std::vector<unsigned char>& rgba, int width, int height);
    /// Whether the display may dim and sleep.
    virtual void setIdleTimerDisabled(bool disabled);

    /// Replays the script's events at their refreshes, before the back end's own.
    void setEventScript(EventScript script);
    /// Measures every refresh as stepMicros (or the script's clock step) of a clock of
    /// our own instead of the system clock.
    void useFixedFrameTime(int64_t stepMicros);
    /// How many refreshes have begun.
    int refreshCount() const { return m_refresh; }

protected:
    /// Begins a refresh: appends the script's events for it and moves the fixed clock.
    /// The back end calls it first in nextRefresh.
    void beginRefresh(std::vector<Event>& events);
    /// Whether the script has events past the current refresh.
    bool scriptHasMore() const;

private:
    DeviceDescription m_device;
    std::optional<EventScript> m_script;
    std::optional<int64_t> m_step;
    int64_t m_clock = 0;
    int m_refresh = 0;
};

} // namespace uikit
