/*
 * Turns the bundle's JSON catalogue into a list of products and looks them up by identifier. load
 * reads the whole file and passes its text to parse, which checks one entry at a time and builds a
 * Product from it. The checks are strict: the first wrong entry ends the parse with an exception
 * that carries the source's name, so a caller gets a complete catalogue or none.
 */
#include "platform/StoreKit/ProductCatalog.h"

#include "io/std/BundleInputStream.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <memory>

namespace storekit {

namespace {

[[noreturn]] void refuse(const std::string& source, const std::string& what) {
    lang::throwError(lang::Exception(lang::Format("{0}: {1}", source, what)));
}

// A missing key gives an empty string only when the text is optional. A key that is present with
// another type, such as a number, is refused even then; a missing required key fails the same
// test, since cJSON_IsString is false for null.
std::string text(const cJSON* product, const char* key, bool required, const std::string& source,
                 int index) {
    const cJSON* value = cJSON_GetObjectItemCaseSensitive(product, key);
    if (!value && !required)
        return std::string();
    if (!cJSON_IsString(value))
        refuse(source, "product " + std::to_string(index) + " needs the text \"" + key + "\"");
    return value->valuestring;
}

PaymentAnswer answer(const cJSON* product, const std::string& source, int index) {
    PaymentAnswer result;
    const std::string kind = text(product, "answer", false, source, index);
    const std::string where = "product " + std::to_string(index);
    if (kind == "cancelled")
        result.kind = PaymentAnswer::CANCELLED;
    else if (kind == "failed")
        result.kind = PaymentAnswer::FAILED;
    else if (!kind.empty() && kind != "purchased")
        refuse(source, where + " has the unknown answer \"" + kind + "\"");
    const cJSON* error = cJSON_GetObjectItemCaseSensitive(product, "error");
    if (error) {
        // The code must be a whole number: 2.5 is refused because its floor is 2, while 3.0 passes
        // and becomes 3.
        if (!cJSON_IsNumber(error) || error->valuedouble != std::floor(error->valuedouble) ||
            error->valuedouble < 0 || error->valuedouble > 4)
            refuse(source, where + " needs an \"error\" code from 0 to 4");
        result.errorCode = static_cast<int>(error->valuedouble);
    }
    return result;
}

} // namespace

const char ProductCatalog::kFileName[] = "store_products.json";

ProductCatalog ProductCatalog::parse(const std::string& json, const std::string& source) {
    // The tree is freed on return and when refuse throws, so whatever the catalogue keeps is
    // copied out of it.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(
        cJSON_ParseWithLength(json.data(), json.size()), &cJSON_Delete);
    if (!root)
        refuse(source, "not JSON");
    const cJSON* products = cJSON_GetObjectItemCaseSensitive(root.get(), "products");
    if (!cJSON_IsObject(root.get()) || !cJSON_IsArray(products))
        refuse(source, "needs an object with the array \"products\"");
    ProductCatalog catalog;
    int index = 0;
    for (const cJSON* entry = products->child; entry; entry = entry->next, ++index) {
        if (!cJSON_IsObject(entry))
            refuse(source, "product " + std::to_string(index) + " is not an object");
        Product product;
        product.identifier = text(entry, "id", true, source, index);
        // find sees only the entries accepted so far, so of two entries with one identifier the
        // second is reported. Positions in messages count from 0.
        if (product.identifier.empty() || catalog.find(product.identifier))
            refuse(source, "product " + std::to_string(index) + " needs an identifier of its own");
        product.localizedTitle = text(entry, "title", true, source, index);
        product.localizedDescription = text(entry, "description", false, source, index);
        const cJSON* price = cJSON_GetObjectItemCaseSensitive(entry, "price");
        if (!cJSON_IsNumber(price) || !std::isfinite(price->valuedouble) || price->valuedouble < 0)
            refuse(source, "product " + std::to_string(index) + " needs a price of 0 or more");
        product.price = price->valuedouble;
        product.priceLocale = text(entry, "locale", true, source, index);
        product.answer = answer(entry, source, index);
        catalog.m_products.push_back(std::move(product));
    }
    return catalog;
}

ProductCatalog ProductCatalog::load() {
    io::BundleInputStream in(kFileName);
    std::string json;
    char buffer[4096];
    // A read may fill just part of the buffer, so only the n bytes it returned are appended; zero
    // or less ends the loop.
    for (int n; (n = in.read(buffer, sizeof buffer)) > 0;)
        json.append(buffer, static_cast<size_t>(n));
    return parse(json, in.toString());
}

// The pointer leads into m_products, so it is good only as long as this catalogue lives.
const Product* ProductCatalog::find(const std::string& identifier) const {
    for (const Product& product : m_products)
        if (product.identifier == identifier)
            return &product;
    return nullptr;
}

} // namespace storekit
