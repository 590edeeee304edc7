#include "pf/LocalNotifications.h"

#include "pf/LocalNotificationsImpl.h"
#include "pf/LocalNotificationsListener.h"

#include <algorithm>

namespace pf {

std::vector<LocalNotificationsListener*> LocalNotificationsImpl::sm_listeners;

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

LocalNotifications::LocalNotifications() : m_impl(new LocalNotificationsImpl) {}

LocalNotifications::~LocalNotifications() = default;

void LocalNotifications::addListener(LocalNotificationsListener* listener) {
    LocalNotificationsImpl::addListener(listener);
}

void LocalNotifications::removeListener(LocalNotificationsListener* listener) {
    LocalNotificationsImpl::removeListener(listener);
}

void LocalNotifications::checkForNotifications() {}

} // namespace pf
