#include "net/HttpRequest.h"
#include "net/HttpFileInputStream.h"
#include "net/HttpRequestException.h"
#include "net/LogText.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testsupport::LocalHttpServer;

class HttpRequestTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        net::HttpRequest::initialize();
        server = new LocalHttpServer;
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void TearDown() override { net::HttpRequest::setLimits(net::HttpRequest::kDefaultLimits); }

    static net::HttpResponse get(const std::string& path) {
        const lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        return request->get(server->url(path));
    }

    /// The message of the HttpRequestException that fetching url throws.
    template <class Fetch>
    static std::string failureOf(Fetch fetch) {
        try {
            fetch();
        } catch (const net::HttpRequestException& e) {
            return e.getMessage().format();
        }
        return "(no exception)";
    }

    static LocalHttpServer* server;
};

LocalHttpServer* HttpRequestTest::server = nullptr;

TEST_F(HttpRequestTest, NotFoundIsAResultWithItsBody) {
    const net::HttpResponse response = get("/missing");
    EXPECT_EQ(response.statusCode, 404);
    EXPECT_EQ(response.body, "no such page");
    EXPECT_EQ(response.effectiveURL, server->url("/missing"));
    ASSERT_FALSE(response.headerLines.empty());
    EXPECT_EQ(response.headerLines.front().rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_EQ(response.headerLines.back(), "\r\n");

    const lang::Ptr<net::HttpFileInputStream> stream =
        new net::HttpFileInputStream(server->url("/missing"));
    EXPECT_EQ(stream->statusCode(), 404);
    EXPECT_EQ(stream->available(), 12);
    char text[32] = {};
    EXPECT_EQ(stream->read(text, sizeof text), 12);
    EXPECT_STREQ(text, "no such page");
    EXPECT_EQ(stream->read(text, sizeof text), 0);
    EXPECT_TRUE(stream->seek(3, io::InputStream::SEEK_FROM_START));
    EXPECT_EQ(stream->skip(5), 5);
    EXPECT_EQ(stream->read(text, 4), 4);
    EXPECT_EQ(std::string(text, 4), "page");
}

TEST_F(HttpRequestTest, RedirectKeepsBothHeaderBlocks) {
    const net::HttpResponse response = get("/redirect");
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "arrived");
    EXPECT_EQ(response.effectiveURL, server->url("/target"));

    const std::vector<std::string>& lines = response.headerLines;
    std::vector<size_t> statusLines;
    std::vector<size_t> blockEnds;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("HTTP/", 0) == 0)
            statusLines.push_back(i);
        if (lines[i] == "\r\n")
            blockEnds.push_back(i);
        EXPECT_EQ(lines[i].substr(lines[i].size() - 2), "\r\n") << i;
    }
    ASSERT_EQ(statusLines.size(), 2u);
    ASSERT_EQ(blockEnds.size(), 2u);
    EXPECT_EQ(statusLines[0], 0u);
    EXPECT_EQ(lines[0], "HTTP/1.1 302 Found\r\n");
    EXPECT_EQ(statusLines[1], blockEnds[0] + 1);
    EXPECT_EQ(lines[statusLines[1]], "HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(blockEnds[1], lines.size() - 1);

    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(blockEnds[0]);
    EXPECT_NE(std::find(lines.begin(), first, "Location: /target\r\n"), first);
    EXPECT_NE(std::find(first, lines.end(), "X-Stage: target\r\n"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), first, "X-Stage: target\r\n"), first);
}

TEST_F(HttpRequestTest, StreamNamesTheURLAsGiven) {
    const lang::Ptr<net::HttpFileInputStream> stream =
        new net::HttpFileInputStream(server->url("/redirect"));
    EXPECT_EQ(stream->toString(), server->url("/redirect"));
    EXPECT_EQ(stream->available(), 7);
}

TEST_F(HttpRequestTest, EmptyBodyReadsNothing) {
    const lang::Ptr<net::HttpFileInputStream> stream =
        new net::HttpFileInputStream(server->url("/empty"));
    EXPECT_EQ(stream->statusCode(), 200);
    EXPECT_EQ(stream->available(), 0);
    char byte = 0;
    EXPECT_EQ(stream->read(&byte, 1), 0);
}

TEST_F(HttpRequestTest, OneRequestServesSeveralGets) {
    const lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    EXPECT_EQ(request->get(server->url("/missing")).statusCode, 404);
    const net::HttpResponse second = request->get(server->url("/echo?body=again"));
    EXPECT_EQ(second.statusCode, 200);
    EXPECT_EQ(second.body, "again");
    EXPECT_EQ(second.headerLines.front(), "HTTP/1.1 200 OK\r\n");
}

TEST_F(HttpRequestTest, FailuresThrowTheLibraryText) {
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(LocalHttpServer::unusedPort()) + "/";
    struct Case {
        const char* what;
        std::string url;
        net::HttpRequest::Limits limits;
        const char* message;
    };
    const net::HttpRequest::Limits normal = net::HttpRequest::kDefaultLimits;
    const Case cases[] = {
        {"unreachable port", refused, normal, "Couldn't connect to server"},
        {"slow server",
         server->url("/slow"),
         {normal.connectTimeoutMillis, 300, 10},
         "Timeout was reached"},
        {"redirect loop",
         server->url("/loop"),
         {normal.connectTimeoutMillis, 5000, 3},
         "Number of redirects hit maximum amount"},
        {"redirect to a file", server->url("/to-file"), normal, "Unsupported protocol"},
        {"file URL", "file:///etc/hostname", normal, "Unsupported protocol"},
        {"ftp URL", "ftp://127.0.0.1/", normal, "Unsupported protocol"},
    };
    for (const Case& c : cases) {
        net::HttpRequest::setLimits(c.limits);
        EXPECT_EQ(failureOf([&] {
                      const lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
                      request->get(c.url);
                  }),
                  c.message)
            << c.what;
        EXPECT_EQ(failureOf([&] {
                      const lang::Ptr<io::InputStream> stream = new net::HttpFileInputStream(c.url);
                  }),
                  c.message)
            << c.what;
    }
}

TEST(LogTextTest, ShortenedURLKeepsSchemeHostAndPort) {
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"http://example.test", "http://example.test"},
        {"http://example.test/", "http://example.test"},
        {"https://example.test:8443/games?token=secret", "https://example.test:8443/..."},
        {"http://user:pass@example.test/a", "http://example.test/..."},
        {"http://example.test?q=1", "http://example.test/..."},
        {"not a url", "(9 characters)"},
        {"://nohost", "(9 characters)"},
        {"we ird://x", "(10 characters)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(net::shortenURL(c.url), c.expected) << c.url;
}

} // namespace
