#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace uikit {

/// A reminder that the system shows at its fire date, whether the application runs or
/// not.
struct LocalNotification {
    /// Milliseconds since the epoch.
    int64_t fireDate = 0;
    std::string alertBody;
    /// Empty: no action title.
    std::string alertAction;
    /// Empty: silent.
    std::string soundName;
    int applicationIconBadgeNumber = 0;
    std::map<std::string, std::string> userInfo;
    /// The schedule's own number for it, given when it is scheduled.
    int64_t serial = 0;
};

/// The application's scheduled notifications, kept in the app-data folder's file kFileName
/// so that they outlive the application. The running application fires those whose date
/// has come at each refresh; those whose date passed while it was not running are handed
/// to its launch. Dates are read from a clock that follows the shell's frame clock from
/// the wall-clock date at its first reading; tests put their own clock in.
class LocalNotificationSchedule {
public:
    static const char kFileName[];
    static constexpr const char* kDefaultSoundName = "default";

    using Clock = std::function<int64_t()>;

    /// The date now, in milliseconds since the epoch.
    static int64_t now();
    /// An empty clock goes back to the shell's.
    static void setClock(Clock clock);
    /// Ties the shell's clock to the wall-clock date anew; the application does it when
    /// it launches, once its platform's clock is in place.
    static void anchorClock();

    /// Adds the notification; false, with a log line, when the file cannot be read or
    /// written (it is then left as it was).
    static bool schedule(const LocalNotification& notification);
    /// Takes off the scheduled notification with the same serial; false when none has it.
    static bool cancel(const LocalNotification& notification);
    static void cancelAll();
    /// In the order they were scheduled; none when the file is damaged (logged).
    static std::vector<LocalNotification> scheduled();
    /// Takes off and returns those due by now, in the order of their dates.
    static std::vector<LocalNotification> takeDue();
};

} // namespace uikit
