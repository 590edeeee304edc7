#include "pf/LocalNotifications.h"
#include "pf/LocalNotificationsImpl.h"
#include "pf/LocalNotificationsListener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Listener : pf::LocalNotificationsListener {
    std::vector<std::string> received;
    void notificationReceived(const std::string& eventName) override {
        received.push_back(eventName);
    }
};

TEST(LocalNotificationsTest, ListenersAreListedOnceAndToldInOrder) {
    Listener first;
    Listener second;
    lang::Ptr<pf::LocalNotifications> service = new pf::LocalNotifications;
    service->addListener(&first);
    service->addListener(&second);
    service->addListener(&first);
    service->checkForNotifications();
    EXPECT_TRUE(first.received.empty());

    pf::LocalNotificationsImpl::notifyListeners("daily_bonus");
    EXPECT_EQ(first.received, std::vector<std::string>{"daily_bonus"});
    EXPECT_EQ(second.received, std::vector<std::string>{"daily_bonus"});

    service->removeListener(&first);
    service->removeListener(&second);
    pf::LocalNotificationsImpl::notifyListeners("later");
    EXPECT_EQ(first.received.size(), 1u);
    EXPECT_EQ(second.received.size(), 1u);
}

TEST(LocalNotificationsTest, TheListOutlivesTheServiceObject) {
    Listener listener;
    {
        lang::Ptr<pf::LocalNotifications> service = new pf::LocalNotifications;
        service->addListener(&listener);
    }
    pf::LocalNotificationsImpl::notifyListeners("reminder");
    EXPECT_EQ(listener.received, std::vector<std::string>{"reminder"});
    pf::LocalNotificationsImpl::removeListener(&listener);
}

} // namespace
