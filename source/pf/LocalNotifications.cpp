/*
 * Schedules and cancels system notifications that are told apart by an event name stored in their
 * userInfo, and passes received names to listeners. Scheduling checks system support, the player's
 * setting and the delay before it touches anything pending, then replaces the notification of the
 * same name. The listener list is static, so every LocalNotifications object shares it, whereas
 * the notifications themselves are kept by the system schedule.
 */
#include "pf/LocalNotifications.h"

#include "lang/Assert.h"
#include "pf/AppSettings.h"
#include "pf/LocalNotificationsImpl.h"
#include "pf/LocalNotificationsListener.h"
#include "platform/UIKit/Device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pf {

std::vector<LocalNotificationsListener*> LocalNotificationsImpl::sm_listeners;

// The list holds plain pointers and owns nothing, so a listener has to be removed before it is
// destroyed.
void LocalNotificationsImpl::addListener(LocalNotificationsListener* listener) {
    if (std::find(sm_listeners.begin(), sm_listeners.end(), listener) == sm_listeners.end())
        sm_listeners.push_back(listener);
}

void LocalNotificationsImpl::removeListener(LocalNotificationsListener* listener) {
    std::erase(sm_listeners, listener);
}

void LocalNotificationsImpl::notifyListeners(const std::string& eventName) {
    // A listener may add another while being told; walk a copy.
    const std::vector<LocalNotificationsListener*> listeners = sm_listeners;
    for (LocalNotificationsListener* listener : listeners)
        listener->notificationReceived(eventName);
}

bool LocalNotificationsImpl::isNotificationSupportAvailable() {
    // The version text is read as a float.
    const std::string version = uikit::Device::currentDevice().systemVersion();
    // strtof() stops at the second dot, so "4.3.1" reads as 4.3; a text without a leading number
    // reads as 0 and counts as unsupported.
    return std::strtof(version.c_str(), nullptr) >= 4.0f;
}

// The pointer leads into the notification's own userInfo, so it is good only while that
// notification lives unchanged.
const char* LocalNotificationsImpl::getEventName(const uikit::LocalNotification& notification) {
    auto it = notification.userInfo.find("eventName");
    return it == notification.userInfo.end() ? nullptr : it->second.c_str();
}

bool LocalNotificationsImpl::addNotificationAfter(const std::string& eventName, float seconds,
                                                  const std::string& body) {
    if (!isNotificationSupportAvailable())
        return false;
    lang::Ptr<AppSettings> settings = new AppSettings;
    // Only a stored boolean that is false blocks scheduling; a setting that is not a boolean
    // leaves notifications on.
    if (settings->isBoolean("notifications") && !settings->getBoolean("notifications"))
        return false;
    // A date that is not a number would never fire, nor could it be stored.
    if (!std::isfinite(seconds))
        return false;
    uikit::LocalNotification notification;
    // Widened to double before the multiplication, then clamped so that llround() and the sum with
    // the current time stay within 64 bits. 1.5 seconds becomes 1500; a negative delay gives a
    // date in the past.
    const double millis = std::clamp(static_cast<double>(seconds) * 1000.0, -9.0e15, 9.0e15);
    notification.fireDate = uikit::LocalNotificationSchedule::now() + std::llround(millis);
    // Comes after the refusals above, so a refused call leaves the pending notification of this
    // name alone.
    removeNotification(eventName);
    notification.alertBody = body;
    if (settings->getBoolean("notificationsSound"))
        notification.soundName = uikit::LocalNotificationSchedule::kDefaultSoundName;
    notification.applicationIconBadgeNumber = 1;
    // The key getEventName() looks up; without it removeNotification() could not find this
    // notification again.
    notification.userInfo["eventName"] = eventName;
    return uikit::LocalNotificationSchedule::schedule(notification);
}

bool LocalNotificationsImpl::removeNotification(const std::string& eventName) {
    if (!isNotificationSupportAvailable())
        return false;
    for (const uikit::LocalNotification& notification :
         uikit::LocalNotificationSchedule::scheduled()) {
        const char* name = getEventName(notification);
        // The null test comes first because a std::string must not be compared with a null
        // pointer. Returning at once also means the loop does not go on after the schedule has
        // changed.
        if (name && eventName == name)
            return uikit::LocalNotificationSchedule::cancel(notification);
    }
    return false;
}

void LocalNotificationsImpl::removeAllNotifications() {
    if (isNotificationSupportAvailable())
        uikit::LocalNotificationSchedule::cancelAll();
}

LocalNotifications::LocalNotifications() : m_impl(new LocalNotificationsImpl) {}

LocalNotifications::~LocalNotifications() = default;

bool LocalNotifications::addNotificationAfter(const std::string& eventName, float seconds,
                                              const std::string& body) {
    LANG_ASSERT(m_impl);
    return m_impl->addNotificationAfter(eventName, seconds, body);
}

bool LocalNotifications::removeNotification(const std::string& eventName) {
    LANG_ASSERT(m_impl);
    return m_impl->removeNotification(eventName);
}

void LocalNotifications::removeAllNotifications() {
    LANG_ASSERT(m_impl);
    m_impl->removeAllNotifications();
}

void LocalNotifications::addListener(LocalNotificationsListener* listener) {
    LocalNotificationsImpl::addListener(listener);
}

void LocalNotifications::removeListener(LocalNotificationsListener* listener) {
    LocalNotificationsImpl::removeListener(listener);
}

void LocalNotifications::checkForNotifications() {}

} // namespace pf
