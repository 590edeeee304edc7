/*
 * Sells and restores in-app purchases by turning the store's callbacks into results for a
 * listener. Commerce forwards to CommerceImpl, which starts requests and observes the payment
 * queue. The callbacks only append to m_waiting; checkForCallback later empties it in order and
 * finishes each attached transaction after the listener has seen it. One listener serves all
 * requests, and the latest request sets it. The item list is filled by listAvailableItems, and
 * later purchases write their quantity and receipt into it.
 */
#include "pf/Commerce.h"

#include "lang/Assert.h"
#include "lang/Debug.h"
#include "pf/CommerceImpl.h"
#include "pf/CommerceItem.h"
#include "platform/Foundation/NumberFormatter.h"
#include "platform/QuartzCore/RunLoop.h"
#include "platform/UIKit/AlertView.h"

#include <algorithm>
#include <utility>

namespace pf {

namespace {

/// The listener's error for a store error code: 1 to 4 as they are, anything else 6.
Commerce::CommerceError fromStoreError(int code) {
    // Code 2 becomes ERROR_PAYMENT_CANCELLED, while 0 and 5 become ERROR_UNKNOWN. A store's 5 must
    // not pass as ERROR_NO_ITEMS, which this class raises itself.
    return code >= 1 && code <= 4 ? static_cast<Commerce::CommerceError>(code)
                                  : Commerce::ERROR_UNKNOWN;
}

void showAlert(const std::string& title, const std::string& message) {
    uikit::AlertView(title, message, {"OK"}, nullptr).show();
}

} // namespace

CommerceItem::CommerceItem(const std::string& id_, ItemType type_, const std::string& title_,
                           const std::string& description_, const std::string& price_)
    : id(id_), type(type_), title(title_), description(description_), price(price_) {}

CommerceImpl::CommerceImpl(std::set<std::string> productIds) : m_productIds(std::move(productIds)) {
    // Observing starts with construction, so transactions that arrive before any request are
    // queued too and wait until a request names a listener.
    storekit::PaymentQueue::defaultQueue().addTransactionObserver(this);
}

CommerceImpl::~CommerceImpl() {
    // The queue, the requests and the run loop all hold a plain pointer to this object, so each
    // must let go of it before it dies.
    storekit::PaymentQueue::defaultQueue().removeTransactionObserver(this);
    for (const lang::Ptr<storekit::ProductsRequest>& request : m_requests)
        request->cancel();
    quartzcore::RunLoop::main().cancelPerforms(this);
}

bool CommerceImpl::isEnabled() const {
    return storekit::PaymentQueue::canMakePayments();
}

bool CommerceImpl::buyItemId(const std::string& itemId, CommerceListener* listener) {
    // The listener is replaced even when the purchase is refused below, and results still waiting
    // from earlier requests go to the new one.
    m_listener = listener;
    if (itemId.empty()) {
        showAlert("Payment Error", "No items available.");
        reportLater(
            {std::string(), CommerceListener::PAYMENT_FAILED, Commerce::ERROR_NO_ITEMS, {}});
        return false;
    }
    if (!storekit::PaymentQueue::canMakePayments()) {
        showAlert("Payment Error", "In-App purchase is disabled from the device settings.");
        reportLater({std::string(),
                     CommerceListener::PAYMENT_FAILED,
                     Commerce::ERROR_PAYMENT_NOT_ALLOWED,
                     {}});
        return false;
    }
    // True means only that the payment was queued. Its outcome arrives through
    // updatedTransactions.
    storekit::PaymentQueue::defaultQueue().addPayment({itemId, 1});
    return true;
}

bool CommerceImpl::restoreItems(CommerceListener* listener) {
    m_listener = listener;
    storekit::PaymentQueue::defaultQueue().restoreCompletedTransactions();
    return true;
}

bool CommerceImpl::listAvailableItems(CommerceListener* listener) {
    m_listener = listener;
    lang::Ptr<storekit::ProductsRequest> request = new storekit::ProductsRequest(m_productIds);
    request->setDelegate(this);
    // Kept before the start, so that an answer finds the request here to remove and the destructor
    // can cancel one still running.
    m_requests.push_back(request);
    request->start();
    return true;
}

void CommerceImpl::checkForCallback() {
    handWaiting();
}

void CommerceImpl::updatedTransactions(
    const std::vector<storekit::PaymentTransaction>& transactions) {
    for (const storekit::PaymentTransaction& transaction : transactions) {
        switch (transaction.state) {
        case storekit::PaymentTransaction::PURCHASED:
            success(transaction.payment.productIdentifier,
                    static_cast<unsigned>(transaction.payment.quantity), false, transaction.receipt,
                    transaction);
            break;
        case storekit::PaymentTransaction::RESTORED: {
            // A restored transaction may point to the purchase it repeats, and the product and
            // quantity are then taken from that one.
            const storekit::Payment& payment =
                transaction.original ? transaction.original->payment : transaction.payment;
            // The empty receipt overwrites the one an earlier purchase stored in the item.
            success(payment.productIdentifier, static_cast<unsigned>(payment.quantity), true, {},
                    transaction);
            break;
        }
        case storekit::PaymentTransaction::FAILED: {
            const Commerce::CommerceError error = fromStoreError(transaction.errorCode);
            // A purchase the user cancelled shows no alert, but the listener still hears of it.
            if (error != Commerce::ERROR_PAYMENT_CANCELLED)
                showAlert(transaction.errorDescription, std::string());
            // The failed transaction travels with the result, so it too is finished after the
            // hand-over. The listener gets an empty item id.
            report({std::string(), CommerceListener::PAYMENT_FAILED, error, transaction});
            break;
        }
        // Other states produce no result, and their transactions are left unfinished.
        default:
            break;
        }
    }
}

void CommerceImpl::success(const std::string& identifier, unsigned quantity, bool restore,
                           const std::vector<char>& receipt,
                           const storekit::PaymentTransaction& transaction) {
    auto it =
        std::find_if(m_items.begin(), m_items.end(),
                     [&](const lang::Ptr<CommerceItem>& item) { return item->id == identifier; });
    // A product missing from the list is still reported; only its quantity and receipt go
    // unrecorded. The quantity is replaced, not added up: buying 1 twice leaves 1.
    if (it != m_items.end()) {
        (*it)->quantity = quantity;
        (*it)->receipt = receipt;
    }
    report({identifier,
            restore ? CommerceListener::PAYMENT_RESTORED : CommerceListener::PAYMENT_SUCCESS,
            Commerce::ERROR_NONE, transaction});
}

void CommerceImpl::restoreCompletedTransactionsFinished() {
    // An empty item id with success marks the end of the restore, apart from the PAYMENT_RESTORED
    // results of the single items.
    report({std::string(), CommerceListener::PAYMENT_SUCCESS, Commerce::ERROR_NONE, {}});
}

void CommerceImpl::restoreCompletedTransactionsFailed(int errorCode,
                                                      const std::string& description) {
    lang::Debug::printf("Restoring purchases failed: %s\n", description.c_str());
    report({std::string(), CommerceListener::PAYMENT_FAILED, fromStoreError(errorCode), {}});
}

void CommerceImpl::didReceiveResponse(storekit::ProductsRequest& request,
                                      const storekit::ProductsResponse& response) {
    const bool invalid = !response.invalidProductIdentifiers.empty();
    // The items are built anew, so quantities and receipts recorded before this answer are gone,
    // and getItems shows the new list at once.
    m_items.clear();
    for (const storekit::Product& product : response.products) {
        foundation::NumberFormatter formatter;
        formatter.setLocale(product.priceLocale);
        m_items.emplace_back(new CommerceItem(product.identifier, CommerceItem::ITEM_TYPE_PRODUCT,
                                              product.localizedTitle, product.localizedDescription,
                                              formatter.stringFromNumber(product.price)));
    }
    // The list may hold the last reference to the request, so neither request nor response is used
    // after this; invalid was worked out above for that reason.
    std::erase_if(m_requests, [&](const lang::Ptr<storekit::ProductsRequest>& r) {
        return r.ptr() == &request;
    });
    // One unknown identifier makes the whole answer a failure, yet the valid products stay listed:
    // of three identifiers with one unknown, two items remain and ERROR_NO_ITEMS is reported.
    if (invalid)
        report({std::string(), CommerceListener::PAYMENT_FAILED, Commerce::ERROR_NO_ITEMS, {}});
    else
        report({std::string(), CommerceListener::PAYMENT_SUCCESS, Commerce::ERROR_NONE, {}});
}

void CommerceImpl::didFailWithError(storekit::ProductsRequest& request, int errorCode,
                                    const std::string& description) {
    // Logged before the removal below, which may release the request.
    lang::Debug::printf("The product request failed: %s\n", description.c_str());
    std::erase_if(m_requests, [&](const lang::Ptr<storekit::ProductsRequest>& r) {
        return r.ptr() == &request;
    });
    report({std::string(), CommerceListener::PAYMENT_FAILED, fromStoreError(errorCode), {}});
}

void CommerceImpl::report(Result result) {
    m_waiting.push_back(std::move(result));
}

void CommerceImpl::reportLater(Result result) {
    // Registered under this object, so the destructor can cancel it. The task only queues the
    // result; the listener hears of it at a later checkForCallback.
    quartzcore::RunLoop::main().perform(this, [this, result] { report(result); });
}

void CommerceImpl::handWaiting() {
    // All conditions are tested again for each result, since paymentFinished may start a new
    // request, which changes m_listener, or make the listener stop accepting.
    while (!m_waiting.empty() && m_listener && m_listener->acceptsResults()) {
        // Taken off the queue before the listener runs, so a nested checkForCallback cannot hand
        // over the same result twice.
        Result result = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_listener->paymentFinished(result.itemId, result.status, result.error);
        // Finished only after the listener returns. Finishing earlier could lose a purchase if the
        // game ended in between.
        if (result.transaction)
            storekit::PaymentQueue::defaultQueue().finishTransaction(*result.transaction);
    }
}

Commerce::Commerce(unsigned count, const char* const* productIds, CommerceListener*) {
    // The set drops repeated identifiers: "a", "b", "a" with a count of 3 asks for two products.
    std::set<std::string> ids;
    for (unsigned i = 0; i < count; ++i)
        ids.emplace(productIds[i]);
    m_impl = new CommerceImpl(std::move(ids));
}

Commerce::~Commerce() = default;

bool Commerce::isEnabled() const {
    LANG_ASSERT(m_impl);
    return m_impl->isEnabled();
}

void Commerce::checkForCallback() {
    LANG_ASSERT(m_impl);
    m_impl->checkForCallback();
}

bool Commerce::buyItemId(const std::string& itemId, CommerceListener* listener) {
    LANG_ASSERT(m_impl);
    return m_impl->buyItemId(itemId, listener);
}

bool Commerce::restoreItems(CommerceListener* listener) {
    LANG_ASSERT(m_impl);
    return m_impl->restoreItems(listener);
}

bool Commerce::listAvailableItems(CommerceListener* listener) {
    LANG_ASSERT(m_impl);
    return m_impl->listAvailableItems(listener);
}

const std::vector<lang::Ptr<CommerceItem>>& Commerce::getItems() const {
    LANG_ASSERT(m_impl);
    return m_impl->items();
}

} // namespace pf
