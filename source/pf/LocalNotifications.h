#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

namespace pf {

class LocalNotificationsImpl;
class LocalNotificationsListener;

/// Reminders that the system shows by event name, and the listeners told when one is
/// received.
class LocalNotifications : public lang::Object {
public:
    LocalNotifications();
    ~LocalNotifications() override;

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
