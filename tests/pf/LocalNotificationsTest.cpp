/*
 * Checks local notifications in two halves: telling listeners about an event name, and putting
 * notifications into the UIKit schedule. The listener tests call the Impl class's static functions
 * directly and need no application. The schedule tests share a fixture that replaces the
 * schedule's clock with a member the tests move by hand, so fire dates can be compared exactly. An
 * application whose device description carries a system version is made before the service,
 * because that version decides whether scheduling and removal do anything. The listener list and
 * the schedule are both reached through static functions and are not tied to one service object.
 */
#include "pf/LocalNotifications.h"
#include "pf/AppSettings.h"
#include "pf/LocalNotificationsImpl.h"
#include "pf/LocalNotificationsListener.h"
#include "platform/UIKit/LocalNotification.h"
#include "tests/io/std/RootFixture.h"
#include "tests/support/PumpedApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct Listener : pf::LocalNotificationsListener {
    std::vector<std::string> received;
    void notificationReceived(const std::string& eventName) override {
        received.push_back(eventName);
    }
};

// The first listener is added twice but must be told once, which the comparison with a one-element
// vector checks. Looking for notifications when none has arrived must not call a listener either.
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

    // One removal is enough for the listener that was added twice: "later" no longer reaches it.
    // The list holds plain pointers to these stack objects, so both must be taken out before the
    // test returns.
    service->removeListener(&first);
    service->removeListener(&second);
    pf::LocalNotificationsImpl::notifyListeners("later");
    EXPECT_EQ(first.received.size(), 1u);
    EXPECT_EQ(second.received.size(), 1u);
}

TEST(LocalNotificationsTest, TheListOutlivesTheServiceObject) {
    Listener listener;
    {
        // The service is released at the end of this block while its listener stays registered, so
        // the call that follows can only work through a list kept outside the object.
        lang::Ptr<pf::LocalNotifications> service = new pf::LocalNotifications;
        service->addListener(&listener);
    }
    pf::LocalNotificationsImpl::notifyListeners("reminder");
    EXPECT_EQ(listener.received, std::vector<std::string>{"reminder"});
    // The service is gone, so the removal goes through the static function. Without it the list
    // would keep a pointer to a dead stack object.
    pf::LocalNotificationsImpl::removeListener(&listener);
}

} // namespace

namespace {

using uikit::LocalNotificationSchedule;

class LocalNotificationsScheduleTest : public iotest::RootFixture {
protected:
    LocalNotificationsScheduleTest() {
        // The clock captures this fixture, so the destructor has to replace it with an empty one
        // before m_now goes away.
        LocalNotificationSchedule::setClock([this] { return m_now; });
    }
    ~LocalNotificationsScheduleTest() override { LocalNotificationSchedule::setClock({}); }

    static uikit::DeviceDescription version(const char* systemVersion) {
        uikit::DeviceDescription device;
        device.systemVersion = systemVersion;
        return device;
    }

    // The time in milliseconds that the schedule sees. It stands still unless a test changes it.
    int64_t m_now = 5000000;
};

TEST_F(LocalNotificationsScheduleTest, SchedulingFollowsTheSettingsAndTheSystemVersion) {
    struct Case {
        const char* settings; // the preferences file, or null for none
        const char* systemVersion;
        float seconds;
        bool scheduled;
        int64_t fireOffset; // milliseconds after now
        const char* sound;
    };
    // A missing file, a missing key, true and the number 1 all permit notifications, while false
    // and the text "no" refuse them. Sound needs its own setting to be true. Version 4.0 is
    // accepted and 3.2 is not. A negative delay is accepted and gives a fire date in the past, but
    // a delay that is not finite is refused.
    const Case kCases[] = {
        {nullptr, "6.1", 60.f, true, 60000, ""},
        {"{}", "4.0", 1.5f, true, 1500, ""},
        {R"({"notifications": false})", "6.1", 60.f, false, 0, ""},
        {R"({"notifications": "no"})", "6.1", 60.f, false, 0, ""},
        {R"({"notifications": true})", "6.1", 60.f, true, 60000, ""},
        {R"({"notificationsSound": true})", "6.1", 60.f, true, 60000, "default"},
        {R"({"notifications": 1, "notificationsSound": false})", "6.1", 2.f, true, 2000, ""},
        {nullptr, "3.2", 60.f, false, 0, ""},
        {nullptr, "6.1", -5.f, true, -5000, ""},
        {nullptr, "6.1", std::nanf(""), false, 0, ""},
        {nullptr, "6.1", INFINITY, false, 0, ""},
    };
    int row = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(row++);
        const std::string preferences = documents() + "/" + pf::AppSettings::kFileName;
        // The file of the previous row must go first, or a row with null settings would run with
        // them. The new file is written before the application and the service exist, so whichever
        // of them reads it finds this row's settings.
        std::filesystem::remove(preferences);
        if (c.settings)
            iotest::writeFile(preferences, c.settings);
        testsupport::PumpedApplication app(version(c.systemVersion));
        lang::Ptr<pf::LocalNotifications> service = new pf::LocalNotifications;
        service->removeAllNotifications();
        // The service removes nothing on versions before four, so the schedule is also emptied
        // directly. Otherwise the 3.2 row would still find the notification left by the row before
        // it.
        LocalNotificationSchedule::cancelAll();

        EXPECT_EQ(service->addNotificationAfter("bonus", c.seconds, "Your bonus is ready"),
                  c.scheduled);
        const auto pending = LocalNotificationSchedule::scheduled();
        // An assertion that stops the test, because the checks below index the first element.
        ASSERT_EQ(pending.size(), c.scheduled ? 1u : 0u);
        if (!c.scheduled)
            continue;
        // For the 1.5 second row this is 5000000 + 1500 = 5001500.
        EXPECT_EQ(pending[0].fireDate, m_now + c.fireOffset);
        EXPECT_EQ(pending[0].alertBody, "Your bonus is ready");
        EXPECT_EQ(pending[0].alertAction, "");
        EXPECT_EQ(pending[0].soundName, c.sound);
        EXPECT_EQ(pending[0].applicationIconBadgeNumber, 1);
        EXPECT_EQ(pending[0].userInfo,
                  (std::map<std::string, std::string>{{"eventName", "bonus"}}));
    }
}

