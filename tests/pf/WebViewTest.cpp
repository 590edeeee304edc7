/*
 * Checks the web view against real pages served by a local test server or read from a temporary
 * bundle. The fixture gives the view a recording observer and replaces the system's URL opener
 * with a recording one, so a test sees load results, clicked links, script calls and opened
 * addresses as plain lists. Loads and page calls finish while the run loop is pumped, so tests
 * pump until an expected entry appears. Where nothing is expected they call settle instead, which
 * leaves time for an unwanted effect to show.
 */
#include "pf/WebView.h"

#include "pf/Launcher.h"
#include "pf/URLOpener.h"
#include "pf/WebViewImpl.h"
#include "pf/WebViewObserver.h"

#include "io/detail/Roots.h"
#include "platform/UIKit/WebView.h"
#include "tests/support/WebPageServer.h"
#include "tests/support/WebViewTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using webtest::kCaller;
using webtest::RecordingOpener;
using webtest::settle;

struct Completion {
    bool ok;
    std::string title;
    pf::WebView* view;
};

class RecordingObserver : public pf::WebViewObserver {
public:
    void onUrlLoadCompleted(bool ok, const std::string& title, pf::WebView* view) override {
        completions.push_back({ok, title, view});
    }
    int onLinkClicked(const std::string& url, pf::WebView*) override {
        links.push_back(url);
        return answer;
    }
    void callLuaFunction(const std::string& call) override { calls.push_back(call); }

    // What a clicked link is answered with: 0 drops it, 1 loads it in the view, and 2 passes it to
    // the URL opener.
    int answer = 1;
    std::vector<Completion> completions;
    std::vector<std::string> links;
    std::vector<std::string> calls;
};

bool pumpUntil(const std::function<bool()>& done, double seconds = 20.) {
    return uikit::WebView::pumpUntil(done, seconds);
}

class PfWebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running with a view that was not made.
        ASSERT_TRUE(pf::WebView::isWebViewSupported()) << "these tests run under an X server";
        opener = new RecordingOpener;
        pf::LauncherImpl::setOpener(opener);
        view = std::make_unique<pf::WebView>(0, 0, 320, 240);
        view->setObserver(&observer);
    }
    // The opener is held by the launcher and not by the fixture, so the recording one has to be
    // replaced or it would serve later tests.
    void TearDown() override { pf::LauncherImpl::setOpener(new pf::DesktopURLOpener); }

    void load(const std::string& url) {
        // Counting from before the call tells this load's completion from earlier ones. A failed
        // load adds an entry as well, so callers check ok themselves.
        const size_t before = observer.completions.size();
        view->loadUrl(url);
        ASSERT_TRUE(pumpUntil([&] { return observer.completions.size() > before; }));
    }

    // The caller owns the returned string, hence the unique_ptr. A null result becomes "<null>" so
    // that it can be compared like any other text.
    std::string run(const std::string& script) {
        std::unique_ptr<std::string> result(view->executeJavaScript(script));
        return result ? *result : "<null>";
    }

    testsupport::WebPageServer server;
    lang::Ptr<RecordingOpener> opener;
    RecordingObserver observer;
    // Declared last, so it is destroyed first, while the observer it points to still exists.
    std::unique_ptr<pf::WebView> view;
};

// Setting an observer also stores the view in the observer. The later null leaves the first one in
// place, and both callback numbers keep their initial -1.
TEST_F(PfWebViewTest, TheObserverIsTheViewsAndANullOneIsIgnored) {
    EXPECT_EQ(view->getObserver(), &observer);
    EXPECT_EQ(observer.m_webView, view.get());
    view->setObserver(nullptr);
    EXPECT_EQ(view->getObserver(), &observer);
    EXPECT_EQ(view->m_pageLoadedCallback, -1);
    EXPECT_EQ(view->m_linkClickedCallback, -1);
}

TEST_F(PfWebViewTest, AFinishedLoadGetsTheBridgesAndReportsItsTitle) {
    server.page("/p.html", "<html><head><title>Shop</title></head><body></body></html>");
    load(server.url("/p.html"));
    ASSERT_EQ(observer.completions.size(), 1u);
    EXPECT_TRUE(observer.completions[0].ok);
    EXPECT_EQ(observer.completions[0].title, "Shop");
    EXPECT_EQ(observer.completions[0].view, view.get());
    // The page's own copy of the function is read back as source text, so even a changed space in
    // the injected script fails here.
    EXPECT_EQ(run("callLuaFunction.toString()"),
              "function callLuaFunction(functionName) {  var iframe = "
              "document.createElement('IFRAME');  iframe.setAttribute('src', 'js-call:' + "
              "functionName);  document.documentElement.appendChild(iframe);  "
              "iframe.parentNode.removeChild(iframe);  iframe = null;}");
    EXPECT_EQ(run("typeof callWebViewFunction"), "function");
    EXPECT_EQ(run("Quarn.Platform.WebView.version"), "1");
}

