#include "pf/Commerce.h"
#include "pf/CommerceItem.h"
#include "pf/CommerceListener.h"
#include "platform/StoreKit/PaymentQueue.h"
#include "tests/io/std/RootFixture.h"
#include "tests/support/PumpedApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using storekit::PaymentAnswer;
using storekit::PaymentQueue;

/// Records each result as "item|status|error".
struct Listener : pf::CommerceListener {
    std::vector<std::string> results;
    bool accepting = true;
    void paymentFinished(const std::string& itemId, PaymentStatus status,
                         pf::Commerce::CommerceError error) override {
        results.push_back(itemId + "|" + std::to_string(status) + "|" + std::to_string(error));
    }
    void initFinished(PaymentProviderStatus) override {}
    void getPurchaseHistoryFinished(const std::string&) override {}
    bool acceptsResults() const override { return accepting; }
};

const char* const kIds[] = {"game.coins", "game.gems", "game.missing"};

class CommerceTest : public iotest::RootFixture {
protected:
    CommerceTest() {
        iotest::writeFile(bundle() + "/store_products.json",
                          R"({"products": [
  {"id": "game.gems", "title": "Gems", "description": "Ten gems", "price": 1.99, "locale": "de_DE"},
  {"id": "game.coins", "title": "Coins", "description": "100 coins", "price": 0.99, "locale": "en_US"},
  {"id": "game.other", "title": "Other", "price": 5, "locale": "en_US"}]})");
    }
    ~CommerceTest() override {
        PaymentQueue::setAnswerer(PaymentQueue::Answerer());
        PaymentQueue::setPaymentsAllowed(true);
        PaymentQueue::setRestoreFailure(std::nullopt);
        m_app.pump();
    }

    lang::Ptr<pf::Commerce> makeCommerce(unsigned count = 3) {
        return new pf::Commerce(count, kIds, nullptr);
    }
    /// The pump, then the frame's check.
    void settle(pf::Commerce& commerce) {
        m_app.pump();
        commerce.checkForCallback();
    }
    static void answerAll(PaymentAnswer answer) {
        PaymentQueue::setAnswerer([answer](const storekit::Payment&) { return answer; });
    }

    testsupport::PumpedApplication m_app;
    Listener m_listener;
};

TEST_F(CommerceTest, AProductListWithAnInvalidIdentifierHoldsTheValidOnesAndFails) {
    lang::Ptr<pf::Commerce> commerce = makeCommerce();
    EXPECT_TRUE(commerce->listAvailableItems(&m_listener));
    commerce->checkForCallback();
    EXPECT_TRUE(m_listener.results.empty()) << "never inside the request";
    settle(*commerce);
    EXPECT_EQ(m_listener.results, std::vector<std::string>{"|2|5"});
    const auto& items = commerce->getItems();
    ASSERT_EQ(items.size(), 2u);
    // The catalogue's order.
    EXPECT_EQ(items[0]->id, "game.gems");
    EXPECT_EQ(items[0]->title, "Gems");
    EXPECT_EQ(items[0]->description, "Ten gems");
    EXPECT_EQ(items[0]->price, "1,99 €");
    EXPECT_EQ(items[0]->type, 1);
    EXPECT_EQ(items[0]->quantity, 0u);
    EXPECT_EQ(items[1]->price, "$0.99");
}

TEST_F(CommerceTest, AProductListOfValidIdentifiersSucceeds) {
    lang::Ptr<pf::Commerce> commerce = makeCommerce(2);
    commerce->listAvailableItems(&m_listener);
    settle(*commerce);
    EXPECT_EQ(m_listener.results, std::vector<std::string>{"|1|0"});
    EXPECT_EQ(commerce->getItems().size(), 2u);
}

TEST_F(CommerceTest, AFailedProductRequestReachesTheListenerAsAFailure) {
    std::filesystem::remove(bundle() + "/store_products.json");
    lang::Ptr<pf::Commerce> commerce = makeCommerce();
    commerce->listAvailableItems(&m_listener);
    settle(*commerce);
    EXPECT_EQ(m_listener.results, std::vector<std::string>{"|2|6"});
    EXPECT_TRUE(commerce->getItems().empty());
}

