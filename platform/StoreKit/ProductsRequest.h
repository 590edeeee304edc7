#pragma once

#include "lang/Object.h"
#include "platform/StoreKit/ProductCatalog.h"

#include <set>
#include <string>
#include <vector>

namespace storekit {

class ProductsRequest;

/// What the store answers to a products request.
struct ProductsResponse {
    /// The products asked for that the store sells, in the catalogue's order.
    std::vector<Product> products;
    /// The identifiers asked for that it does not sell, in sorted order.
    std::vector<std::string> invalidProductIdentifiers;
};

/// Receives the answer to one products request.
class ProductsRequestDelegate {
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void didReceiveResponse(ProductsRequest& request, const ProductsResponse& response) = 0;
    /// The store could not answer (its catalogue is missing or damaged).
    virtual void didFailWithError(ProductsRequest& request, int errorCode,
                                  const std::string& description) = 0;

protected:
    ProductsRequestDelegate() = default;
    ProductsRequestDelegate(const ProductsRequestDelegate&) = default;
    ProductsRequestDelegate& operator=(const ProductsRequestDelegate&) = default;
};

/// Asks the store about a set of product identifiers. The answer reaches the delegate
/// from the main run loop, never inside start.
class ProductsRequest : public lang::Object {
public:
    explicit ProductsRequest(std::set<std::string> productIdentifiers);
    ~ProductsRequest() override;

    /// The delegate is not owned; null drops the answer.
    void setDelegate(ProductsRequestDelegate* delegate) { m_delegate = delegate; }
    /// Reads the catalogue and queues the answer. The request stays alive until it has
    /// been answered.
    void start();
    /// Drops an answer not yet delivered.
    void cancel();

private:
    std::set<std::string> m_identifiers;
    ProductsRequestDelegate* m_delegate = nullptr;
};

} // namespace storekit
