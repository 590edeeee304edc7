/*
 * Drives the in-app purchase natives from Lua against a local payment queue and checks what the
 * script callbacks receive. A native queues its request and returns; the result reaches the script
 * in a later refresh(), which pumps the events and then updates the host. The callbacks append to
 * the Lua string "results", so one comparison checks the values, their order and the function
 * called. The payment queue is shared state, so what a test changes on it has to be put back.
 */
#include "host/GameLua.h"
#include "platform/StoreKit/PaymentQueue.h"
#include "tests/common/WorldFixtures.h"
#include "tests/support/PumpedApplication.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using storekit::PaymentAnswer;
using storekit::PaymentQueue;

class StoreNativesTest : public worldtest::HostFixture {
protected:
    StoreNativesTest() {
        // Two of the game's products are sold; the others are unknown to the store.
        iotest::writeFile(bundle() + "/store_products.json",
                          R"({"products": [
  {"id": "cascade.product01", "title": "Coins", "description": "100 coins", "price": 0.99,
   "locale": "en_US"},
  {"id": "cascade.product02", "title": "Gems", "description": "Ten gems", "price": 1.99,
   "locale": "de_DE"}]})");
        // The two callbacks differ in their brackets, which shows who was called. An entry reads
        // identifier, status, error: "[ 2 5]" is an empty identifier, status 2 and error 5.
        run("results = ''\n"
            "function stored(id, status, err)\n"
            "  results = results .. '[' .. id .. ' ' .. status .. ' ' .. err .. ']'\n"
            "end\n"
            "function other(id, status, err)\n"
            "  results = results .. '<' .. id .. ' ' .. status .. ' ' .. err .. '>'\n"
            "end\n");
    }
    ~StoreNativesTest() override {
        // The answerer belongs to the class, not to this fixture, so one set by a test would also
        // answer the next test's payments. The pump member is still alive while this body runs.
        PaymentQueue::setAnswerer(PaymentQueue::Answerer());
        m_pump.pump();
    }

    /// One refresh of the event pump, then the frame.
    void refresh() {
        // The pump comes first so that the update in the same call can hand its results to the
        // script.
        m_pump.pump();
        m_host->update(0.f);
    }
    std::string results() { return m_host->getString("results"); }
    std::string text(const std::string& expression) {
        run("value = " + expression);
        return m_host->getString("value");
    }

    testsupport::PumpedApplication m_pump;
};

TEST_F(StoreNativesTest, TheProductListWithInvalidIdentifiersFillsTheItems) {
    EXPECT_EQ(text("_G.tostring(iapGetItemCount())"), "0");
    EXPECT_EQ(text("_G.tostring(_G.next(iapGetItemAt(0)))"), "nil");

    run("iapInitItemPurchase('stored')");
    EXPECT_EQ(results(), "") << "never inside the native";
    refresh();
    EXPECT_EQ(results(), "[ 2 5]");
    EXPECT_EQ(text("_G.tostring(iapGetItemCount())"), "2");
    run("item = iapGetItemAt(0)\n"
        "value = item.id .. '|' .. item.name .. '|' .. item.description .. '|' .. item.type .. "
        "'|' .. item.quantity .. '|' .. item.price");
    EXPECT_EQ(m_host->getString("value"), "cascade.product01|Coins|100 coins|1|0|$0.99");
    // The index is cut to a whole number, 1.9 to 1, and the product's own locale shapes the price:
    // de_DE gives a comma and a trailing euro sign.
    EXPECT_EQ(text("iapGetItemAt(1.9).price"), "1,99 €");
    EXPECT_EQ(text("_G.tostring(_G.next(iapGetItemAt(2)))"), "nil");
    EXPECT_EQ(text("_G.tostring(_G.next(iapGetItemAt(-1)))"), "nil");

    // Index 5 lies past the two items, so the second call has nothing to change.
    run("iapSetItemDescription(1, 'Twelve gems') iapSetItemDescription(5, 'none')");
    EXPECT_EQ(text("iapGetItemAt(1).description"), "Twelve gems");
}

