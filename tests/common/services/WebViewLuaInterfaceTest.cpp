/*
 * Exercises the Lua side of the web-view library with real web views against a local HTTP server.
 * The fixture builds a Lua state, registers the library in it and puts a recording URL opener in
 * place; the tests then send Lua text through run() and read the outcome back as numbers or
 * strings. Page events arrive only while the event loop is pumped, so a test starts an action,
 * waits with until() or settle(), and then looks at the Lua tables loads, calls and links that its
 * callbacks filled. Tests that expect nothing to happen must wait as well, or a late event would
 * go unseen.
 */
#include "services/WebViewLuaInterface.h"

#include "lang/Throwable.h"
#include "lua/LuaState.h"
#include "pf/Launcher.h"
#include "pf/URLOpener.h"
#include "pf/WebView.h"
#include "platform/UIKit/WebView.h"
#include "tests/support/WebPageServer.h"
#include "tests/support/WebViewTestSupport.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

namespace {

using webtest::kCaller;
using webtest::RecordingOpener;
using webtest::settle;

// Each test gets a fresh fixture, and so its own server, Lua state and registered library. The Lua
// globals loads, calls, links and result are the shared channel between callbacks running in Lua
// and assertions made in C++.
class WebViewLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pf::WebView::isWebViewSupported()) << "these tests run under an X server";
        opener = new RecordingOpener;
        pf::LauncherImpl::setOpener(opener);
        state = new lua::LuaState;
        // Constructing the library is what registers it: it puts the WebView table into this state
        // and makes itself s_instance. The state therefore has to exist first.
        library = new lua::WebViewLuaInterface(nullptr, state.ptr());
        L = state->getImpl();
        // onLoaded records the handle, the success flag and the title of each finished load, in
        // order of arrival. Tests rely on that order when they index loads[1], loads[2] and so on.
        run("loads = {} calls = {} links = {}"
            "function onLoaded(h, ok, title) loads[#loads + 1] = {h = h, ok = ok, title = title} "
            "end");
    }
    void TearDown() override {
        // The library goes before the state it was built on. A new desktop opener then takes the
        // recorder's place, so that the recorder does not stay installed for later tests.
        library.reset();
        state.reset();
        pf::LauncherImpl::setOpener(new pf::DesktopURLOpener);
    }

    /// Runs the Lua text; its error message, or "" when it ran.
    std::string run(const std::string& code) {
        // Failure can come out in two ways: as a Lua error, which leaves its message on top of the
        // stack, or as a lang::Throwable passing through the Lua call. Both become the returned
        // text, so callers need only compare with "".
        try {
            if (luaL_dostring(L, code.c_str()) != 0) {
                // The message is copied before the pop, because Lua guarantees the pointer only
                // while the value is on the stack.
                std::string message = lua_tostring(L, -1);
                lua_pop(L, 1);
                return message;
            }
        } catch (const lang::Throwable& e) {
            return e.getMessage().format();
        }
        return "";
    }
    // Evaluates the expression by assigning it to the global result and reading that back.
    // lua_tonumber yields 0 for anything that is not a number, so a nil expression reads as 0.
    double number(const std::string& expression) {
        EXPECT_EQ(run("result = " + expression), "");
        lua_getglobal(L, "result");
        const double n = static_cast<double>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return n;
    }
    // The conversion is done by Lua's own tostring, so nil and booleans arrive as "nil", "true" or
    // "false"; the C function lua_tostring would give a null pointer for them.
    std::string text(const std::string& expression) {
        EXPECT_EQ(run("result = tostring(" + expression + ")"), "");
        lua_getglobal(L, "result");
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
    // Evaluates the condition again and again while pumping events, until it holds or the time is
    // up. The condition must yield the boolean true: "#loads" would read as "1" and not count,
    // whereas "#loads > 0" works.
    bool until(const std::string& condition, double seconds = 20.) {
        return uikit::WebView::pumpUntil([&] { return text(condition) == "true"; }, seconds);
    }
    /// A view in the global v that has loaded the page.
    void openPage(const std::string& url, const std::string& view = "v") {
        ASSERT_EQ(run(view + " = WebView.new(0, 0, 320, 240) " + view +
                      ":setOnPageLoadedCallback(onLoaded)"),
                  "");
        // The count is taken before the load starts, so the wait is for a new entry. With one
        // earlier load the condition becomes "#loads > 1".
        const double before = number("#loads");
        // The URL is pasted into a single-quoted Lua string, so it must hold no quote or
        // backslash. A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_EQ(run(view + ":loadPage('" + url + "')"), "");
        ASSERT_TRUE(until("#loads > " + std::to_string(static_cast<int>(before))));
    }

    testsupport::WebPageServer server;
    lang::Ptr<RecordingOpener> opener;
    lang::Ptr<lua::LuaState> state;
    lang::Ptr<lua::WebViewLuaInterface> library;
    // Borrowed from state, so it must not be used once TearDown has reset that pointer.
    lua_State* L = nullptr;
};