TEST_F(CommerceTest, RefusedPurchasesShowTheirAlertAndReportLater) {
    lang::Ptr<pf::Commerce> commerce = makeCommerce();
    EXPECT_FALSE(commerce->buyItemId("", &m_listener));
    PaymentQueue::setPaymentsAllowed(false);
    EXPECT_FALSE(commerce->isEnabled());
    EXPECT_FALSE(commerce->buyItemId("game.coins", &m_listener));
    commerce->checkForCallback();
    EXPECT_TRUE(m_listener.results.empty());
    settle(*commerce);
    EXPECT_EQ(m_listener.results, (std::vector<std::string>{"|2|5", "|2|4"}));
    EXPECT_EQ(m_app.alerts,
              (std::vector<std::string>{
                  "Payment Error|No items available.",
                  "Payment Error|In-App purchase is disabled from the device settings."}));
    EXPECT_TRUE(PaymentQueue::defaultQueue().unfinishedTransactions().empty())
        << "the store was never asked";
}

TEST_F(CommerceTest, FailedPaymentsMapTheStoreErrorAndAlertUnlessCancelled) {
    struct Case {
        PaymentAnswer answer;
        const char* result;
        bool alert;
    };
    const Case kCases[] = {
        {{PaymentAnswer::CANCELLED, 0}, "|2|2", false}, {{PaymentAnswer::FAILED, 2}, "|2|2", false},
        {{PaymentAnswer::FAILED, 0}, "|2|6", true},     {{PaymentAnswer::FAILED, 1}, "|2|1", true},
        {{PaymentAnswer::FAILED, 3}, "|2|3", true},     {{PaymentAnswer::FAILED, 4}, "|2|4", true},
        {{PaymentAnswer::FAILED, 5}, "|2|6", true},     {{PaymentAnswer::FAILED, 17}, "|2|6", true},
    };
    lang::Ptr<pf::Commerce> commerce = makeCommerce();
    for (const Case& c : kCases) {
        m_listener.results.clear();
        m_app.clearAlerts();
        answerAll(c.answer);
        EXPECT_TRUE(commerce->buyItemId("game.coins", &m_listener));
        settle(*commerce);
        EXPECT_EQ(m_listener.results, std::vector<std::string>{c.result}) << c.answer.errorCode;
        EXPECT_EQ(m_app.alerts.size(), c.alert ? 1u : 0u) << c.result;
        EXPECT_TRUE(PaymentQueue::defaultQueue().unfinishedTransactions().empty()) << c.result;
    }
}

TEST_F(CommerceTest, APurchaseOutsideTheListStillSucceeds) {
    lang::Ptr<pf::Commerce> commerce = makeCommerce();
    commerce->buyItemId("game.coins", &m_listener);
    settle(*commerce);
    EXPECT_EQ(m_listener.results, std::vector<std::string>{"game.coins|1|0"});
    EXPECT_TRUE(m_app.alerts.empty());
}

TEST_F(CommerceTest, APurchaseSetsTheItemsQuantityAndReceipt) {
    lang::Ptr<pf::Commerce> commerce = makeCommerce(2);
    commerce->listAvailableItems(&m_listener);
    settle(*commerce);
    commerce->buyItemId("game.coins", &m_listener);
    settle(*commerce);
    const pf::CommerceItem& coins = *commerce->getItems()[1];
    EXPECT_EQ(coins.quantity, 1u);
    EXPECT_NE(std::string(coins.receipt.begin(), coins.receipt.end()).find("game.coins"),
              std::string::npos);
}