TEST_F(LocalNotificationsScheduleTest, ANameIsPendingOnceAndRemovedByName) {
    testsupport::PumpedApplication app;
    lang::Ptr<pf::LocalNotifications> service = new pf::LocalNotifications;
    EXPECT_TRUE(service->addNotificationAfter("bonus", 10.f, "first"));
    EXPECT_TRUE(service->addNotificationAfter("lives", 20.f, "lives"));
    // Moving the clock makes the two "bonus" entries differ in time as well as in text: the first
    // was due at 5010000, the second is due at 5001000 + 30000 = 5031000.
    m_now += 1000;
    EXPECT_TRUE(service->addNotificationAfter("bonus", 30.f, "second"));
    // One without an event name, as another part of the application might schedule.
    uikit::LocalNotification unnamed;
    unnamed.fireDate = m_now;
    LocalNotificationSchedule::schedule(unnamed);

    auto pending = LocalNotificationSchedule::scheduled();
    // Adding "bonus" again replaced the earlier entry and put the new one behind "lives". The list
    // follows the order of scheduling and not the fire dates, since the unnamed entry is due first
    // but stands last.
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].userInfo.at("eventName"), "lives");
    EXPECT_EQ(pending[1].alertBody, "second");
    EXPECT_EQ(pending[1].fireDate, m_now + 30000);

    EXPECT_FALSE(service->removeNotification("missing"));
    // An empty name must not match the notification that carries no event name.
    EXPECT_FALSE(service->removeNotification(""));
    EXPECT_TRUE(service->removeNotification("bonus"));
    EXPECT_FALSE(service->removeNotification("bonus"));
    EXPECT_EQ(LocalNotificationSchedule::scheduled().size(), 2u);
    // Removing all also takes the unnamed notification, which removal by name cannot reach.
    service->removeAllNotifications();
    EXPECT_TRUE(LocalNotificationSchedule::scheduled().empty());
}

TEST_F(LocalNotificationsScheduleTest, BeforeVersionFourNothingIsScheduledOrRemoved) {
    uikit::LocalNotification pending;
    pending.userInfo["eventName"] = "bonus";
    pending.fireDate = m_now + 10;
    // Placed directly in the schedule, because the service would refuse to add it on this version.
    // It must survive both removals below.
    LocalNotificationSchedule::schedule(pending);
    testsupport::PumpedApplication app(version("3.1.3"));
    lang::Ptr<pf::LocalNotifications> service = new pf::LocalNotifications;
    EXPECT_FALSE(service->removeNotification("bonus"));
    service->removeAllNotifications();
    EXPECT_EQ(LocalNotificationSchedule::scheduled().size(), 1u);
}

// The lookup gives null, not an empty string, both for an empty map and for one that holds other
// keys only.
TEST_F(LocalNotificationsScheduleTest, TheEventNameComesFromTheUserInfo) {
    uikit::LocalNotification notification;
    EXPECT_EQ(pf::LocalNotificationsImpl::getEventName(notification), nullptr);
    notification.userInfo["other"] = "x";
    EXPECT_EQ(pf::LocalNotificationsImpl::getEventName(notification), nullptr);
    notification.userInfo["eventName"] = "bonus";
    EXPECT_STREQ(pf::LocalNotificationsImpl::getEventName(notification), "bonus");
}

} // namespace
