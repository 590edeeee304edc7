// Any text either reads as the service's store or is refused; what reads prints again
// as a store that reads the same.
#include "platform/GameKit/GameKitStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<gamekit::detail::StoreData> store =
        gamekit::detail::parseStore(std::string(reinterpret_cast<const char*>(data), size));
    if (!store)
        return 0;
    const std::string printed = gamekit::detail::printStore(*store);
    const std::optional<gamekit::detail::StoreData> again = gamekit::detail::parseStore(printed);
    if (!again || gamekit::detail::printStore(*again) != printed)
        std::abort();
    return 0;
}
