// Any bytes in the store's file of transactions either read as transactions or are
// refused as damaged; nothing else happens.
#include "io/detail/Roots.h"
#include "platform/StoreKit/PaymentQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/store_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        io::detail::setAppdataPath(made ? made : "/tmp");
        return std::string(made ? made : "/tmp");
    }();
    const std::string path = folder + "/" + storekit::PaymentQueue::kStoreFile;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    for (const storekit::PaymentTransaction& transaction :
         storekit::PaymentQueue::defaultQueue().unfinishedTransactions())
        (void)transaction.payment.productIdentifier.size();
    return 0;
}
