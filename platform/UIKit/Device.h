#pragma once

#include <functional>
#include <string>

namespace uikit {

/// The device the application runs on, as the running application's platform describes
/// it, and its orientation notifications.
class Device {
public:
    enum Idiom { IDIOM_PHONE, IDIOM_PAD };
    using OrientationObserver = std::function<void(int deviceOrientation)>;

    static Device& currentDevice();

    std::string systemVersion() const;
    bool answersUserInterfaceIdiom() const;
    Idiom userInterfaceIdiom() const;
    /// The device orientation last reported (0 until the device turns).
    int orientation() const;

    /// From now on every turn of the device is posted to the observers.
    void beginGeneratingDeviceOrientationNotifications();
    void addOrientationObserver(OrientationObserver observer);
};

} // namespace uikit
