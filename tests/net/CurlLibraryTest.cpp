#include "net/curl/CurlLibrary.h"

#include "net/HttpRequest.h"

#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

// The AddressSanitizer build links libcurl, so it is there from the start.
#if defined(__SANITIZE_ADDRESS__)
#define CURL_TEST_PRELOADED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CURL_TEST_PRELOADED 1
#endif
#endif

namespace {

bool libcurlIsMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("/libcurl.so") != std::string::npos;
}

// Defined before the request tests: run as one program, this is its first test.
TEST(CurlLibraryTest, LibcurlIsLoadedByTheFirstRequest) {
#ifndef CURL_TEST_PRELOADED
    EXPECT_FALSE(libcurlIsMapped());
#endif
    const lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    EXPECT_TRUE(libcurlIsMapped());
    const net::curl::Functions* library = net::curl::library();
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->easyInit, nullptr);
    EXPECT_NE(library->slistFreeAll, nullptr);
    EXPECT_EQ(net::curl::library(), library);
}

TEST(CurlLibraryTest, AFileThatIsNotLibcurlGivesNothingAndSaysWhy) {
    iotest::TempDir dir;
    const std::string text = dir / "libcurl.so.4";
    iotest::writeFile(text, "this is not a shared library");
    struct Case {
        std::string file;
        std::string why;
    };
    const Case cases[] = {
        {dir / "missing.so.4", "No such file"},
        {text, text + ": "},
        {"libc.so.6", "libc.so.6: the library has no curl_global_init"},
    };
    for (const Case& c : cases) {
        net::curl::Functions functions;
        std::string why;
        EXPECT_FALSE(net::curl::load(c.file.c_str(), functions, why)) << c.file;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(functions.globalInit, nullptr) << c.file;
        EXPECT_EQ(functions.easyInit, nullptr) << c.file;
    }
}

} // namespace
