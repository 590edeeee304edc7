// The script face of the script utilities: log, dates, bit operations, JSON, Base64 and folders.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kUtilityNatives{};

} // namespace

void registerUtilityNatives(GameLua& host) {
    host.addNatives(kUtilityNatives);
}
