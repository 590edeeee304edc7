#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"
#include "pf/Commerce.h"
#include "pf/CommerceListener.h"
#include "platform/StoreKit/PaymentQueue.h"
#include "platform/StoreKit/ProductsRequest.h"

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pf {

class CommerceItem;

/// The store's platform side: the product identifiers, the listener of the latest
/// request, the observer of the payment queue and the product list. The store's answers
/// arrive from the main run loop and wait in order, their transactions unfinished, until
/// the per-frame check hands them to a listener that takes them; so a purchase is
/// finished only once its result has been handed over, and the listener runs inside the
/// frame.
class CommerceImpl : public lang::Object,
                     private storekit::TransactionObserver,
                     private storekit::ProductsRequestDelegate {
public:
    explicit CommerceImpl(std::set<std::string> productIds);
    ~CommerceImpl() override;

    bool isEnabled() const;
    bool buyItemId(const std::string& itemId, CommerceListener* listener);
    bool restoreItems(CommerceListener* listener);
    bool listAvailableItems(CommerceListener* listener);
    void checkForCallback();

    const std::set<std::string>& productIds() const { return m_productIds; }
    const std::vector<lang::Ptr<CommerceItem>>& items() const { return m_items; }

private:
    /// One result for the listener, with the transaction to finish once it is handed.
    struct Result {
        std::string itemId;
        CommerceListener::PaymentStatus status;
        Commerce::CommerceError error;
        std::optional<storekit::PaymentTransaction> transaction;
    };

    void
    updatedTransactions(const std::vector<storekit::PaymentTransaction>& transactions) override;
    void restoreCompletedTransactionsFinished() override;
    void restoreCompletedTransactionsFailed(int errorCode, const std::string& description) override;
    void didReceiveResponse(storekit::ProductsRequest& request,
                            const storekit::ProductsResponse& response) override;
    void didFailWithError(storekit::ProductsRequest& request, int errorCode,
                          const std::string& description) override;

    /// Queues the result for the next hand-over.
    void report(Result result);
    /// Reports the result from the main run loop, after the request has returned.
    void reportLater(Result result);
    /// Hands the waiting results in order while the listener takes them.
    void handWaiting();
    void success(const std::string& identifier, unsigned quantity, bool restore,
                 const std::vector<char>& receipt, const storekit::PaymentTransaction& transaction);

    std::set<std::string> m_productIds;
    CommerceListener* m_listener = nullptr;
    std::vector<lang::Ptr<CommerceItem>> m_items;
    std::vector<lang::Ptr<storekit::ProductsRequest>> m_requests;
    std::deque<Result> m_waiting;
};

} // namespace pf
