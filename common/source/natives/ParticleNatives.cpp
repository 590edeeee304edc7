// The script face of the particle systems.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kParticleNatives{};

} // namespace

void registerParticleNatives(GameLua& host) {
    host.addNatives(kParticleNatives);
}
