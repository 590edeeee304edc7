// The script face of the platform and online services.
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

namespace {

// In the order the host registers them.
constexpr HostNative kPlatformNatives[] = {
    typedNative<&GameLua::resetTimer>("resetTimer"),
};

} // namespace

void registerPlatformNatives(GameLua& host) {
    host.addNatives(kPlatformNatives);
}