TEST_F(WebViewLuaTest, TheTableHasNewAndTheAnswersAsStrings) {
    EXPECT_EQ(text("type(WebView.new)"), "function");
    // Joining the type and the value checks both at once: the string "0" gives "string0", whereas
    // a number would give "number0".
    EXPECT_EQ(text("type(WebView.DONT_LOAD_PAGE) .. WebView.DONT_LOAD_PAGE"), "string0");
    EXPECT_EQ(text("WebView.LOAD_PAGE_INTO_WEBVIEW"), "1");
    EXPECT_EQ(text("WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER"), "2");
    EXPECT_EQ(lua::WebViewLuaInterface::s_instance, library.ptr());
    EXPECT_EQ(std::string(lua::WebViewLuaInterface::s_tableName), "WebView");
}

TEST_F(WebViewLuaTest, OnlyTheFirstHostRegistersUntilItGoes) {
    // A second, separate Lua state: whatever shows up in it can only have been put there by the
    // library objects made below.
    lang::Ptr<lua::LuaState> other = new lua::LuaState;
    {
        // While the first library lives, this one must leave its state without a WebView table and
        // s_instance unchanged. The inner scope destroys it before the first is released, so the
        // table found at the end comes from the third.
        lang::Ptr<lua::WebViewLuaInterface> second =
            new lua::WebViewLuaInterface(nullptr, other.ptr());
        lua_getglobal(other->getImpl(), "WebView");
        EXPECT_TRUE(lua_isnil(other->getImpl(), -1));
        lua_pop(other->getImpl(), 1);
        EXPECT_EQ(lua::WebViewLuaInterface::s_instance, library.ptr());
    }
    library.reset();
    EXPECT_FALSE(lua::WebViewLuaInterface::registered());
    EXPECT_EQ(lua::WebViewLuaInterface::s_instance, nullptr);
    lang::Ptr<lua::WebViewLuaInterface> third = new lua::WebViewLuaInterface(nullptr, other.ptr());
    lua_getglobal(other->getImpl(), "WebView");
    EXPECT_TRUE(lua_istable(other->getImpl(), -1));
    lua_pop(other->getImpl(), 1);
}

TEST_F(WebViewLuaTest, HandlesAreCheckedAsWebViewHandles) {
    ASSERT_EQ(run("v = WebView.new(0, 0, 10, 10)"), "");
    EXPECT_EQ(text("type(v)"), "userdata");
    lua_getglobal(L, "v");
    ASSERT_TRUE(lua_getmetatable(L, -1));
    luaL_getmetatable(L, lua::WebViewLuaInterface::s_metaTableName);
    // Raw equality compares the two metatables by identity. The stack then holds v and both
    // tables, hence the pop of three.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 3);
    // Lua keeps one metatable for all light userdata, so setting the web-view one there would make
    // every such pointer look like a handle. When there is none, lua_getmetatable pushes nothing,
    // and the pointer itself is still on top for lua_setglobal.
    lua_pushlightuserdata(L, &L);
    EXPECT_FALSE(lua_getmetatable(L, -1)) << "light userdata share no web-view metatable";
    lua_setglobal(L, "foreign");
    // Calling with a dot passes the argument directly as the handle. The three wrong kinds are a
    // light userdata, a table and a full userdata with a different metatable.
    EXPECT_NE(run("v.show(foreign)"), "");
    EXPECT_NE(run("v.show({})"), "");
    EXPECT_NE(run("v.show(io.stdout)"), "");
    EXPECT_EQ(run("v:show() v:hide()"), "");
    // Deleting the view leaves the Lua variable v in place, so a later call must be refused with
    // an error that mentions the deletion.
    EXPECT_EQ(run("v:delete()"), "");
    const std::string error = run("v:show()");
    EXPECT_NE(error.find("deleted"), std::string::npos) << error;
}

