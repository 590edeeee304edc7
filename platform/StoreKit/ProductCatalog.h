#pragma once

#include <string>
#include <vector>

namespace storekit {

/// How the store answers a payment for a product.
struct PaymentAnswer {
    enum Kind { PURCHASED, FAILED, CANCELLED };
    Kind kind = PURCHASED;
    /// The store's error code of a failed payment (see PaymentTransaction::ErrorCode).
    int errorCode = 0;
};

/// One product the store sells.
struct Product {
    std::string identifier;
    std::string localizedTitle;
    std::string localizedDescription;
    double price = 0.0;
    /// The locale the price is in, such as "en_US".
    std::string priceLocale;
    /// How payments for it are answered unless a test or a developer sets otherwise.
    PaymentAnswer answer;
};

/// The store's products, read from the bundle's catalogue file, a JSON object:
///
///     {"products": [{"id": "game.coins", "title": "Coins", "description": "100 coins",
///                    "price": 0.99, "locale": "en_US"}, ...]}
///
/// A product may add "answer": "purchased" (the default), "cancelled" or "failed", and
/// with "failed" an "error" code from 0 to 4.
class ProductCatalog {
public:
    static const char kFileName[];

    /// Reads the text; source names it in errors. Throws lang::Exception "SOURCE: what is
    /// wrong" for text that is not such a catalogue.
    static ProductCatalog parse(const std::string& text, const std::string& source);
    /// Reads the bundle's catalogue file; a missing or damaged file is a lang::Exception
    /// naming it.
    static ProductCatalog load();

    const std::vector<Product>& products() const { return m_products; }
    /// The product of the identifier, or null.
    const Product* find(const std::string& identifier) const;

private:
    std::vector<Product> m_products;
};

} // namespace storekit
