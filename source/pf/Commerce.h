#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

namespace pf {

class CommerceImpl;
class CommerceListener;

/// Client of the platform's in-app store. Results reach a CommerceListener later,
/// on the main thread.
class Commerce : public lang::Object {
public:
    enum CommerceError {
        ERROR_NONE = 0,
        ERROR_CLIENT_INVALID = 1,
        ERROR_PAYMENT_CANCELLED = 2,
        ERROR_PAYMENT_INVALID = 3,
        ERROR_PAYMENT_NOT_ALLOWED = 4,
        ERROR_NO_ITEMS = 5,
        ERROR_UNKNOWN = 6
    };

    /// Takes the first count product identifiers. The listener is not kept: every
    /// request names its own.
    Commerce(unsigned count, const char* const* productIds, CommerceListener* listener);
    ~Commerce() override;

    /// Per-frame poll; results are pushed to the listener, so there is nothing to do.
    void checkForCallback();

private:
    lang::Ptr<CommerceImpl> m_impl;
};

} // namespace pf
