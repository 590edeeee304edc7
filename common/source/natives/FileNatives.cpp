// The script face of loading scripts and tables from the bundle and saving tables.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <array>

namespace {

// In the order the host registers them.
constexpr std::array<HostNative, 0> kFileNatives{};

} // namespace

void registerFileNatives(GameLua& host) {
    host.addNatives(kFileNatives);
}