TEST_F(PfWebViewTest, PageCallsReachTheObserverDecodedAndInOrder) {
    server.page("/p.html", std::string("<html><body>") + kCaller + "</body></html>");
    load(server.url("/p.html"));
    // Three spellings are covered: a call through the bridge with plain quotes, a raw address
    // whose %27 must become a quote, and a JavaScript escape whose character must arrive as the
    // UTF-8 bytes C3 A9.
    run("callLuaFunction(\"score(10, 'gold')\"); raw('js-call:say(%27hi%27)');"
        " callLuaFunction('caf\\u00e9()')");
    ASSERT_TRUE(pumpUntil([&] { return observer.calls.size() >= 3; }));
    EXPECT_EQ(observer.calls,
              (std::vector<std::string>{"score(10, 'gold')", "say('hi')", "caf\xC3\xA9()"}));
}

TEST_F(PfWebViewTest, ThePageShowsAndHidesItsViewAndOtherViewCallsDoNothing) {
    server.page("/p.html", std::string("<html><body>") + kCaller + "</body></html>");
    load(server.url("/p.html"));
    uikit::WebView& engine = pf::engineView(*view->impl());
    EXPECT_FALSE(engine.onScreen());
    run("Quarn.Platform.WebView.show()");
    // Waits for full alpha as well as presence on screen, so that the calls below meet a view that
    // has finished appearing.
    ASSERT_TRUE(pumpUntil([&] { return engine.alpha() >= 1.f && engine.onScreen(); }, 5.));
    // Neither call may have an effect: the first names something other than show or hide, and the
    // second adds parentheses to the name.
    run("raw('wv-call:Quarn.Platform.WebView.reload'); "
        "raw('wv-call:Quarn.Platform.WebView.hide()')");
    settle();
    EXPECT_TRUE(engine.onScreen());
    run("Quarn.Platform.WebView.hide()");
    ASSERT_TRUE(pumpUntil([&] { return !engine.onScreen(); }, 5.));
    EXPECT_EQ(engine.alpha(), 0.f);
    EXPECT_TRUE(observer.calls.empty());
}

TEST_F(PfWebViewTest, ClickedLinksFollowTheObserversAnswer) {
    server.page("/next.html", "<html><head><title>Next</title></head></html>");
    server.page("/p.html", "<html><head><title>Start</title></head><body><a id='l' href='" +
                               server.url("/next.html") + "'>go</a></body></html>");
    load(server.url("/p.html"));
    EXPECT_TRUE(observer.links.empty()) << "a load of the game's is no clicked link";

    observer.answer = 0;
    run("document.getElementById('l').click()");
    ASSERT_TRUE(pumpUntil([&] { return observer.links.size() == 1; }));
    // The link is reported before the answer takes effect, so time is left for a wrong navigation
    // before the title is read.
    settle();
    EXPECT_EQ(observer.links[0], server.url("/next.html"));
    EXPECT_EQ(run("document.title"), "Start");

    observer.answer = 2;
    run("document.getElementById('l').click()");
    ASSERT_TRUE(pumpUntil([&] { return observer.links.size() == 2; }));
    settle();
    EXPECT_EQ(opener->opened, std::vector<std::string>{server.url("/next.html")});
    EXPECT_EQ(run("document.title"), "Start");
    // Covers both answers so far: neither 0 nor 2 let the view itself request the page.
    EXPECT_EQ(server.requests("/next.html"), 0);

    observer.answer = 1;
    const size_t before = observer.completions.size();
    run("document.getElementById('l').click()");
    ASSERT_TRUE(pumpUntil([&] { return observer.completions.size() > before; }));
    EXPECT_EQ(observer.completions.back().title, "Next");
    // Still the one address from answer 2, so following a link in the view does not open it
    // outside too.
    EXPECT_EQ(opener->opened.size(), 1u);
}

TEST_F(PfWebViewTest, ACancelledLoadIsASuccessWithTheCurrentTitleAndAFailureIsNot) {
    server.page("/p.html", "<html><head><title>Here</title></head></html>");
    server.hold("/never.html");
    load(server.url("/p.html"));
    view->loadUrl(server.url("/never.html"));
    // The held page must have been requested before the next load starts, or there would be no
    // running load to cancel.
    ASSERT_TRUE(pumpUntil([&] { return server.requests("/never.html") > 0; }));
    load(server.url("/p.html"));
    // The load above returns at the first new completion, which may be the cancelled one. Settling
    // lets the third arrive before the count is checked.
    settle();
    ASSERT_EQ(observer.completions.size(), 3u);
    EXPECT_TRUE(observer.completions[1].ok);
    EXPECT_EQ(observer.completions[2].title, "Here");

    std::string gone;
    {
        // The server stops at the end of this block, which leaves an address that nothing answers.
        testsupport::WebPageServer closed;
        gone = closed.url("/x.html");
    }
    load(gone);
    EXPECT_FALSE(observer.completions.back().ok);
    EXPECT_EQ(observer.completions.back().title, "");
}

