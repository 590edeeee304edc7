#pragma once

#include "lang/Object.h"
#include "platform/UIKit/LocalNotification.h"

#include <string>
#include <vector>

namespace pf {

class LocalNotificationsListener;

/// The notification service's platform side and the process-wide listener list that
/// the application shell delivers received notifications to.
class LocalNotificationsImpl : public lang::Object {
public:
    /// Whether the system has local notifications: version 4.0 and later.
    static bool isNotificationSupportAvailable();
    /// The notification's "eventName", or null when it has none.
    static const char* getEventName(const uikit::LocalNotification& notification);

    bool addNotificationAfter(const std::string& eventName, float seconds, const std::string& body);
    bool removeNotification(const std::string& eventName);
    void removeAllNotifications();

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
