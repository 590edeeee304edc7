/*
 * Drives a WebView with pages given as text or served by a WebPageServer, and checks what the
 * delegate hears, what scripts return and when the view is on the screen. Delegate calls arrive
 * while events are pumped, not inside the call that caused them, so a test starts something, calls
 * pumpUntil with a condition and a time limit, and then reads the Recorder. Addresses with the
 * scheme app-call: are reported as calls, with the frame they come from, and are not loaded. The
 * engine sits in a module, which the last test makes unavailable through PlatformModule.
 */
#include "platform/UIKit/WebView.h"

#include "platform/UIKit/PlatformModule.h"
#include "tests/io/TestFiles.h"
#include "tests/support/WebPageServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using uikit::WebView;

struct Navigation {
    std::string url;
    int type;
    uikit::WebRequestSource source;
};

class Recorder : public uikit::WebViewDelegate {
public:
    // Records the request before answering, so a refused one is listed too. Navigations and calls
    // share this list.
    bool shouldStartLoad(WebView&, const std::string& url, int type,
                         const uikit::WebRequestSource& source) override {
        navigations.push_back({url, type, source});
        return allow;
    }
    void didFinishLoad(WebView&) override { ++finished; }
    void didFailLoad(WebView&, const uikit::WebLoadError& error) override {
        failures.push_back(error);
    }

    bool allow = true;
    int finished = 0;
    std::vector<Navigation> navigations;
    std::vector<uikit::WebLoadError> failures;

    // Picks out the calls: their source frame is known, while for an ordinary navigation it is
    // not.
    std::vector<Navigation> calls() const {
        std::vector<Navigation> out;
        for (const Navigation& n : navigations)
            if (n.source.known)
                out.push_back(n);
        return out;
    }
};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use view
        // without checking it.
        ASSERT_TRUE(WebView::available()) << "these tests run under an X server";
        view = std::make_unique<WebView>(uikit::Rect{{10.f, 20.f}, {300.f, 200.f}});
        view->setDelegate(&recorder);
        view->setCallSchemes({"app-call:"});
    }

    /// Loads the HTML and waits for its finish.
    void loadHTML(const std::string& html, const std::string& base) {
        // Compares with the count from before, because a test may already have loaded a page. A
        // load that fails never raises the count and runs into the 20 second limit.
        const int before = recorder.finished;
        view->loadHTMLString(html, base);
        ASSERT_TRUE(WebView::pumpUntil([&] { return recorder.finished > before; }, 20.));
    }

    void loadURL(const std::string& url) {
        const int before = recorder.finished;
        view->loadRequest(url);
        ASSERT_TRUE(WebView::pumpUntil([&] { return recorder.finished > before; }, 20.));
    }

    std::string evaluate(const std::string& script) {
        return view->evaluateJavaScript(script).value_or("<none>");
    }

    // The view is declared last and so destroyed first, while the recorder it reports to and the
    // server it loads from still exist.
    testsupport::WebPageServer server;
    Recorder recorder;
    std::unique_ptr<WebView> view;
};

TEST_F(WebViewTest, EvaluatesScriptsAndGivesTheirText) {
    loadHTML("<html><head><title>T</title></head><body>x</body></html>", "http://127.0.0.1/");
    struct Case {
        const char* script;
        const char* text;
    };
    // undefined, null and a thrown value all give no result; numbers and booleans come back as
    // text.
    const Case cases[] = {
        {"1+1", "2"},       {"document.title", "T"}, {"'a' + 'b'", "ab"}, {"undefined", "<none>"},
        {"null", "<none>"}, {"throw 1", "<none>"},   {"1.5", "1.5"},      {"true", "true"}};
    for (const Case& c : cases)
        EXPECT_EQ(evaluate(c.script), c.text) << c.script;
}

TEST_F(WebViewTest, EventsWaitForThePumpNotTheCallThatCausedThem) {
    loadHTML("<html><body></body></html>", "http://127.0.0.1/");
    // The closing 7 is the value of the script and shows that it ran to its end, after adding the
    // frame that makes the call.
    const std::string script = "var f = document.createElement('IFRAME');"
                               "f.setAttribute('src', 'app-call:now');"
                               "document.documentElement.appendChild(f); 7";
    EXPECT_EQ(evaluate(script), "7");
    // The call has been made but must not have reached the delegate yet, as nothing has been
    // pumped since.
    EXPECT_TRUE(recorder.calls().empty());
    ASSERT_TRUE(WebView::pumpUntil([&] { return !recorder.calls().empty(); }, 10.));
    EXPECT_EQ(recorder.calls()[0].url, "app-call:now");
}