TEST_F(CommerceTest, ARestoreReportsEachPurchaseThenTheEnd) {
    lang::Ptr<pf::Commerce> commerce = makeCommerce(2);
    commerce->buyItemId("game.coins", &m_listener);
    commerce->buyItemId("game.gems", &m_listener);
    settle(*commerce);
    commerce->listAvailableItems(&m_listener);
    settle(*commerce);
    m_listener.results.clear();

    EXPECT_TRUE(commerce->restoreItems(&m_listener));
    settle(*commerce);
    EXPECT_EQ(m_listener.results,
              (std::vector<std::string>{"game.coins|3|0", "game.gems|3|0", "|1|0"}));
    for (const lang::Ptr<pf::CommerceItem>& item : commerce->getItems()) {
        EXPECT_TRUE(item->receipt.empty()) << item->id;
        EXPECT_EQ(item->quantity, 1u) << item->id;
    }
    EXPECT_TRUE(PaymentQueue::defaultQueue().unfinishedTransactions().empty());
}

TEST_F(CommerceTest, AFailedRestoreReachesTheListenerAsAFailure) {
    lang::Ptr<pf::Commerce> commerce = makeCommerce();
    PaymentQueue::setRestoreFailure(storekit::PaymentTransaction::ERROR_CLIENT_INVALID);
    commerce->restoreItems(&m_listener);
    settle(*commerce);
    EXPECT_EQ(m_listener.results, std::vector<std::string>{"|2|1"});
}

TEST_F(CommerceTest, ResultsWaitUnfinishedUntilTheListenerTakesThem) {
    lang::Ptr<pf::Commerce> commerce = makeCommerce();
    m_listener.accepting = false;
    commerce->buyItemId("game.coins", &m_listener);
    settle(*commerce);
    settle(*commerce);
    EXPECT_TRUE(m_listener.results.empty());
    ASSERT_EQ(PaymentQueue::defaultQueue().unfinishedTransactions().size(), 1u)
        << "not finished before it was handed over";

    m_listener.accepting = true;
    commerce->checkForCallback();
    EXPECT_EQ(m_listener.results, std::vector<std::string>{"game.coins|1|0"});
    EXPECT_TRUE(PaymentQueue::defaultQueue().unfinishedTransactions().empty());
}

TEST_F(CommerceTest, AnUnfinishedPurchaseIsReportedAfterARestart) {
    {
        lang::Ptr<pf::Commerce> commerce = makeCommerce();
        m_listener.accepting = false;
        commerce->buyItemId("game.gems", &m_listener);
        settle(*commerce);
    }
    m_app.pump();
    m_listener.accepting = true;
    lang::Ptr<pf::Commerce> restarted = makeCommerce();
    settle(*restarted);
    EXPECT_TRUE(m_listener.results.empty()) << "no request has named a listener yet";
    restarted->listAvailableItems(&m_listener);
    settle(*restarted);
    EXPECT_EQ(m_listener.results, (std::vector<std::string>{"game.gems|1|0", "|2|5"}));
    EXPECT_TRUE(PaymentQueue::defaultQueue().unfinishedTransactions().empty());
}

TEST_F(CommerceTest, PurchasesAreRestoredAfterARestart) {
    {
        lang::Ptr<pf::Commerce> commerce = makeCommerce();
        commerce->buyItemId("game.gems", &m_listener);
        settle(*commerce);
    }
    m_listener.results.clear();
    lang::Ptr<pf::Commerce> restarted = makeCommerce();
    restarted->restoreItems(&m_listener);
    settle(*restarted);
    EXPECT_EQ(m_listener.results, (std::vector<std::string>{"game.gems|3|0", "|1|0"}));
}

TEST_F(CommerceTest, ADamagedStoreFileFailsThePaymentAndStaysAsItWas) {
    const std::string path = documents() + "/" + PaymentQueue::kStoreFile;
    iotest::writeFile(path, "{\"serial\": 1, \"purchases\": [");
    lang::Ptr<pf::Commerce> commerce = makeCommerce();
    commerce->buyItemId("game.coins", &m_listener);
    commerce->restoreItems(&m_listener);
    settle(*commerce);
    EXPECT_EQ(m_listener.results, (std::vector<std::string>{"|2|6", "|2|6"}));
    EXPECT_EQ(iotest::readFile(path), "{\"serial\": 1, \"purchases\": [");
}

} // namespace
