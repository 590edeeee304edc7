#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf {

class LocalNotificationsImpl;
class LocalNotificationsListener;

/// Reminders that the system shows by event name, and the listeners told when one is
/// received.
class LocalNotifications : public lang::Object {
public:
    LocalNotifications();
    ~LocalNotifications() override;

    /// Schedules a notification seconds from now, replacing a pending one of the same
    /// name. False when notifications are not supported, the player switched them off,
    /// seconds is not a finite number, or it could not be scheduled.
    bool addNotificationAfter(const std::string& eventName, float seconds, const std::string& body);
    /// Cancels the first pending notification with the event name; false when none.
    bool removeNotification(const std::string& eventName);
    /// Cancels every pending notification of the application.
    void removeAllNotifications();

    /// Adds the listener to the process-wide list unless it is there already.
    void addListener(LocalNotificationsListener* listener);
    /// Takes the listener off the process-wide list.
    void removeListener(LocalNotificationsListener* listener);
    /// Per-frame poll; received notifications are pushed, so there is nothing to do.
    void checkForNotifications();

private:
    lang::Ptr<LocalNotificationsImpl> m_impl;
};

} // namespace pf
