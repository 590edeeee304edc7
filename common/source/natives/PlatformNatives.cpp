// The script face of the platform services that this platform does not offer: ads,
// version updates, the partner store and its overlay. The game logic calls them on every
// platform; here they read their arguments and do nothing, or log.
#include "lang/Debug.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

namespace {

// In the order the host registers them.
constexpr HostNative kPlatformNatives[] = {
    typedNative<&GameLua::inactiveNativeWithText>("openTallowmereShop"),
    typedNative<&GameLua::inactiveNative>("checkForUpdates"),
    typedNative<&GameLua::inactiveNative>("callVersionUpdater"),
    typedNative<&GameLua::checkMainMenuAd>("checkMainMenuAd"),
    typedNative<&GameLua::inactiveNative>("activateGameOverlayToStore"),
    typedNative<&GameLua::inactiveNative>("showBannerAd"),
    typedNative<&GameLua::inactiveNative>("hideBannerAd"),
    typedNative<&GameLua::requestBannerAd>("requestBannerAd"),
    typedNative<&GameLua::inactiveNative>("showInterstitialAd"),
    typedNative<&GameLua::inactiveNative>("requestInterstitialAd"),
    typedNative<&GameLua::inactiveNative>("requestAndShowInterstitialAd"),
    typedNative<&GameLua::inactiveNative>("stopAds"),
    typedNative<&GameLua::inactiveNative>("showExpandableAd"),
    typedNative<&GameLua::inactiveNative>("requestExpandableAd"),
    typedNative<&GameLua::inactiveNative>("hideExpandableAd"),
    typedNative<&GameLua::inactiveNative>("enableiAds"),
    typedNative<&GameLua::inactiveNative>("disableiAds"),
    typedNative<&GameLua::inactiveNative>("requestInterstitial"),
    typedNative<&GameLua::inactiveNative>("showInterstitial"),
};

} // namespace

void registerPlatformNatives(GameLua& host) {
    host.addNatives(kPlatformNatives);
}

void GameLua::inactiveNative() {}

void GameLua::inactiveNativeWithText(const std::string&) {}

void GameLua::checkMainMenuAd(const std::string&) {
    lang::Debug::printf("Native: checkMainMenuAd() not implemented\n");
}

void GameLua::requestBannerAd() {
    lang::Debug::printf("GameLua::requestBannerAd()");
}
