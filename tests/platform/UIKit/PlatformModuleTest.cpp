/*
 * Checks that PlatformModule::entry finds a symbol in a shared library and gives the same address
 * again, and that a failure gives null and is logged a single time. lookUp makes the call with
 * standard output captured, so that a test can judge the entry and the log together.
 */
#include "platform/UIKit/PlatformModule.h"

#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using uikit::PlatformModule;

/// The entry and what the look-up logged.
struct LookUp {
    void* entry;
    std::string log;
};

LookUp lookUp(const char* file, const char* symbol) {
    testing::internal::CaptureStdout();
    void* entry = PlatformModule::entry(file, symbol, "Movies");
    return {entry, testing::internal::GetCapturedStdout()};
}

class PlatformModuleTest : public testing::Test {
protected:
    // The folder is static state. Without this reset the next test would search a temporary folder
    // that is already gone.
    void TearDown() override { PlatformModule::setFolderForTesting(""); }
};

TEST_F(PlatformModuleTest, TheBuildsModuleIsFoundAndKept) {
    const LookUp first = lookUp("platform_ffmpeg.so", "platform_ffmpeg_codecs");
    ASSERT_NE(first.entry, nullptr) << first.log;
    EXPECT_EQ(first.log, "");
    EXPECT_EQ(lookUp("platform_ffmpeg.so", "platform_ffmpeg_codecs").entry, first.entry);
}

TEST_F(PlatformModuleTest, AModuleThatCannotBeHadIsLoggedOnceAndGivesNothing) {
    iotest::TempDir dir;
    // Has the right name but cannot be loaded, so the folder serves two cases: a module that is
    // missing and one that fails to load.
    iotest::writeFile(dir / "platform_ffmpeg.so", "this is not a shared library");
    struct Case {
        std::string folder;
        const char* file;
        const char* symbol;
        std::string logged;
    };
    const Case cases[] = {
        {dir.path(), "platform_webkit.so", "platform_webkit_engine",
         "Movies are not available: no platform_webkit.so in " + dir.path() + "\n"},
        {dir.path(), "platform_ffmpeg.so", "platform_ffmpeg_codecs",
         "Movies are not available: " + (dir / "platform_ffmpeg.so") + ": "},
        // A relative folder would depend on the working folder: never searched.
        {"tests/modules", "platform_ffmpeg.so", "platform_ffmpeg_codecs",
         "Movies are not available: no platform_ffmpeg.so in tests/modules\n"},
        {"", "platform_ffmpeg.so", "no_such_entry", "has no no_such_entry\n"},
    };
    for (const Case& c : cases) {
        PlatformModule::setFolderForTesting(c.folder);
        const LookUp first = lookUp(c.file, c.symbol);
        EXPECT_EQ(first.entry, nullptr) << c.folder << " " << c.symbol;
        // Looks for a part of the log only, since the loader's own reason follows the path when
        // loading fails.
        EXPECT_NE(first.log.find(c.logged), std::string::npos) << first.log;
        // The same look-up again must still give null, but without a second message.
        const LookUp again = lookUp(c.file, c.symbol);
        EXPECT_EQ(again.entry, nullptr);
        EXPECT_EQ(again.log, "") << "logged once";
    }
}

} // namespace
