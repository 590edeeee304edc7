/*
 * Answers a products request from the bundled catalogue. start reads the catalogue at once and
 * sorts the outcome into products, unknown identifiers or a failure text, then queues a call on
 * the main run loop that hands it to the delegate. cancel works by clearing the delegate that this
 * call looks up.
 */
#include "platform/StoreKit/ProductsRequest.h"

#include "lang/Exception.h"
#include "lang/Ptr.h"
#include "platform/QuartzCore/RunLoop.h"
#include "platform/StoreKit/PaymentQueue.h"

#include <utility>

namespace storekit {

ProductsRequest::ProductsRequest(std::set<std::string> productIdentifiers)
    : m_identifiers(std::move(productIdentifiers)) {}

// A queued answer holds the request, so none is left when it goes.
ProductsRequest::~ProductsRequest() = default;

void ProductsRequest::start() {
    ProductsResponse response;
    std::string failure;
    try {
        const ProductCatalog catalog = ProductCatalog::load();
        for (const Product& product : catalog.products())
            if (m_identifiers.count(product.identifier))
                response.products.push_back(product);
        for (const std::string& identifier : m_identifiers)
            if (!catalog.find(identifier))
                response.invalidProductIdentifiers.push_back(identifier);
    } catch (const lang::Exception& e) {
        failure = e.getMessage().format();
    }
    const lang::Ptr<ProductsRequest> self(this);
    quartzcore::RunLoop::main().perform(this, [self, response, failure] {
        // The delegate is read at delivery, not at start, so cancel or a change of delegate still
        // takes effect on a queued answer.
        if (!self->m_delegate)
            return;
        if (failure.empty())
            self->m_delegate->didReceiveResponse(*self, response);
        else
            self->m_delegate->didFailWithError(*self, PaymentTransaction::ERROR_UNKNOWN,
                                               "Cannot connect to the store: " + failure);
    });
}

void ProductsRequest::cancel() {
    m_delegate = nullptr;
}

} // namespace storekit
