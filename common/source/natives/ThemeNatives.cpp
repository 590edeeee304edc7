// The script face of themes, their sprites and layers.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kThemeNatives{};

} // namespace

void registerThemeNatives(GameLua& host) {
    host.addNatives(kThemeNatives);
}
