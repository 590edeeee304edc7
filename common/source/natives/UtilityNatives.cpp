// The script face of the script utilities: log, dates, bit operations, JSON, Base64 and folders.
#include "audio/AudioOutput.h"
#include "game/Resources.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

namespace {

// In the order the host registers them.
constexpr HostNative kUtilityNatives[] = {
    typedNative<&GameLua::setChannelCountLimit>("setChannelCountLimit"),
};

} // namespace

void registerUtilityNatives(GameLua& host) {
    host.addNatives(kUtilityNatives);
}

void GameLua::setChannelCountLimit(int track, int limit) {
    if (audio::AudioOutput* output = m_resources->getAudioOutput())
        output->setClipCountLimit(track, limit);
}
