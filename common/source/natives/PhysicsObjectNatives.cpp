// The script face of creating, changing and removing physics objects.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kPhysicsObjectNatives{};

} // namespace

void registerPhysicsObjectNatives(GameLua& host) {
    host.addNatives(kPhysicsObjectNatives);
}
