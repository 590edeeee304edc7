#pragma once

#include "lang/Object.h"

#include <string>
#include <vector>

namespace pf {

class LocalNotificationsListener;

/// The notification service's platform side and the process-wide listener list that
/// the application shell delivers received notifications to.
class LocalNotificationsImpl : public lang::Object {
public:
    /// Adds the listener unless it is listed already.
    static void addListener(LocalNotificationsListener* listener);
    /// Takes a listener off the list, so one that goes away is never called again.
    static void removeListener(LocalNotificationsListener* listener);
    /// Calls every listed listener with the event name, in list order.
    static void notifyListeners(const std::string& eventName);
    /// The listed listeners, in list order.
    static const std::vector<LocalNotificationsListener*>& listeners() { return sm_listeners; }

private:
    static std::vector<LocalNotificationsListener*> sm_listeners;
};

} // namespace pf
