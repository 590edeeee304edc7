// The script face of drawing the scene, primitives and UI.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kDrawingNatives{};

} // namespace

void registerDrawingNatives(GameLua& host) {
    host.addNatives(kDrawingNatives);
}
