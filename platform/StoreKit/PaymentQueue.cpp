#include "platform/StoreKit/PaymentQueue.h"

#include "io/IOException.h"
#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "io/std/AppDataInputStream.h"
#include "io/std/AppDataOutputStream.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "platform/QuartzCore/RunLoop.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>

namespace storekit {

namespace {

bool s_paymentsAllowed = true;
PaymentQueue::Answerer s_answerer;
std::optional<int> s_restoreFailure;

/// The store file's contents.
struct Store {
    long long serial = 0;
    std::vector<PaymentTransaction> purchases;
    std::vector<PaymentTransaction> unfinished;
};

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

std::vector<char> receiptOf(const PaymentTransaction& transaction) {
    const std::string text = "{\"transaction\":\"" + transaction.identifier + "\",\"product\":\"" +
                             transaction.payment.productIdentifier +
                             "\",\"quantity\":" + std::to_string(transaction.payment.quantity) +
                             "}";
    return std::vector<char>(text.begin(), text.end());
}

const char* textOf(const cJSON* object, const char* key) {
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!cJSON_IsString(value))
        throw lang::Exception(lang::Format("the text \"{0}\" is missing", key));
    return value->valuestring;
}

int numberOf(const cJSON* object, const char* key, int least, int most) {
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!cJSON_IsNumber(value) || value->valuedouble != std::floor(value->valuedouble) ||
        value->valuedouble < least || value->valuedouble > most)
        throw lang::Exception(lang::Format("the number \"{0}\" is missing or out of range", key));
    return static_cast<int>(value->valuedouble);
}

PaymentTransaction readTransaction(const cJSON* entry, bool purchase) {
    if (!cJSON_IsObject(entry))
        throw lang::Exception(lang::Format("a transaction is not an object"));
    PaymentTransaction transaction;
    transaction.identifier = textOf(entry, "transaction");
    transaction.payment.productIdentifier = textOf(entry, "product");
    transaction.payment.quantity = numberOf(entry, "quantity", 1, 1000000);
    if (purchase) {
        transaction.state = PaymentTransaction::PURCHASED;
        return transaction;
    }
    transaction.state = static_cast<PaymentTransaction::State>(
        numberOf(entry, "state", PaymentTransaction::PURCHASED, PaymentTransaction::RESTORED));
    switch (transaction.state) {
    case PaymentTransaction::PURCHASED:
        transaction.receipt = receiptOf(transaction);
        break;
    case PaymentTransaction::FAILED:
        transaction.errorCode = numberOf(entry, "error", 0, 1000000);
        transaction.errorDescription = PaymentQueue::errorDescription(transaction.errorCode);
        break;
    default: {
        auto original = std::make_shared<PaymentTransaction>();
        original->identifier = textOf(entry, "original");
        original->state = PaymentTransaction::PURCHASED;
        original->payment.productIdentifier = textOf(entry, "originalProduct");
        original->payment.quantity = numberOf(entry, "originalQuantity", 1, 1000000);
        transaction.original = std::move(original);
        break;
    }
    }
    return transaction;
}

std::string storePath() {
    return io::detail::rootedPath(io::detail::appdataPath(), PaymentQueue::kStoreFile);
}