TEST_F(WebViewLuaTest, APageCallReachesTheFunctionInTheAllowedNamespace) {
    server.page("/p.html", "<html><head><title>Shop</title></head><body></body></html>");
    openPage(server.url("/p.html"));
    EXPECT_EQ(text("loads[1].ok"), "true");
    EXPECT_EQ(text("loads[1].title"), "Shop");
    // rawequal bypasses any __eq metamethod: the callback must get the very userdata that
    // WebView.new returned, not an equal copy.
    EXPECT_EQ(text("rawequal(loads[1].h, v)"), "true");
    // Records type and value of both arguments, so the call onBuy('item1', 3) leaves
    // "string:item1,number:3".
    ASSERT_EQ(run("game = {web = {}} function game.web.onBuy(item, n) calls[#calls + 1] = "
                  "type(item) .. ':' .. item .. ',' .. type(n) .. ':' .. n end"),
              "");
    // The quotes pass through three languages. Four backslashes in C++ leave two in the Lua text,
    // Lua's string turns those into one, and JavaScript's string consumes that one, so
    // callLuaFunction receives onBuy('item1', 3).
    run("v:executeJavaScript(\"callLuaFunction('onBuy(\\\\'item1\\\\', 3)')\")");
    settle();
    EXPECT_EQ(number("#calls"), 0) << "no namespace allowed yet";
    ASSERT_EQ(run("v:allowCallsFromJavaScript('game.web')"), "");
    run("v:executeJavaScript(\"callLuaFunction('onBuy(\\\\'item1\\\\', 3)')\")");
    ASSERT_TRUE(until("#calls == 1"));
    EXPECT_EQ(text("calls[1]"), "string:item1,number:3");
}

TEST_F(WebViewLuaTest, PageCallsNeverReachTheStandardLibraries) {
    server.page("/p.html", "<html><body></body></html>");
    openPage(server.url("/p.html"));
    // Plants a marker function in the library tables and in _G, so a call that got through would
    // add the page's number to hits. alias is the same table as os under another name, which a
    // check of names alone would miss.
    ASSERT_EQ(run("hits = {} alias = os shop = {run = loadstring, exec = os.execute}"
                  "for _, t in ipairs({os, io, package, string, table, _G, package.loaded}) do "
                  "t.marker = function(n) hits[#hits + 1] = n end end "
                  "safe = {marker = function(n) hits[#hits + 1] = 'safe' end}"),
              "");
    for (const char* ns : {"os", "io", "package", "debug", "string", "_G", "package.loaded",
                           "alias", "loadstring", "load"}) {
        ASSERT_EQ(run(std::string("v:allowCallsFromJavaScript('") + ns + "')"), "");
        run("v:executeJavaScript(\"callLuaFunction('marker(1)')\")");
        settle(); // the call arrives while this namespace is the allowed one
    }
    // shop is an ordinary table, but its two fields are library functions. Here it is the called
    // function, not the namespace, that belongs to the library.
    ASSERT_EQ(run("v:allowCallsFromJavaScript('shop')"), "");
    run("v:executeJavaScript(\"callLuaFunction('run(\\\\'hits[1] = 9\\\\')')\")");
    run("v:executeJavaScript(\"callLuaFunction('exec(\\\\'touch /tmp/nothing\\\\')')\")");
    settle();
    // The positive control: the same marker(1) call must succeed in an ordinary namespace. It
    // shows that the route from page to Lua works and that the silence before was refusal. It
    // writes 'safe' rather than the page's 1, so the first entry tells which function ran.
    ASSERT_EQ(run("v:allowCallsFromJavaScript('safe')"), "");
    run("v:executeJavaScript(\"callLuaFunction('marker(1)')\")");
    ASSERT_TRUE(until("#hits >= 1"));
    settle();
    EXPECT_EQ(number("#hits"), 1);
    EXPECT_EQ(text("hits[1]"), "safe");
}

