#pragma once

#include <cstdint>
#include <string>

namespace uikit {

/// One thing that happened to the application between two screen refreshes, as a
/// platform back end reports it.
struct Event {
    enum Type {
        TOUCH_BEGAN,
        TOUCH_MOVED,
        TOUCH_ENDED,
        TOUCH_CANCELLED,
        /// A key, by the name the game's key tables use ("A", "SPACE", "LEFT", ...).
        KEY_DOWN,
        KEY_UP,
        BECOME_ACTIVE,
        RESIGN_ACTIVE,
        /// This refresh's clock step in microseconds instead of the frame time.
        CLOCK_STEP,
        /// The device turned to orientation value.
        DEVICE_ORIENTATION,
        /// The screen is now x by y points.
        SCREEN_SIZE,
        /// The showing alert was answered with button value.
        ALERT_ANSWER,
        /// A local notification arrived while the application runs; key is its event
        /// name, empty when it has none.
        LOCAL_NOTIFICATION,
        /// The run ends after this refresh.
        QUIT
    };

    Type type = QUIT;
    /// The finger of a touch; the same number for the whole life of one touch.
    int64_t finger = 0;
    /// Touch position in the view, or the screen size, in points.
    float x = 0.f;
    float y = 0.f;
    std::string key;
    int64_t value = 0;
};

} // namespace uikit
