// The script face of joints between objects.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kJointNatives{};

} // namespace

void registerJointNatives(GameLua& host) {
    host.addNatives(kJointNatives);
}
