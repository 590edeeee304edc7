// The script face of questions about the world: areas, rays and coordinates.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kWorldQueryNatives{};

} // namespace

void registerWorldQueryNatives(GameLua& host) {
    host.addNatives(kWorldQueryNatives);
}