/// The store file; a missing one is an empty store. A damaged one throws
/// lang::Exception naming it.
Store loadStore() {
    Store store;
    std::error_code ec;
    if (!std::filesystem::exists(storePath(), ec))
        return store;
    std::string text;
    std::string name;
    {
        io::AppDataInputStream in(PaymentQueue::kStoreFile);
        name = in.toString();
        char buffer[4096];
        for (int n; (n = in.read(buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
    }
    try {
        Json root(cJSON_ParseWithLength(text.data(), text.size()), &cJSON_Delete);
        const cJSON* purchases = cJSON_GetObjectItemCaseSensitive(root.get(), "purchases");
        const cJSON* unfinished = cJSON_GetObjectItemCaseSensitive(root.get(), "unfinished");
        if (!cJSON_IsObject(root.get()) || !cJSON_IsArray(purchases) || !cJSON_IsArray(unfinished))
            throw lang::Exception(lang::Format("not a store file"));
        store.serial = numberOf(root.get(), "serial", 0, 2000000000);
        for (const cJSON* entry = purchases->child; entry; entry = entry->next)
            store.purchases.push_back(readTransaction(entry, true));
        for (const cJSON* entry = unfinished->child; entry; entry = entry->next)
            store.unfinished.push_back(readTransaction(entry, false));
    } catch (const lang::Exception& e) {
        throw lang::Exception(
            lang::Format("The store file {0} is damaged: {1}", name, e.getMessage().format()));
    }
    return store;
}

cJSON* writeTransaction(const PaymentTransaction& transaction, bool purchase) {
    cJSON* entry = cJSON_CreateObject();
    cJSON_AddStringToObject(entry, "transaction", transaction.identifier.c_str());
    cJSON_AddStringToObject(entry, "product", transaction.payment.productIdentifier.c_str());
    cJSON_AddNumberToObject(entry, "quantity", transaction.payment.quantity);
    if (purchase)
        return entry;
    cJSON_AddNumberToObject(entry, "state", transaction.state);
    if (transaction.state == PaymentTransaction::FAILED)
        cJSON_AddNumberToObject(entry, "error", transaction.errorCode);
    if (transaction.state == PaymentTransaction::RESTORED && transaction.original) {
        cJSON_AddStringToObject(entry, "original", transaction.original->identifier.c_str());
        cJSON_AddStringToObject(entry, "originalProduct",
                                transaction.original->payment.productIdentifier.c_str());
        cJSON_AddNumberToObject(entry, "originalQuantity", transaction.original->payment.quantity);
    }
    return entry;
}

/// Writes the store file atomically; a failure throws io::IOException and leaves the old
/// file as it was.
void saveStore(const Store& store) {
    Json root(cJSON_CreateObject(), &cJSON_Delete);
    cJSON_AddNumberToObject(root.get(), "serial", static_cast<double>(store.serial));
    cJSON* purchases = cJSON_AddArrayToObject(root.get(), "purchases");
    for (const PaymentTransaction& transaction : store.purchases)
        cJSON_AddItemToArray(purchases, writeTransaction(transaction, true));
    cJSON* unfinished = cJSON_AddArrayToObject(root.get(), "unfinished");
    for (const PaymentTransaction& transaction : store.unfinished)
        cJSON_AddItemToArray(unfinished, writeTransaction(transaction, false));
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(root.get()), &cJSON_free);
    if (!text)
        throw io::IOException(lang::Format("Out of memory writing {0}", storePath()));
    io::AppDataOutputStream out(PaymentQueue::kStoreFile);
    const std::string bytes = std::string(text.get()) + "\n";
    out.write(bytes.data(), static_cast<int>(bytes.size()));
    out.commit();
}

PaymentAnswer catalogueAnswer(const Payment& payment) {
    try {
        const ProductCatalog catalog = ProductCatalog::load();
        if (const Product* product = catalog.find(payment.productIdentifier))
            return product->answer;
        return {PaymentAnswer::FAILED, PaymentTransaction::ERROR_PAYMENT_INVALID};
    } catch (const lang::Exception& e) {
        lang::Debug::printf("Store: %s\n", e.getMessage().format().c_str());
        return {PaymentAnswer::FAILED, PaymentTransaction::ERROR_UNKNOWN};
    }
}

PaymentTransaction failed(std::string identifier, const Payment& payment, int errorCode) {
    PaymentTransaction transaction;
    transaction.identifier = std::move(identifier);
    transaction.state = PaymentTransaction::FAILED;
    transaction.payment = payment;
    transaction.errorCode = errorCode;
    transaction.errorDescription = PaymentQueue::errorDescription(errorCode);
    return transaction;
}

} // namespace

const char PaymentQueue::kStoreFile[] = "store_transactions.json";

PaymentQueue& PaymentQueue::defaultQueue() {
    static PaymentQueue s_queue;
    return s_queue;
}

bool PaymentQueue::canMakePayments() {
    return s_paymentsAllowed;
}

void PaymentQueue::setPaymentsAllowed(bool allowed) {
    s_paymentsAllowed = allowed;
}

void PaymentQueue::setAnswerer(Answerer answerer) {
    s_answerer = std::move(answerer);
}

void PaymentQueue::setRestoreFailure(std::optional<int> errorCode) {
    s_restoreFailure = errorCode;
}

std::string PaymentQueue::errorDescription(int errorCode) {
    switch (errorCode) {
    case PaymentTransaction::ERROR_CLIENT_INVALID:
        return "This client is not allowed to make payments.";
    case PaymentTransaction::ERROR_PAYMENT_CANCELLED:
        return "The payment was cancelled.";
    case PaymentTransaction::ERROR_PAYMENT_INVALID:
        return "The product cannot be bought.";
    case PaymentTransaction::ERROR_PAYMENT_NOT_ALLOWED:
        return "This device is not allowed to make payments.";
    default:
        return "Cannot connect to the store.";
    }
}

void PaymentQueue::addTransactionObserver(TransactionObserver* observer) {
    if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
        return;
    m_observers.push_back(observer);
    std::vector<PaymentTransaction> waiting = unfinishedTransactions();
    if (!waiting.empty())
        deliver(std::move(waiting), observer);
}

void PaymentQueue::removeTransactionObserver(TransactionObserver* observer) {
    std::erase(m_observers, observer);
}

std::vector<PaymentTransaction> PaymentQueue::unfinishedTransactions() const {
    try {
        return loadStore().unfinished;
    } catch (const lang::Exception& e) {
        lang::Debug::printf("Store: %s\n", e.getMessage().format().c_str());
        return {};
    }
}

void PaymentQueue::addPayment(const Payment& payment) {
    const PaymentAnswer answer = s_answerer ? s_answerer(payment) : catalogueAnswer(payment);
    PaymentTransaction transaction;
    try {
        Store store = loadStore();
        transaction.identifier = std::to_string(++store.serial);
        if (answer.kind == PaymentAnswer::PURCHASED) {
            transaction.state = PaymentTransaction::PURCHASED;
            transaction.payment = payment;
            transaction.receipt = receiptOf(transaction);
            store.purchases.push_back(transaction);
        } else {
            transaction = failed(transaction.identifier, payment,
                                 answer.kind == PaymentAnswer::CANCELLED
                                     ? int(PaymentTransaction::ERROR_PAYMENT_CANCELLED)
                                     : answer.errorCode);
        }
        store.unfinished.push_back(transaction);
        saveStore(store);
    } catch (const lang::Exception& e) {
        // Nothing was bought, and the purchases already on record stay as they are.
        lang::Debug::printf("Store: %s\n", e.getMessage().format().c_str());
        transaction = failed(std::string(), payment, PaymentTransaction::ERROR_UNKNOWN);
    }
    deliver({transaction}, nullptr);
}

void PaymentQueue::restoreCompletedTransactions() {
    std::vector<PaymentTransaction> restored;
    std::optional<int> failure = s_restoreFailure;
    if (!failure) {
        try {
            Store store = loadStore();
            for (const PaymentTransaction& purchase : store.purchases) {
                PaymentTransaction transaction;
                transaction.identifier = std::to_string(++store.serial);
                transaction.state = PaymentTransaction::RESTORED;
                transaction.payment = purchase.payment;
                transaction.original = std::make_shared<PaymentTransaction>(purchase);
                restored.push_back(transaction);
                store.unfinished.push_back(transaction);
            }
            saveStore(store);
        } catch (const lang::Exception& e) {
            lang::Debug::printf("Store: %s\n", e.getMessage().format().c_str());
            restored.clear();
            failure = PaymentTransaction::ERROR_UNKNOWN;
        }
    }
    if (!restored.empty())
        deliver(std::move(restored), nullptr);
    quartzcore::RunLoop::main().perform(this, [this, failure] {
        const std::vector<TransactionObserver*> observers = m_observers;
        for (TransactionObserver* observer : observers) {
            if (failure)
                observer->restoreCompletedTransactionsFailed(*failure, errorDescription(*failure));
            else
                observer->restoreCompletedTransactionsFinished();
        }
    });
}

void PaymentQueue::finishTransaction(const PaymentTransaction& transaction) {
    if (transaction.identifier.empty())
        return;
    try {
        Store store = loadStore();
        const auto count = std::erase_if(store.unfinished, [&](const PaymentTransaction& t) {
            return t.identifier == transaction.identifier;
        });
        if (count > 0)
            saveStore(store);
    } catch (const lang::Exception& e) {
        lang::Debug::printf("Store: %s\n", e.getMessage().format().c_str());
    }
}

void PaymentQueue::deliver(std::vector<PaymentTransaction> transactions,
                           TransactionObserver* only) {
    quartzcore::RunLoop::main().perform(this, [this, transactions = std::move(transactions), only] {
        const std::vector<TransactionObserver*> observers = m_observers;
        for (TransactionObserver* observer : observers) {
            // An observer taken off meanwhile is not told.
            if ((!only || observer == only) &&
                std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
                observer->updatedTransactions(transactions);
        }
    });
}

} // namespace storekit