TEST_F(WebViewTest, CallFramesReachTheDelegateInOrderWithTheirFrameAndNeverLoad) {
    // Each frame is removed right after it is added, and its call has to arrive all the same.
    // "other:x" uses a scheme that was not registered, so it must not count as a call.
    server.page("/page.html", "<html><head><title>Kept</title></head><body><script>"
                              "function call(s) { var f = document.createElement('IFRAME');"
                              " f.setAttribute('src', s); document.documentElement.appendChild(f);"
                              " f.parentNode.removeChild(f); }"
                              "call('app-call:first(1)'); call('app-call:say(%27hi%27)');"
                              "call('other:x');"
                              "</script></body></html>");
    loadURL(server.url("/page.html"));
    ASSERT_TRUE(WebView::pumpUntil([&] { return recorder.calls().size() >= 2; }, 10.));
    // The condition never holds, so this pumps for the full 0.3 seconds. A third call delivered by
    // mistake would arrive in that time and break the count below.
    WebView::pumpUntil([] { return false; }, 0.3);
    const auto calls = recorder.calls();
    ASSERT_EQ(calls.size(), 2u);
    // Addresses arrive still percent-encoded; decoding them is a separate step, percentDecode.
    EXPECT_EQ(calls[0].url, "app-call:first(1)");
    EXPECT_EQ(calls[1].url, "app-call:say(%27hi%27)");
    for (const Navigation& n : calls) {
        EXPECT_TRUE(n.source.topFrame);
        EXPECT_EQ(n.source.url, server.url("/page.html"));
        EXPECT_EQ(n.type, uikit::WEBVIEW_NAVIGATION_OTHER);
    }
    // A call must not also be asked about as an ordinary navigation. rfind from position 0 tests
    // only the start of the address.
    for (const Navigation& n : recorder.navigations)
        if (!n.source.known) {
            EXPECT_NE(n.url.rfind("app-call:", 0), 0u) << "asked as a navigation: " << n.url;
        }
    // The title and the address are still those of the page, so none of the calls replaced it.
    EXPECT_EQ(evaluate("document.title"), "Kept");
    EXPECT_EQ(view->url(), server.url("/page.html"));
}

TEST_F(WebViewTest, ACallFromAFrameOfAnotherOriginNamesThatFrame) {
    // The second server has an origin of its own, which makes the inner frame foreign to the page
    // around it.
    testsupport::WebPageServer other;
    other.page("/inner.html", "<html><body><script>var f = document.createElement('IFRAME');"
                              "f.setAttribute('src', 'app-call:steal()');"
                              "document.documentElement.appendChild(f);</script></body></html>");
    server.page("/outer.html", "<html><body><iframe src='" + other.url("/inner.html") +
                                   "'></iframe></body></html>");
    loadURL(server.url("/outer.html"));
    ASSERT_TRUE(WebView::pumpUntil([&] { return !recorder.calls().empty(); }, 10.));
    const Navigation call = recorder.calls()[0];
    EXPECT_EQ(call.url, "app-call:steal()");
    EXPECT_FALSE(call.source.topFrame);
    // The source has to be the frame that made the call and not the page holding it. Only the
    // origins are compared, which leaves the path out.
    EXPECT_EQ(WebView::originOf(call.source.url), WebView::originOf(other.url("/")));
    EXPECT_NE(WebView::originOf(call.source.url), WebView::originOf(server.url("/")));
}

TEST_F(WebViewTest, ClickedLinksAskTheDelegateWithTheirTypeAndARefusalKeepsThePage) {
    server.page("/next.html", "<html><head><title>Next</title></head></html>");
    loadHTML("<html><head><title>Start</title></head><body><a id='l' href='" +
                 server.url("/next.html") + "'>go</a></body></html>",
             server.url("/"));
    // Loading the page has itself asked the delegate, and back needs a list that is not empty.
    ASSERT_FALSE(recorder.navigations.empty());
    EXPECT_EQ(recorder.navigations.back().type, uikit::WEBVIEW_NAVIGATION_OTHER);

    recorder.allow = false;
    // Forgets the requests of the first load, so that entry 0 is the click.
    recorder.navigations.clear();
    evaluate("document.getElementById('l').click()");
    ASSERT_TRUE(WebView::pumpUntil([&] { return !recorder.navigations.empty(); }, 10.));
    EXPECT_EQ(recorder.navigations[0].url, server.url("/next.html"));
    EXPECT_EQ(recorder.navigations[0].type, uikit::WEBVIEW_NAVIGATION_LINK_CLICKED);
    // Gives a load that was started in spite of the refusal time to show. The old title and a
    // request count of 0 then prove that the page was neither replaced nor fetched.
    WebView::pumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(evaluate("document.title"), "Start");
    EXPECT_EQ(server.requests("/next.html"), 0);

    recorder.allow = true;
    const int before = recorder.finished;
    // The same click with the delegate agreeing, which shows that the refusal alone had kept the
    // page.
    evaluate("document.getElementById('l').click()");
    ASSERT_TRUE(WebView::pumpUntil([&] { return recorder.finished > before; }, 10.));
    EXPECT_EQ(evaluate("document.title"), "Next");
}

