#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace pf {

class CommerceImpl;
class CommerceItem;
class CommerceListener;

/// Client of the platform's in-app store. Every result reaches the listener later, on
/// the main thread, from checkForCallback, and never inside the call that asked for it.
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

    /// Whether the device allows payments, asked anew each time.
    bool isEnabled() const;
    /// Per frame: hands the results that arrived, in order, while the current listener
    /// takes them.
    void checkForCallback();
    /// Starts a purchase; false when it was refused at once (the result still arrives
    /// later, with an alert shown).
    bool buyItemId(const std::string& itemId, CommerceListener* listener);
    /// Starts a restore of all earlier purchases; true.
    bool restoreItems(CommerceListener* listener);
    /// Asks the store for all the products; true.
    bool listAvailableItems(CommerceListener* listener);
    /// The products as of the last product list.
    const std::vector<lang::Ptr<CommerceItem>>& getItems() const;

private:
    lang::Ptr<CommerceImpl> m_impl;
};

} // namespace pf
