// The script face of gravity sensors and gravity settings.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kGravitySensorNatives{};

} // namespace

void registerGravitySensorNatives(GameLua& host) {
    host.addNatives(kGravitySensorNatives);
}