TEST_F(WebViewLuaTest, LinkAnswersFromTheCallback) {
    server.page("/next.html", "<html><head><title>Next</title></head></html>");
    // The 300 letters in the query make the link longer than the 150 characters that the callback
    // is expected to receive.
    server.page("/p.html", "<html><head><title>Start</title></head><body><a id='l' href='" +
                               server.url("/next.html") + "?" + std::string(300, 'q') +
                               "'>go</a></body></html>");
    openPage(server.url("/p.html"));
    const std::string click = "v:executeJavaScript(\"document.getElementById('l').click()\")";
    // body is the Lua text that ends the callback. loads tells whether the view follows the link,
    // external whether the opener gets it, and log is a piece of the expected output; an empty log
    // means that no "WebView Lua" line may appear.
    struct Case {
        const char* body;
        bool loads;
        bool external;
        const char* log;
    };
    // Returning nothing counts as not loading, and the number 2 works like the string constant. A
    // callback that raises an error or returns an unknown code is logged, and the link then loads
    // in the view.
    const Case cases[] = {
        {"return WebView.DONT_LOAD_PAGE", false, false, ""},
        {"", false, false, ""},
        {"return WebView.LOAD_PAGE_INTO_EXTERNAL_BROWSER", false, true, ""},
        {"return 2", false, true, ""},
        {"error('broken callback')", true, false, "WebView Lua: broken callback"},
        {"return 5", true, false, "WebView Lua: unknown return code from onLinkClicked()\n"},
        {"return WebView.LOAD_PAGE_INTO_WEBVIEW", true, false, ""},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(std::string("links = {} v:setOnLinkClickedCallback(function(h, url) "
                                  "links[#links + 1] = {h = h, url = url} ") +
                      c.body + " end)"),
                  "");
        // Both counts are taken before the click, because the opener and loads keep their entries
        // from earlier cases.
        const size_t opened = opener->opened.size();
        const double loads = number("#loads");
        testing::internal::CaptureStdout();
        run(click);
        ASSERT_TRUE(until("#links == 1")) << c.body;
        // Gives an unwanted load or external opening time to show itself before the checks below.
        settle();
        if (c.loads)
            until("#loads > " + std::to_string(static_cast<int>(loads)));
        const std::string log = testing::internal::GetCapturedStdout();
        if (*c.log)
            EXPECT_NE(log.find(c.log), std::string::npos) << c.body << ": " << log;
        else
            EXPECT_EQ(log.find("WebView Lua"), std::string::npos) << c.body << ": " << log;
        // The callback's URL is cut to 150 characters, although the link itself has more than 300.
        EXPECT_EQ(text("#links[1].url"), "150") << c.body;
        EXPECT_EQ(text("rawequal(links[1].h, v)"), "true") << c.body;
        EXPECT_EQ(opener->opened.size(), opened + (c.external ? 1 : 0)) << c.body;
        // The title tells which page the view shows now: "Next" after a followed link, otherwise
        // still "Start".
        EXPECT_EQ(text("v:executeJavaScript('document.title')"), c.loads ? "Next" : "Start")
            << c.body;
        // A followed link has left the start page, so it is loaded again; the next case needs its
        // element l to click.
        if (c.loads) {
            const double before = number("#loads");
            run("v:loadPage('" + server.url("/p.html") + "')");
            ASSERT_TRUE(until("#loads > " + std::to_string(static_cast<int>(before))));
        }
    }
    EXPECT_EQ(run("v:setOnLinkClickedCallback(nil)"), "");
}

TEST_F(WebViewLuaTest, ScriptsRunInThePageAndTheAsynchronousFormLater) {
    server.page("/p.html", "<html><body></body></html>");
    openPage(server.url("/p.html"));
    EXPECT_EQ(text("v:executeJavaScript('1+1')"), "2");
    EXPECT_EQ(text("v:executeJavaScript('undefined') == ''"), "true");
    // A return outside a function is a syntax error in JavaScript, so window.ran can only be set
    // if the text runs as a function body. The Lua call itself gives no result, which leaves r
    // nil.
    EXPECT_EQ(run("r = v:asyncExecuteJavaScript('window.ran = 1; return;')"), "");
    EXPECT_EQ(text("r"), "nil");
    EXPECT_TRUE(until("v:executeJavaScript('String(window.ran)') == '1'", 5.));
}

