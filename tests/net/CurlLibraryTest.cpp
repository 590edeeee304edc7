#include "net/curl/CurlLibrary.h"

#include "net/HttpRequest.h"

#include "tests/io/TestFiles.h"
#include "tests/support/LoadedLibraries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Defined before the request tests: run as one program, this is its first test.
TEST(CurlLibraryTest, LibcurlIsLoadedByTheFirstRequest) {
    if (!testsupport::kLibrariesLoadedAtStart) {
        EXPECT_FALSE(testsupport::isMapped("libcurl.so"));
    }
    const lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
    EXPECT_TRUE(testsupport::isMapped("libcurl.so"));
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