TEST_F(PfWebViewTest, ScriptsGiveTheirTextAndTheAsynchronousFormRunsLater) {
    server.page("/p.html", "<html><body></body></html>");
    load(server.url("/p.html"));
    EXPECT_EQ(run("1+1"), "2");
    EXPECT_EQ(run("undefined"), "<null>");
    // The script is the body of a function that a timer runs: a return in it is allowed.
    view->asyncExecuteJavaScript("window.ran = 1; return; window.ran = 2;");
    // String() turns a value not yet set into the text "undefined", so polling compares text and
    // does not meet a null result.
    ASSERT_TRUE(pumpUntil([&] { return run("String(window.ran)") == "1"; }, 5.));
    settle();
    EXPECT_EQ(run("String(window.ran)"), "1");
}

// The second server has an origin of its own. The inner page sends its calls while it loads, so
// waiting for its request and settling gives them time to arrive. The outer page's call then shows
// that the bridge still works and that its entry is the only one.
TEST_F(PfWebViewTest, CallsFromAFrameOfAnotherOriginAreDropped) {
    testsupport::WebPageServer other;
    other.page("/inner.html",
               std::string("<html><body>") + kCaller +
                   "<script>raw('js-call:steal()');"
                   "raw('wv-call:Quarn.Platform.WebView.show');</script></body></html>");
    server.page("/outer.html", std::string("<html><body>") + kCaller + "<iframe src='" +
                                   other.url("/inner.html") + "'></iframe></body></html>");
    load(server.url("/outer.html"));
    ASSERT_TRUE(pumpUntil([&] { return other.requests("/inner.html") > 0; }));
    settle();
    run("callLuaFunction('mine()')");
    ASSERT_TRUE(pumpUntil([&] { return !observer.calls.empty(); }));
    settle();
    EXPECT_EQ(observer.calls, std::vector<std::string>{"mine()"});
    EXPECT_FALSE(pf::engineView(*view->impl()).onScreen());
}

TEST_F(PfWebViewTest, APageOfAnotherOriginThatALinkLoadedCannotCall) {
    testsupport::WebPageServer other;
    other.page("/away.html", "<html><head><title>Away</title></head></html>");
    server.page("/p.html", "<html><body><a id='l' href='" + other.url("/away.html") +
                               "'>go</a></body></html>");
    load(server.url("/p.html"));
    // The observer's answer is 1 by default, so the click replaces the main page. Unlike the frame
    // above, the other origin now fills the whole view, and its call must still be dropped.
    const size_t before = observer.completions.size();
    run("document.getElementById('l').click()");
    ASSERT_TRUE(pumpUntil([&] { return observer.completions.size() > before; }));
    EXPECT_EQ(observer.completions.back().title, "Away");
    run("callLuaFunction('steal()')");
    settle();
    EXPECT_TRUE(observer.calls.empty());
}

class BundlePageTest : public PfWebViewTest {
protected:
    void SetUp() override {
        // The base class goes first here and last in TearDown, so the view exists before the
        // bundle path changes and the path is restored before the opener.
        PfWebViewTest::SetUp();
        previous = io::detail::bundlePath();
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        root = std::filesystem::temp_directory_path() /
               ("webview-bundle-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "web" / "pages");
        // The temporary stream closes at the end of the statement, so the page is complete on disk
        // before a test loads it.
        std::ofstream(root / "web" / "pages" / "shop.html")
            << "<html><head><title>Bundle shop</title></head><body></body></html>";
        io::detail::setBundlePath(root.string());
    }
    void TearDown() override {
        io::detail::setBundlePath(previous);
        std::filesystem::remove_all(root);
        PfWebViewTest::TearDown();
    }
    std::filesystem::path root;
    std::string previous;
};

TEST_F(BundlePageTest, ABundlePageLoadsAndItsCallsAreAnswered) {
    const size_t before = observer.completions.size();
    view->loadLocalUrl("web/pages/shop.html");
    ASSERT_TRUE(pumpUntil([&] { return observer.completions.size() > before; }));
    EXPECT_EQ(observer.completions.back().title, "Bundle shop");
    // The quotes are escaped twice, once for C++ and once for the script, so the observer receives
    // plain ones.
    run("callLuaFunction('onBuy(\\'item1\\', 3)')");
    ASSERT_TRUE(pumpUntil([&] { return !observer.calls.empty(); }));
    EXPECT_EQ(observer.calls[0], "onBuy('item1', 3)");
}

TEST_F(BundlePageTest, MissingPagesAndMalformedPathsLoadNothing) {
    // A page that does not exist, a name without a folder, one without an extension, and an empty
    // path. Unlike a failed load from a server, these do not even report a failed completion.
    for (const char* path : {"web/pages/none.html", "shop.html", "web/pages/shop", ""}) {
        view->loadLocalUrl(path);
        settle();
        EXPECT_TRUE(observer.completions.empty()) << path;
    }
}

} // namespace
