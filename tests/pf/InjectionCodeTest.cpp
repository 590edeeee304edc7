#include "pf/WebView.h"

#include <gtest/gtest.h>

namespace {

TEST(InjectionCodeTest, BuildsEachLevelOfTheNamespaceItsVersionAndAStubPerFunction) {
    EXPECT_EQ(pf::assembleInjectionCode("Quarn.Platform.WebView", {"show", "hide"}, 1),
              "if (typeof(Quarn) == 'undefined') { Quarn = {}; };\n"
              "if (typeof(Quarn.Platform) == 'undefined') { Quarn.Platform = {}; };\n"
              "if (typeof(Quarn.Platform.WebView) == 'undefined') { Quarn.Platform.WebView = {}; "
              "};\n"
              "Quarn.Platform.WebView.version = 1;\n"
              "Quarn.Platform.WebView.show = function() { "
              "callWebViewFunction('Quarn.Platform.WebView.show');};\n"
              "Quarn.Platform.WebView.hide = function() { "
              "callWebViewFunction('Quarn.Platform.WebView.hide');};\n");
    EXPECT_EQ(pf::assembleInjectionCode("a", {}, 12),
              "if (typeof(a) == 'undefined') { a = {}; };\na.version = 12;\n");
}

} // namespace