TEST_F(WebViewTest, ACancelledLoadFailsAsCancelledAndIsNotAlsoFinished) {
    server.hold("/never.html");
    server.page("/then.html", "<html><head><title>Then</title></head></html>");
    view->loadRequest(server.url("/never.html"));
    // The first load has to be under way before the second one starts, or there would be nothing
    // to cancel. The server having seen the request is the sign of that.
    ASSERT_TRUE(WebView::pumpUntil([&] { return server.requests("/never.html") > 0; }, 10.));
    const int before = recorder.finished;
    view->loadRequest(server.url("/then.html"));
    ASSERT_TRUE(WebView::pumpUntil([&] { return recorder.finished > before; }, 20.));
    WebView::pumpUntil([] { return false; }, 0.3);
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0].domain, uikit::kURLErrorDomain);
    EXPECT_EQ(recorder.failures[0].code, uikit::kURLErrorCancelled);
    // One finish for two loads: the cancelled one is reported as a failure and not as finished
    // too.
    EXPECT_EQ(recorder.finished, before + 1);
    EXPECT_EQ(evaluate("document.title"), "Then");
}

TEST_F(WebViewTest, AnUnreachablePageFailsWithAnotherCode) {
    std::string url;
    {
        // The server lives only in this block. Its address is copied out and nothing serves it by
        // the time it is loaded.
        testsupport::WebPageServer gone;
        url = gone.url("/nothing.html");
    }
    view->loadRequest(url);
    ASSERT_TRUE(WebView::pumpUntil([&] { return !recorder.failures.empty(); }, 20.));
    // The code has to differ from the cancelled one, so that a delegate can tell a real failure
    // from a load that was replaced.
    EXPECT_NE(recorder.failures[0].code, uikit::kURLErrorCancelled);
}

TEST_F(WebViewTest, AlphaZeroTakesThePageOffTheScreenAndAnAnimationBringsItBack) {
    view->setAlpha(0.f);
    WebView::pumpEvents();
    EXPECT_FALSE(view->onScreen());
    // The animation advances as events are pumped: a single pump must leave it below 1, and
    // pumping on completes it. Being on the screen is waited for separately, since it may follow
    // the alpha a little later.
    view->animateAlpha(1.f, 0.2);
    WebView::pumpEvents();
    EXPECT_LT(view->alpha(), 1.f);
    ASSERT_TRUE(WebView::pumpUntil([&] { return view->alpha() >= 1.f; }, 5.));
    EXPECT_TRUE(WebView::pumpUntil([&] { return view->onScreen(); }, 5.));
    view->setAlpha(0.f);
    // Setting the alpha to 0 directly takes the view off at once, with no pump in between.
    EXPECT_FALSE(view->onScreen());
}

TEST(WebViewTextTest, DecodesPercentEscapesAsUtf8AndKeepsMalformedText) {
    struct Case {
        const char* in;
        const char* out;
    };
    // "%C3%A9" is one character of two bytes in UTF-8. "%zz" has no hexadecimal digits, and "%FF"
    // does but gives a byte that cannot occur in UTF-8, so both texts come back unchanged.
    const Case cases[] = {{"say(%27hi%27)", "say('hi')"},
                          {"%C3%A9", "\xC3\xA9"},
                          {"plain", "plain"},
                          {"bad%zz", "bad%zz"},
                          {"%FF", "%FF"}};
    for (const Case& c : cases)
        EXPECT_EQ(WebView::percentDecode(c.in), c.out) << c.in;
}

TEST(WebViewTextTest, OriginsCompareSchemeHostAndPort) {
    // The path and the query are cut off and the port stays. A different port or scheme alone
    // makes a different origin.
    EXPECT_EQ(WebView::originOf("http://127.0.0.1:8080/a/b.html?q"), "http://127.0.0.1:8080");
    EXPECT_NE(WebView::originOf("http://127.0.0.1:8080/"),
              WebView::originOf("http://127.0.0.1:8081/"));
    EXPECT_NE(WebView::originOf("http://127.0.0.1/"), WebView::originOf("https://127.0.0.1/"));
    // The space is escaped while the slashes between folders are kept.
    EXPECT_EQ(WebView::fileURL("/tmp/a b.html"), "file:///tmp/a%20b.html");
}

TEST(WebViewModuleTest, WithoutAWorkingEngineModuleNoViewIsAvailable) {
    // One folder has no module at all, the other a file of the right name that cannot be loaded.
    // Both must end the same way.
    iotest::TempDir empty;
    iotest::TempDir broken;
    iotest::writeFile(broken / "platform_webkit.so", "this is not a shared library");
    for (const std::string& folder : {empty.path(), broken.path()}) {
        uikit::PlatformModule::setFolderForTesting(folder);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(WebView::available()) << folder;
        // Pumping has to be possible without an engine, and originOf falls back to "null" even for
        // an address that has a proper origin.
        WebView::pumpEvents();
        EXPECT_EQ(WebView::originOf("http://127.0.0.1:8080/"), "null");
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.rfind("Web views are not available: ", 0), 0u) << log;
        EXPECT_NE(log.find(folder), std::string::npos) << log;
    }
    // The folder is static state and has to be reset for later tests. Views being available again
    // shows that the earlier failures do not outlast a change of folder.
    uikit::PlatformModule::setFolderForTesting("");
    EXPECT_TRUE(WebView::available());
}

} // namespace
