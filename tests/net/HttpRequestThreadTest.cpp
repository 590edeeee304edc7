#include "net/HttpRequest.h"
#include "net/HttpRequestException.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(HttpRequestThreadTest, RequestsOnSeparateThreadsAreIndependent) {
    net::HttpRequest::initialize();
    testsupport::LocalHttpServer server;
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(testsupport::LocalHttpServer::unusedPort()) + "/";
    constexpr int kThreads = 4;
    constexpr int kGets = 5;
    std::vector<std::string> bodies(kThreads);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
            for (int i = 0; i < kGets; ++i) {
                bodies[t] += request->get(server.url("/echo?body=" + std::to_string(t))).body;
                try {
                    request->get(refused);
                } catch (const net::HttpRequestException&) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(bodies[t], std::string(kGets, static_cast<char>('0' + t)));
        EXPECT_EQ(failures[t], kGets);
    }
}

} // namespace
