#pragma once

#include "pf/Commerce.h"

#include <string>

namespace pf {

/// Receives the outcomes of store requests.
class CommerceListener {
public:
    enum PaymentStatus { PAYMENT_SUCCESS = 1, PAYMENT_FAILED = 2, PAYMENT_RESTORED = 3 };
    /// 1 means the store is available.
    enum PaymentProviderStatus { PROVIDER_UNAVAILABLE = 0, PROVIDER_AVAILABLE = 1 };

    virtual ~CommerceListener() = default;

    virtual void paymentFinished(const std::string& itemId, PaymentStatus status,
                                 Commerce::CommerceError error) = 0;
    virtual void initFinished(PaymentProviderStatus status) = 0;
    virtual void getPurchaseHistoryFinished(const std::string& history) = 0;
    /// Whether a result handed now reaches its receiver. Results wait, their
    /// transactions unfinished, while it answers false.
    virtual bool acceptsResults() const { return true; }

protected:
    CommerceListener() = default;
    CommerceListener(const CommerceListener&) = default;
    CommerceListener& operator=(const CommerceListener&) = default;
};

} // namespace pf