TEST_F(WebViewLuaTest, ACancelledLoadCountsAsLoadedAndAFailureDoesNot) {
    server.page("/p.html", "<html><head><title>Here</title></head></html>");
    server.hold("/never.html");
    openPage(server.url("/p.html"));
    run("v:loadPage('" + server.url("/never.html") + "')");
    // The first request must have reached the server before the next loadPage, so that there is a
    // load under way to cancel.
    ASSERT_TRUE(uikit::WebView::pumpUntil([&] { return server.requests("/never.html") > 0; }, 10.));
    run("v:loadPage('" + server.url("/p.html") + "')");
    // Entry 1 comes from openPage, entry 2 is the cancelled load reported as ok, and entry 3 is
    // the page that replaced it.
    ASSERT_TRUE(until("#loads == 3"));
    EXPECT_EQ(text("loads[2].ok"), "true");
    EXPECT_EQ(text("loads[3].title"), "Here");
    std::string gone;
    {
        // This server lives only long enough to give out an address. Once the scope ends nobody
        // answers there, and the load fails.
        testsupport::WebPageServer closed;
        gone = closed.url("/x.html");
    }
    run("v:loadPage('" + gone + "')");
    ASSERT_TRUE(until("#loads == 4"));
    EXPECT_EQ(text("loads[4].ok"), "false");
    EXPECT_EQ(text("loads[4].title"), "");
}

TEST_F(WebViewLuaTest, TwoViewsEachGiveTheirOwnHandleAndAFailingCallbackIsLogged) {
    server.page("/a.html", "<html><head><title>A</title></head></html>");
    server.page("/b.html", "<html><head><title>B</title></head></html>");
    openPage(server.url("/a.html"), "va");
    openPage(server.url("/b.html"), "vb");
    // Both views share onLoaded, so only the handle tells them apart. openPage waits for each
    // load, which fixes the order of the entries.
    EXPECT_EQ(text("rawequal(loads[1].h, va) and loads[1].title == 'A'"), "true");
    EXPECT_EQ(text("rawequal(loads[2].h, vb) and loads[2].title == 'B'"), "true");
    run("vb:setOnPageLoadedCallback(function() error('page failed') end)");
    testing::internal::CaptureStdout();
    run("vb:reloadPage()");
    // The new callback raises an error instead of adding to loads, so there is no Lua condition to
    // wait for and a plain wait has to do.
    settle();
    settle();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("WebView Lua: "), std::string::npos) << log;
    EXPECT_NE(log.find("page failed"), std::string::npos) << log;
}

TEST_F(WebViewLuaTest, AViewDeletedInItsOwnCallbackGoesQuietly) {
    server.page("/a.html", "<html><head><title>A</title></head></html>");
    // done is set after h:delete(), so an error raised by the deletion would leave it false and
    // the wait would time out.
    ASSERT_EQ(run("v = WebView.new(0, 0, 50, 50) done = false "
                  "v:setOnPageLoadedCallback(function(h) h:delete() done = true end)"),
              "");
    run("v:loadPage('" + server.url("/a.html") + "')");
    ASSERT_TRUE(until("done"));
    settle();
    EXPECT_NE(run("v:show()"), "");
}

TEST_F(WebViewLuaTest, ACallFromAFrameOfAnotherOriginIsDropped) {
    // A second server has an address of its own, which makes its page a different origin from the
    // outer one.
    testsupport::WebPageServer other;
    other.page("/inner.html",
               std::string("<html><body>") + kCaller +
                   "<script>raw('js-call:hit(\\'frame\\')');</script></body></html>");
    server.page("/outer.html", "<html><body><iframe src='" + other.url("/inner.html") +
                                   "'></iframe></body></html>");
    ASSERT_EQ(run("web = {hit = function(s) calls[#calls + 1] = s end}"), "");
    // openPage is not used, because the namespace has to be allowed before loading starts: the
    // frame makes its call while it loads.
    ASSERT_EQ(run("v = WebView.new(0, 0, 320, 240) v:allowCallsFromJavaScript('web') "
                  "v:setOnPageLoadedCallback(onLoaded)"),
              "");
    run("v:loadPage('" + server.url("/outer.html") + "')");
    ASSERT_TRUE(until("#loads == 1"));
    // The request only shows that the frame was asked for; the wait after it gives the frame's
    // script time to run and its call time to arrive.
    ASSERT_TRUE(uikit::WebView::pumpUntil([&] { return other.requests("/inner.html") > 0; }, 10.));
    settle();
    // The same function called from the top page must get through, so the single entry "top" shows
    // that the frame's call was dropped while calls as such work.
    run("v:executeJavaScript(\"callLuaFunction('hit(\\\\'top\\\\')')\")");
    ASSERT_TRUE(until("#calls >= 1"));
    settle();
    EXPECT_EQ(number("#calls"), 1);
    EXPECT_EQ(text("calls[1]"), "top");
}

} // namespace
