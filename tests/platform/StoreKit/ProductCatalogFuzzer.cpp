// Any text either reads as a product catalogue or is refused with a lang::Exception.
#include "lang/Exception.h"
#include "platform/StoreKit/ProductCatalog.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const storekit::ProductCatalog catalog = storekit::ProductCatalog::parse(
            std::string(reinterpret_cast<const char*>(data), size), "fuzz");
        for (const storekit::Product& product : catalog.products())
            (void)catalog.find(product.identifier);
    } catch (const lang::Exception&) {
    }
    return 0;
}
