#pragma once

#include <vector>

namespace framework {

/// Told when the application becomes active and when it resigns active, after the frame
/// driver has been started or stopped.
class AppActivationListener {
public:
    virtual void activated() = 0;
    virtual void deactivated() = 0;

protected:
    ~AppActivationListener() = default;
};

/// The listeners, told in list order. Nothing is listed unless a service adds itself.
struct AppActivationListeners {
    static std::vector<AppActivationListener*> s_listeners;
};

} // namespace framework
