/*
 * Checks that LocalNotificationSchedule keeps notifications in a file and gives them out once
 * their date has come, and that a running Application passes them to its delegate. schedule adds
 * an entry, scheduled lists the entries without removing them, takeDue removes and returns those
 * that are due, and cancel and cancelAll drop entries without firing them. The time comes from a
 * clock that the fixture installs, so tests add to m_now instead of waiting.
 */
#include "platform/UIKit/LocalNotification.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/HeadlessPlatform.h"
#include "tests/io/std/RootFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using uikit::LocalNotification;
using uikit::LocalNotificationSchedule;

// The name goes into the user info as well as the alert text, so reading it back later also shows
// that the user info came through the file.
LocalNotification named(const std::string& name, int64_t fireDate) {
    LocalNotification notification;
    notification.fireDate = fireDate;
    notification.alertBody = "Come back for " + name;
    notification.applicationIconBadgeNumber = 1;
    notification.userInfo["eventName"] = name;
    return notification;
}

// at throws if "eventName" is missing, so user info lost on the way ends the test instead of
// passing as an empty name.
std::vector<std::string> names(const std::vector<LocalNotification>& notifications) {
    std::vector<std::string> result;
    for (const LocalNotification& notification : notifications)
        result.push_back(notification.userInfo.at("eventName"));
    return result;
}

class LocalNotificationTest : public iotest::RootFixture {
protected:
    // The clock keeps a pointer to this fixture in static state, so the destructor has to replace
    // it. Otherwise a later look at the time would read a destroyed object.
    LocalNotificationTest() {
        LocalNotificationSchedule::setClock([this] { return m_now; });
    }
    ~LocalNotificationTest() override { LocalNotificationSchedule::setClock({}); }

    // The clock reads this at each call, so a change takes effect at once.
    int64_t m_now = 1000000;
};

TEST_F(LocalNotificationTest, TheScheduleKeepsEverythingInTheFileAndFiresByDate) {
    LocalNotification withSound = named("b", m_now + 500);
    withSound.soundName = LocalNotificationSchedule::kDefaultSoundName;
    ASSERT_TRUE(LocalNotificationSchedule::schedule(named("a", m_now + 2000)));
    ASSERT_TRUE(LocalNotificationSchedule::schedule(withSound));
    ASSERT_TRUE(LocalNotificationSchedule::schedule(named("c", m_now + 1000)));

    const std::vector<LocalNotification> listed = LocalNotificationSchedule::scheduled();
    // The list is in the order of scheduling, not of date: "b" is second although it fires first.
    EXPECT_EQ(names(listed), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(listed[1].fireDate, m_now + 500);
    EXPECT_EQ(listed[1].alertBody, "Come back for b");
    EXPECT_EQ(listed[1].soundName, "default");
    EXPECT_EQ(listed[0].soundName, "");
    EXPECT_EQ(listed[1].applicationIconBadgeNumber, 1);

    // The dates lie 500, 1000 and 2000 ahead for "b", "c" and "a". After 999 only "b" is due, with
    // "c" one short. After 5000 more both others are due and come by date, "c" before "a".
    EXPECT_TRUE(LocalNotificationSchedule::takeDue().empty());
    m_now += 999;
    EXPECT_EQ(names(LocalNotificationSchedule::takeDue()), std::vector<std::string>{"b"});
    m_now += 5000;
    EXPECT_EQ(names(LocalNotificationSchedule::takeDue()), (std::vector<std::string>{"c", "a"}));
    EXPECT_TRUE(LocalNotificationSchedule::scheduled().empty());
}

TEST_F(LocalNotificationTest, CancelTakesOffOnlyTheOneScheduled) {
    // The two share a name and differ in their date. Cancelling the second entry must leave the
    // one at +10, and cancelling it again finds nothing and returns false.
    LocalNotificationSchedule::schedule(named("a", m_now + 10));
    LocalNotificationSchedule::schedule(named("a", m_now + 20));
    const std::vector<LocalNotification> listed = LocalNotificationSchedule::scheduled();
    EXPECT_TRUE(LocalNotificationSchedule::cancel(listed[1]));
    EXPECT_FALSE(LocalNotificationSchedule::cancel(listed[1]));
    ASSERT_EQ(LocalNotificationSchedule::scheduled().size(), 1u);
    EXPECT_EQ(LocalNotificationSchedule::scheduled()[0].fireDate, m_now + 10);
    LocalNotificationSchedule::cancelAll();
    EXPECT_TRUE(LocalNotificationSchedule::scheduled().empty());
}

TEST_F(LocalNotificationTest, ADamagedFileRefusesSchedulingAndStaysAsItWas) {
    const std::string path = documents() + "/" + LocalNotificationSchedule::kFileName;
    // This is well-formed JSON, but its one entry has nothing beyond a serial, so the contents are
    // refused and not the syntax.
    iotest::writeFile(path, "{\"serial\": 2, \"notifications\": [{\"serial\": 1}]}");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LocalNotificationSchedule::schedule(named("a", m_now)));
    EXPECT_TRUE(LocalNotificationSchedule::scheduled().empty());
    EXPECT_TRUE(LocalNotificationSchedule::takeDue().empty());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("The notification schedule " + path + " is damaged"), std::string::npos)
        << log;
    // The refused schedule call must not write a new file over the damaged one, so the text is
    // compared whole.
    EXPECT_EQ(iotest::readFile(path), "{\"serial\": 2, \"notifications\": [{\"serial\": 1}]}");
}

/// Records the notifications the application hands over.
class Delegate : public uikit::ApplicationDelegate {
public:
    std::vector<std::string> received;
    std::vector<std::string> atLaunch;
    // Notifications already due at the start are read here through launchNotifications and kept
    // apart from those received while running.
    bool didFinishLaunchingWithOptions(uikit::Application& application) override {
        atLaunch = names(application.launchNotifications());
        return true;
    }
    void didReceiveLocalNotification(uikit::Application&,
                                     const LocalNotification& notification) override {
        received.push_back(notification.userInfo.at("eventName"));
    }
};

TEST_F(LocalNotificationTest, TheRunningApplicationFiresWhatComesDueAtItsRefreshes) {
    // This one is past its date before the application exists, so it belongs to the launch and
    // must not turn up in received.
    LocalNotificationSchedule::schedule(named("missed", m_now - 10));
    LocalNotificationSchedule::schedule(named("soon", m_now + 100));
    LocalNotificationSchedule::schedule(named("later", m_now + 250));
    uikit::HeadlessPlatform platform(uikit::DeviceDescription(), uikit::Size{480.f, 320.f}, 1.f,
                                     10);
    Delegate delegate;
    uikit::Application application(platform, delegate);
    application.launch();
    EXPECT_EQ(delegate.atLaunch, std::vector<std::string>{"missed"});
    // The badge number comes from the notification that was due at launch, as named sets it to 1.
    EXPECT_EQ(application.applicationIconBadgeNumber(), 1);

    std::vector<std::vector<std::string>> byRefresh;
    // Each pass refreshes, copies everything received so far and only then moves the clock, so the
    // refreshes happen at +0, +100, +200 and +300. "soon" at +100 fires at the second, exactly on
    // its date, and "later" at +250 waits for the fourth.
    for (int i = 0; i < 4; ++i) {
        application.runRefresh();
        byRefresh.push_back(delegate.received);
        m_now += 100;
    }
    EXPECT_EQ(byRefresh,
              (std::vector<std::vector<std::string>>{{}, {"soon"}, {"soon"}, {"soon", "later"}}));
}

} // namespace
