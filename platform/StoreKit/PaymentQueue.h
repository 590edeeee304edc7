#pragma once

#include "platform/StoreKit/ProductCatalog.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace storekit {

/// A request to buy a product.
struct Payment {
    std::string productIdentifier;
    int quantity = 1;
};

/// One transaction of the payment queue.
struct PaymentTransaction {
    enum State { PURCHASING = 0, PURCHASED = 1, FAILED = 2, RESTORED = 3 };
    enum ErrorCode {
        ERROR_UNKNOWN = 0,
        ERROR_CLIENT_INVALID = 1,
        ERROR_PAYMENT_CANCELLED = 2,
        ERROR_PAYMENT_INVALID = 3,
        ERROR_PAYMENT_NOT_ALLOWED = 4
    };

    std::string identifier;
    State state = PURCHASING;
    Payment payment;
    /// The receipt of a purchase; empty otherwise.
    std::vector<char> receipt;
    /// The error of a failed transaction and its description for the user.
    int errorCode = ERROR_UNKNOWN;
    std::string errorDescription;
    /// The purchase that a restored transaction restores.
    std::shared_ptr<const PaymentTransaction> original;
};

/// Told of the payment queue's transactions. Every call comes from the main run loop.
class TransactionObserver {
public:
    virtual ~TransactionObserver() = default;
    virtual void updatedTransactions(const std::vector<PaymentTransaction>& transactions) = 0;
    virtual void restoreCompletedTransactionsFinished() = 0;
    virtual void restoreCompletedTransactionsFailed(int errorCode,
                                                    const std::string& description) = 0;

protected:
    TransactionObserver() = default;
    TransactionObserver(const TransactionObserver&) = default;
    TransactionObserver& operator=(const TransactionObserver&) = default;
};

/// The store's queue of payments. Purchases, and the transactions not yet finished, are
/// kept in the app-data folder's file kStoreFile, so that they survive a restart: an
/// observer added later is told of every unfinished transaction, and a restore restores
/// every purchase ever made. Answers reach the observers from the main run loop, never
/// inside the call that asked.
class PaymentQueue {
public:
    static const char kStoreFile[];

    using Answerer = std::function<PaymentAnswer(const Payment& payment)>;

    static PaymentQueue& defaultQueue();

    /// Whether the device allows payments; true unless set otherwise.
    static bool canMakePayments();
    static void setPaymentsAllowed(bool allowed);
    /// Decides how each payment is answered; an empty answerer goes back to the
    /// catalogue's answer (a product the catalogue does not sell fails as an invalid
    /// payment, a missing or damaged catalogue as an unknown error).
    static void setAnswerer(Answerer answerer);
    /// Makes the next restores fail with the code; none lets them run.
    static void setRestoreFailure(std::optional<int> errorCode);
    /// The description shown for a failed transaction's error code.
    static std::string errorDescription(int errorCode);

    /// Observers are not owned. Adding one queues an update with the unfinished
    /// transactions for it.
    void addTransactionObserver(TransactionObserver* observer);
    void removeTransactionObserver(TransactionObserver* observer);

    void addPayment(const Payment& payment);
    void restoreCompletedTransactions();
    /// Takes the transaction off the unfinished list.
    void finishTransaction(const PaymentTransaction& transaction);

    /// The transactions not yet finished, as the file holds them.
    std::vector<PaymentTransaction> unfinishedTransactions() const;

private:
    PaymentQueue() = default;

    void deliver(std::vector<PaymentTransaction> transactions, TransactionObserver* only);

    std::vector<TransactionObserver*> m_observers;
};

} // namespace storekit
