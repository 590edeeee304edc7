// The script face of the local notifications.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "pf/LocalNotifications.h"

#include <vector>

namespace {

// In the order the host registers them.
constexpr HostNative kNotificationNatives[] = {
    typedNative<&GameLua::addNotificationAfter>("addNotificationAfter"),
    typedNative<&GameLua::removeNotification>("removeNotification"),
    typedNative<&GameLua::removeAllNotifications>("removeAllNotifications"),
    typedNative<&GameLua::setNotificationCallback>("setNotificationCallback"),
};

} // namespace

void registerNotificationNatives(GameLua& host) {
    host.addNatives(kNotificationNatives);
}

bool GameLua::addNotificationAfter(const std::string& eventName, float seconds,
                                   const std::string& text) {
    return m_localNotifications->addNotificationAfter(eventName, seconds, text);
}

bool GameLua::removeNotification(const std::string& eventName) {
    return m_localNotifications->removeNotification(eventName);
}

void GameLua::removeAllNotifications() {
    m_localNotifications->removeAllNotifications();
}

void GameLua::setNotificationCallback(const std::string& name) {
    m_notificationCallback = name;
}

void GameLua::handReceivedNotifications() {
    // The callback may receive or schedule more; those wait for the next frame.
    const std::vector<std::string> received = std::move(m_receivedNotifications);
    m_receivedNotifications.clear();
    for (const std::string& eventName : received)
        call(m_notificationCallback.c_str(), eventName);
}
