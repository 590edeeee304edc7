/*
 * Tests the notification natives from both ends: scripts schedule and remove entries in
 * LocalNotificationSchedule by name, and received names reach a script callback. A received name
 * waits in the host until the next update, which calls the function set by
 * setNotificationCallback.
 */
#include "host/GameLua.h"
#include "pf/LocalNotificationsImpl.h"
#include "platform/UIKit/LocalNotification.h"
#include "tests/common/WorldFixtures.h"
#include "tests/support/PumpedApplication.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using uikit::LocalNotificationSchedule;

class NotificationNativesTest : public worldtest::HostFixture {
protected:
    NotificationNativesTest() {
        // The clock reads m_now through this, so the destructor must take it out before the
        // fixture is gone.
        LocalNotificationSchedule::setClock([this] { return m_now; });
        run("received = ''\n"
            "function onNotification(name) received = received .. '[' .. name .. ']' end\n");
    }
    ~NotificationNativesTest() override { LocalNotificationSchedule::setClock({}); }

    std::string value(const std::string& expression) {
        // tostring turns the native's boolean into the text "true" or "false".
        run("value = _G.tostring(" + expression + ")");
        return m_host->getString("value");
    }

    int64_t m_now = 7000000;
    testsupport::PumpedApplication m_pump;
};

TEST_F(NotificationNativesTest, TheScriptSchedulesReplacesAndRemovesByName) {
    EXPECT_EQ(value("addNotificationAfter('bonus', 90, 'Your bonus is ready')"), "true");
    EXPECT_EQ(value("addNotificationAfter('lives', 30.5, 'Lives are full')"), "true");
    EXPECT_EQ(value("addNotificationAfter('bonus', 120, 'Still waiting')"), "true");
    auto pending = LocalNotificationSchedule::scheduled();
    ASSERT_EQ(pending.size(), 2u);
    // Delays are in seconds and dates in milliseconds: 30.5 becomes 30500. The second 'bonus'
    // replaced the first, leaving two entries.
    EXPECT_EQ(pending[0].fireDate, m_now + 30500);
    EXPECT_EQ(pending[1].alertBody, "Still waiting");
    EXPECT_EQ(pending[1].fireDate, m_now + 120000);

    EXPECT_EQ(value("removeNotification('bonus')"), "true");
    EXPECT_EQ(value("removeNotification('bonus')"), "false");
    run("removeAllNotifications()");
    EXPECT_TRUE(LocalNotificationSchedule::scheduled().empty());
}

TEST_F(NotificationNativesTest, AReceivedNotificationReachesTheNamedCallbackInTheNextFrame) {
    // This name is dropped, not kept for a later callback: it is absent from the result below.
    pf::LocalNotificationsImpl::notifyListeners("early");
    m_host->update(0.f);
    EXPECT_EQ(m_host->getString("received"), "") << "no callback named yet";

    run("setNotificationCallback('onNotification')");
    pf::LocalNotificationsImpl::notifyListeners("bonus");
    pf::LocalNotificationsImpl::notifyListeners("lives");
    EXPECT_EQ(m_host->getString("received"), "");
    m_host->update(0.f);
    EXPECT_EQ(m_host->getString("received"), "[bonus][lives]");
    m_host->update(0.f);
    EXPECT_EQ(m_host->getString("received"), "[bonus][lives]");
}

TEST_F(NotificationNativesTest, ACallbackThatNamesNoFunctionIsAScriptError) {
    run("setNotificationCallback('nothingHere')");
    pf::LocalNotificationsImpl::notifyListeners("bonus");
    // The name is looked up on delivery, so the error comes from update and not from
    // setNotificationCallback.
    EXPECT_THROW(m_host->update(0.f), lang::Exception);
}

} // namespace
