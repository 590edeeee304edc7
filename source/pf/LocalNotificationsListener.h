#pragma once

#include <string>

namespace pf {

/// Told of each local notification received while the application runs.
class LocalNotificationsListener {
public:
    virtual ~LocalNotificationsListener() = default;

    virtual void notificationReceived(const std::string& eventName) = 0;

protected:
    LocalNotificationsListener() = default;
    LocalNotificationsListener(const LocalNotificationsListener&) = default;
    LocalNotificationsListener& operator=(const LocalNotificationsListener&) = default;
};

} // namespace pf
