// The script face of loading and saving levels and the block definitions.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kLevelNatives{};

} // namespace

void registerLevelNatives(GameLua& host) {
    host.addNatives(kLevelNatives);
}
