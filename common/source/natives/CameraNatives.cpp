// The script face of the camera and the zoom values.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kCameraNatives{};

} // namespace

void registerCameraNatives(GameLua& host) {
    host.addNatives(kCameraNatives);
}