TEST_F(StoreNativesTest, AnEmptyIdentifierShowsTheAlertAndFails) {
    testing::internal::CaptureStdout();
    run("iapBuyItem('', 'stored')");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("GameLua::buyItem(): callback: stored\n"), std::string::npos) << log;
    EXPECT_EQ(m_pump.alerts, std::vector<std::string>{"Payment Error|No items available."});
    EXPECT_EQ(results(), "");
    refresh();
    EXPECT_EQ(results(), "[ 2 5]");
    // The request failed before it became a payment, so the queue holds no transaction to finish.
    EXPECT_TRUE(PaymentQueue::defaultQueue().unfinishedTransactions().empty());
}

TEST_F(StoreNativesTest, ACancelledPurchaseFailsWithoutAlert) {
    PaymentQueue::setAnswerer([](const storekit::Payment&) {
        return PaymentAnswer{PaymentAnswer::CANCELLED, 0};
    });
    run("iapBuyItem('cascade.product01', 'stored')");
    refresh();
    // A cancelled purchase has status 2 like other failures; the error, 2 here and 5 above, tells
    // them apart. The identifier stays empty.
    EXPECT_EQ(results(), "[ 2 2]");
    EXPECT_TRUE(m_pump.alerts.empty());
}

TEST_F(StoreNativesTest, ARestoreOfTwoReportsEachThenTheEnd) {
    run("iapBuyItem('cascade.product01', 'stored') iapBuyItem('cascade.product02', 'stored')");
    refresh();
    EXPECT_EQ(results(), "[cascade.product01 1 0][cascade.product02 1 0]");
    run("results = '' iapRestoreItems('stored')");
    refresh();
    // Restored products carry status 3 where bought ones carry 1. The closing entry has no
    // identifier and marks the end of the restore.
    EXPECT_EQ(results(), "[cascade.product01 3 0][cascade.product02 3 0][ 1 0]");
}

TEST_F(StoreNativesTest, TheLatestRequestsCallbackTakesTheResult) {
    // Both requests are made before the refresh, so 'other' has replaced 'stored' by the time the
    // purchase result is delivered.
    run("iapBuyItem('cascade.product01', 'stored') iapRestoreItems('other')");
    refresh();
    EXPECT_EQ(results(), "<cascade.product01 1 0><cascade.product01 3 0>< 1 0>");
}

TEST_F(StoreNativesTest, ResultsWaitUntilACallbackIsNamed) {
    // A purchase whose result no script function took is still unfinished at the next
    // start; it reaches the first callback the script names.
    {
        // Adding the payment straight to the queue goes round the natives, so no callback name is
        // known when its result arrives.
        PaymentQueue::defaultQueue().addPayment({"cascade.product02", 1});
        refresh();
        ASSERT_EQ(PaymentQueue::defaultQueue().unfinishedTransactions().size(), 1u);
    }
    refresh();
    EXPECT_EQ(results(), "");
    ASSERT_EQ(PaymentQueue::defaultQueue().unfinishedTransactions().size(), 1u);
    run("iapRestoreItems('stored')");
    EXPECT_EQ(results(), "");
    refresh();
    // The waiting purchase comes first with status 1, then the same product again as restored,
    // then the end of the restore.
    EXPECT_EQ(results(), "[cascade.product02 1 0][cascade.product02 3 0][ 1 0]");
    EXPECT_TRUE(PaymentQueue::defaultQueue().unfinishedTransactions().empty());
}

TEST_F(StoreNativesTest, PurchasesAreAllowedUnlessTheDeviceSaysNo) {
    EXPECT_EQ(text("_G.tostring(iapIsAllowed())"), "true");
    PaymentQueue::setPaymentsAllowed(false);
    EXPECT_EQ(text("_G.tostring(iapIsAllowed())"), "false");
    // The permission is set on the class and would otherwise stay off for later tests.
    PaymentQueue::setPaymentsAllowed(true);
}

} // namespace
