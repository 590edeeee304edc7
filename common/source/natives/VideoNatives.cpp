// The script face of the full-screen video player.
#include "framework/App.h"
#include "framework/OSInterface.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "pf/VideoPlayer.h"

namespace {

// In the order the host registers them.
constexpr HostNative kVideoNatives[] = {
    typedNative<&GameLua::playVideo>("playVideo"),
};

} // namespace

void registerVideoNatives(GameLua& host) {
    host.addNatives(kVideoNatives);
}

void GameLua::playVideo(const std::string& file) {
    // The game pauses while the movie plays; its end starts the frames again.
    if (m_videoPlayer->playFullscreen(m_app->path(file), this))
        os().stopUpdate();
}
