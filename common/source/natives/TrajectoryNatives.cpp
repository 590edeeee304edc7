// The script face of the trajectory preview, shot trails and the aiming stream.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kTrajectoryNatives{};

} // namespace

void registerTrajectoryNatives(GameLua& host) {
    host.addNatives(kTrajectoryNatives);
}
