/*
 * Calls platform natives from Lua and checks that they show no effect beyond a fixed log text. The
 * first test walks a table of calls and looks at the script error, the log and the number of
 * returned values. The second shows that a native which does nothing still checks the type of its
 * argument.
 */
#include "tests/common/WorldFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using PlatformNativesTest = worldtest::HostFixture;

TEST_F(PlatformNativesTest, TheInactiveNativesReturnNothingAndLogOnlyWhereTheyShould) {
    struct Case {
        const char* call;
        const char* log;
    };
    const Case kCases[] = {
        {"openTallowmereShop('shop')", ""},
        {"checkForUpdates()", ""},
        {"callVersionUpdater()", ""},
        {"checkMainMenuAd('menu')", "Native: checkMainMenuAd() not implemented\n"},
        {"activateGameOverlayToStore()", ""},
        {"showBannerAd()", ""},
        {"hideBannerAd()", ""},
        {"requestBannerAd()", "GameLua::requestBannerAd()"},
        {"showInterstitialAd()", ""},
        {"requestInterstitialAd()", ""},
        {"requestAndShowInterstitialAd()", ""},
        {"stopAds()", ""},
        {"showExpandableAd()", ""},
        {"requestExpandableAd()", ""},
        {"hideExpandableAd()", ""},
        {"enableiAds()", ""},
        {"disableiAds()", ""},
        {"requestInterstitial()", ""},
        {"showInterstitial(1, 'surplus')", ""},
    };
    for (const Case& c : kCases) {
        // select('#', ...) counts what the call returns, so a native that returned an explicit nil
        // would give 1 and fail here.
        EXPECT_EQ(failureOf(std::string("results = _G.select('#', ") + c.call + ")"), "") << c.call;
        // The rows after a logging one expect an empty log, so the log compared here has to be
        // that of one call, not of all calls so far.
        EXPECT_EQ(m_log, c.log) << c.call;
        EXPECT_EQ(m_host->getNumber("results"), 0.f) << c.call;
    }
}

TEST_F(PlatformNativesTest, AWrongArgumentTypeIsStillTheBindingsError) {
    for (const char* call : {"openTallowmereShop()", "openTallowmereShop({})",
                             "checkMainMenuAd(true)", "checkMainMenuAd(nil)"})
        EXPECT_NE(failureOf(call).find("Excepted type"), std::string::npos) << call;
}

} // namespace
