/*
 * Tests the natives that fetch a URL or a list of installable games on worker threads, against a
 * local HTTP server. A script call starts a worker, the worker's result waits in the host, and the
 * next update hands it to a script callback. The tests therefore call waitForWorkers and then
 * frame(), and check that nothing arrives before the frame. The script callbacks append to the
 * strings received and installed, so a repeated or misplaced delivery shows up in the text.
 */
#include "host/GameLua.h"
#include "lang/Thread.h"
#include "net/HttpRequest.h"
#include "pf/Launcher.h"
#include "pf/URLOpener.h"
#include "tests/common/WorldFixtures.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::LocalHttpServer;

/// Answers that only the scheme "b" has an application.
class SchemeBOpener : public pf::URLOpener {
public:
    bool open(const std::string&) override { return false; }
    bool canOpen(const std::string& url) override {
        // Records each question in order, so a test can check which schemes were asked for and how
        // often.
        asked.push_back(url);
        return url == "b://";
    }
    std::vector<std::string> asked;
};

// One server serves the whole suite, so tests that use its counted routes take names of their own,
// such as twice and both, to keep their counters apart.
class OnlineNativesTest : public worldtest::HostFixture {
protected:
    static void SetUpTestSuite() { server = new LocalHttpServer; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    OnlineNativesTest() {
        // The opener is process-wide, so the one in place is remembered here for the destructor to
        // put back.
        m_savedOpener = pf::LauncherImpl::opener();
        pf::LauncherImpl::setOpener(m_opener);
        run("received = ''\n"
            "function nativecallback_urlResponse(url, body)\n"
            "  received = received .. url .. '=' .. body .. ';'\n"
            "end\n"
            "installed = ''\n"
            "function setInstalledApps(list, ttl, json)\n"
            "  installed = installed .. '[' .. list .. '|' .. ttl .. '|' .. json .. ']'\n"
            "end\n"
            "offline = ''\n"
            "function setInstalledAppsOffline(list) offline = offline .. '[' .. list .. ']' end\n");
    }
    ~OnlineNativesTest() override {
        // The last test has already let go of the host, hence the null check. Waiting first keeps
        // a worker of this test from running on while the opener and the limits are being
        // restored.
        if (m_host)
            m_host->waitForWorkers();
        pf::LauncherImpl::setOpener(m_savedOpener);
        net::HttpRequest::setLimits(net::HttpRequest::kDefaultLimits);
    }

    /// The URL of the test server's echo route, answering body.
    static std::string echo(const std::string& body) { return server->url("/echo?body=" + body); }

    void frame() { m_host->update(0.f); }

    /// Waits, at most five seconds, until the server's counter of the route reads value.
    static void awaitCount(const std::string& route, const std::string& value) {
        // Gives up after 3000 polls without failing the test; a count that never comes shows up in
        // the caller's own checks. The request is made directly and not through the host, so it
        // leaves no trace in received.
        const lang::Ptr<net::HttpRequest> control = new net::HttpRequest;
        for (int i = 0; i < 3000 && control->get(server->url(route)).body != value; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::string received() { return m_host->getString("received"); }
    std::string installed() { return m_host->getString("installed"); }

    static LocalHttpServer* server;
    lang::Ptr<SchemeBOpener> m_opener = new SchemeBOpener;
    lang::Ptr<pf::URLOpener> m_savedOpener;
};

LocalHttpServer* OnlineNativesTest::server = nullptr;

// Two games, of which SchemeBOpener reports only the one with scheme b, so the expected list is
// "B" with a ttl of 3600.
const char kList[] = "{\"ttl\":3600,\"gameCount\":2,"
                     "\"game_0\":{\"name\":\"A\",\"scheme\":\"a\"},"
                     "\"game_1\":{\"name\":\"B\",\"scheme\":\"b\"}}";

TEST_F(OnlineNativesTest, ResponseArrivesInALaterFrame) {
    run("native_startURLThread('" + echo("hello") + "')");
    EXPECT_EQ(received(), "");
    m_host->waitForWorkers();
    // The worker has finished, yet the script has seen nothing: only a frame delivers, and the
    // second frame below must not deliver again.
    EXPECT_EQ(received(), "");
    frame();
    EXPECT_EQ(received(), echo("hello") + "=hello;");
    frame();
    EXPECT_EQ(received(), echo("hello") + "=hello;");
}

TEST_F(OnlineNativesTest, ANotFoundBodyIsAResponseToo) {
    run("native_startURLThread('" + server->url("/missing") + "')");
    m_host->waitForWorkers();
    frame();
    // An error status with a body still counts as an answer; only a fetch without any response is
    // dropped, as AFailedFetchReachesNoScript shows.
    EXPECT_EQ(received(), server->url("/missing") + "=no such page;");
}

TEST_F(OnlineNativesTest, ResponsesAreDeliveredInURLOrder) {
    // z is fetched and finished before a, but both wait for the same frame, which delivers them
    // sorted by URL and not by arrival.
    run("native_startURLThread('" + echo("z") + "')");
    m_host->waitForWorkers();
    run("native_startURLThread('" + echo("a") + "')");
    m_host->waitForWorkers();
    frame();
    EXPECT_EQ(received(), echo("a") + "=a;" + echo("z") + "=z;");
}

TEST_F(OnlineNativesTest, TwoFetchesOfOneURLGiveOneCallbackWithTheLaterBody) {
    // The server holds the first answer ("first") until released and gives the second
    // ("second") at once. The second fetch must not wait for the first.
    const std::string url = server->url("/held/twice");
    run("native_startURLThread('" + url + "')");
    // The first request must have reached the server before the second starts, or it would be open
    // which of the two is held.
    awaitCount("/started/twice", "1");
    run("native_startURLThread('" + url + "')");
    // waitForWorkers cannot be used here, since the first worker is still held by the server;
    // frames are run until the second answer appears.
    for (int i = 0; i < 3000 && received().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        frame();
    }
    EXPECT_EQ(received(), url + "=second;");

    const lang::Ptr<net::HttpRequest> control = new net::HttpRequest;
    control->get(server->url("/release/twice"));
    m_host->waitForWorkers();
    // Both answers have now been given, so the unchanged text below means that the first one was
    // discarded and not merely late.
    EXPECT_EQ(control->get(server->url("/count/twice")).body, "2");
    frame();
    EXPECT_EQ(received(), url + "=second;");
}

TEST_F(OnlineNativesTest, BothFetchesBeforeAFrameGiveTheLaterBody) {
    const std::string url = server->url("/held/both");
    run("native_startURLThread('" + url + "')");
    awaitCount("/started/both", "1");
    run("native_startURLThread('" + url + "')");
    // The first request is still held, so a count of 1 means that the second has been answered.
    // After the release the first answer arrives last, yet the body of the later fetch must win.
    awaitCount("/count/both", "1");
    const lang::Ptr<net::HttpRequest> control = new net::HttpRequest;
    control->get(server->url("/release/both"));
    m_host->waitForWorkers();
    frame();
    EXPECT_EQ(received(), url + "=second;");
}

TEST_F(OnlineNativesTest, AFailedFetchReachesNoScript) {
    // Nothing listens on this port, so the connection is refused at once. The second call below
    // fails earlier, as its text is no URL at all; neither may raise a script error.
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(LocalHttpServer::unusedPort()) + "/";
    run("native_startURLThread('" + refused + "')");
    run("native_startURLThread('not a url')");
    m_host->waitForWorkers();
    frame();
    EXPECT_EQ(received(), "");
}

TEST_F(OnlineNativesTest, TheLogShowsNeitherTheWholeURLNorTheBody) {
    testing::internal::CaptureStdout();
    run("native_startURLThread('" + echo("secret-token") + "')");
    m_host->waitForWorkers();
    const std::string log = testing::internal::GetCapturedStdout();
    // Scheme, host and port are shown, the path is cut to "/..." and the body is reduced to its
    // size: "secret-token" has 12 characters.
    EXPECT_EQ(log, "<NATIVE> for url [http://127.0.0.1:" + std::to_string(server->port()) +
                       "/...] server responsed [12 bytes]");
    frame();
    EXPECT_EQ(received(), echo("secret-token") + "=secret-token;");
}

TEST_F(OnlineNativesTest, ThreadCreationFailures) {
    // A copy of the whole table of calls, taken before create is replaced for the entire process.
    // It has to be put back before the last fetch of this test, which needs a real thread.
    const lang::Thread::SystemCalls saved = lang::Thread::systemCalls();
    lang::Thread::systemCalls().create = [](pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                            void*) { return EAGAIN; };
    testing::internal::CaptureStdout();
    run("native_startURLThread('" + echo("x") + "')");
    const std::string urlLog = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    run("checkInstalledAppsOnline('" + echo("{}") + "')");
    const std::string appsLog = testing::internal::GetCapturedStdout();
    lang::Thread::systemCalls() = saved;

    EXPECT_EQ(urlLog, "Created Throwable( \"Creating thread failed\" )\n");
    // Both natives log the failed creation, and only the check for installed games adds a line of
    // its own.
    EXPECT_EQ(appsLog, "Created Throwable( \"Creating thread failed\" )\n"
                       "Failed to create thread for installed games check.\n");
    frame();
    EXPECT_EQ(received(), "");
    EXPECT_EQ(installed(), "");

    // The failed fetch left nothing behind that would stop the next one.
    run("native_startURLThread('" + echo("x") + "')");
    m_host->waitForWorkers();
    frame();
    EXPECT_EQ(received(), echo("x") + "=x;");
}

TEST_F(OnlineNativesTest, InstalledGamesOnline) {
    run(std::string("checkInstalledAppsOnline('") + echo(kList) + "')");
    m_host->waitForWorkers();
    EXPECT_EQ(installed(), "");
    frame();
    // The callback gets the names of the installed games, the ttl and the downloaded JSON
    // unchanged.
    EXPECT_EQ(installed(), std::string("[B|3600|") + kList + "]");
    // Each scheme is asked about once, in list order, with "://" appended.
    EXPECT_EQ(m_opener->asked, (std::vector<std::string>{"a://", "b://"}));
    frame();
    EXPECT_EQ(installed(), std::string("[B|3600|") + kList + "]");
}

TEST_F(OnlineNativesTest, InstalledGamesFailures) {
    struct Case {
        const char* what;
        std::string url;
        const char* log;
        const char* delivered;
    };
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(LocalHttpServer::unusedPort()) + "/";
    // The last entry promises three games but holds two. Its ttl of 5 still reaches the script,
    // while the list stays empty even though game B is installed.
    const Case cases[] = {
        {"unreachable", refused,
         "Created Throwable( \"Couldn't connect to server\" )\n"
         "Failed to load possible installed apps\n",
         ""},
        {"not JSON", echo("not-json"),
         "Created Throwable( \"Malformed response\" )\n"
         "Received an invalid game list JSON from the server\n",
         ""},
        {"missing entry",
         echo("{\"ttl\":5,\"gameCount\":3,\"game_0\":{\"name\":\"B\","
              "\"scheme\":\"b\"},\"game_1\":{\"name\":\"C\",\"scheme\":\"c\"}}"),
         "Created Throwable( \"Malformed response\" )\n"
         "Failed to parse possible installed games JSON\n",
         "[|5|"},
    };
    for (const Case& c : cases) {
        // Callbacks append to this string, so it is emptied before each case.
        m_host->setString("installed", "");
        testing::internal::CaptureStdout();
        run("checkInstalledAppsOnline('" + c.url + "')");
        m_host->waitForWorkers();
        frame();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log) << c.what;
        // Compares only the beginning, which spares the table from repeating the JSON that follows
        // the ttl.
        EXPECT_EQ(installed().substr(0, std::string(c.delivered).size()), c.delivered) << c.what;
        // An empty prefix matches any text, so the cases that must deliver nothing need this
        // stricter check.
        if (!*c.delivered) {
            EXPECT_EQ(installed(), "") << c.what;
        }
    }
}

TEST_F(OnlineNativesTest, AScriptErrorInTheCallbackIsLoggedOnce) {
    // Replaces the fixture's callback with one that always fails, so the error arises during
    // delivery and not during the download.
    run("function setInstalledApps() error('broken') end");
    run(std::string("checkInstalledAppsOnline('") + echo(kList) + "')");
    m_host->waitForWorkers();
    // The capture starts once the worker is done, so the log holds only what the two frames print.
    testing::internal::CaptureStdout();
    frame();
    frame();
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string line = "Received an invalid game list JSON from the server\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The first and last positions agree only if the line occurs once, so the second frame did not
    // try the delivery again.
    EXPECT_EQ(log.find(line), log.rfind(line)) << log;
}

TEST_F(OnlineNativesTest, InstalledGamesOffline) {
    struct Case {
        std::string json;
        const char* list;
        int ttl;
    };
    // Games that share a scheme are all listed, as B and B2 are. An entry without a name or
    // scheme, or one that is not an object, gives an empty list and no error. A ttl of -1 marks
    // text that is not JSON and skips the direct call below.
    const Case cases[] = {
        {kList, "B", 3600},
        {"{\"gameCount\":3,\"game_0\":{\"name\":\"B\",\"scheme\":\"b\"},"
         "\"game_1\":{\"name\":\"B2\",\"scheme\":\"b\"},"
         "\"game_2\":{\"name\":\"C\",\"scheme\":\"c\"}}",
         "B,B2", 0},
        {"{\"ttl\":7,\"gameCount\":1,\"game_0\":{\"name\":\"B\"}}", "", 7},
        {"{\"ttl\":8,\"gameCount\":1,\"game_0\":{\"scheme\":\"b\"}}", "", 8},
        {"{\"ttl\":9,\"gameCount\":1,\"game_0\":5}", "", 9},
        {"{\"ttl\":4}", "", 4},
        {"not json", "", -1},
        {"", "", -1},
    };
    for (const Case& c : cases) {
        m_host->setString("offline", "");
        // Lua's long brackets take the JSON as it stands, so its quotes need no escaping.
        run("checkInstalledAppsOffline([[" + c.json + "]])");
        EXPECT_EQ(m_host->getString("offline"), std::string("[") + c.list + "]") << c.json;
        if (c.ttl >= 0) {
            // The ttl reaches the script with the next downloaded list; check it directly.
            EXPECT_EQ(m_host->determineInstalledApps(c.json), c.list) << c.json;
        }
    }
}

TEST_F(OnlineNativesTest, AHostGoesAwayWhileAFetchIsRunning) {
    // Tighter limits for this test only; the destructor sets the defaults again.
    net::HttpRequest::setLimits({2000, 300, 10});
    run("native_startURLThread('" + server->url("/held/teardown") + "')");
    run("checkInstalledAppsOnline('" + server->url("/held/teardown") + "')");
    // The host is let go while the server still holds the requests, and the release comes
    // afterwards. There is nothing to compare: the test passes if the process survives both steps.
    m_host = nullptr;
    const lang::Ptr<net::HttpRequest> control = new net::HttpRequest;
    control->get(server->url("/release/teardown"));
}

} // namespace
