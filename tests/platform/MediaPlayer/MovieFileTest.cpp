/*
 * Opens real and broken movie files with MovieFile and checks length, size, decoded pixels and
 * error texts. Frames are asked for by time in microseconds and land in a caller's RGBA buffer.
 * Opening fails with a lang::Exception, whether the file or the codecs module is at fault.
 */
#include "platform/MediaPlayer/MovieFile.h"
#include "lang/Exception.h"
#include "platform/UIKit/PlatformModule.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string movie(const char* name) {
    // Without the variable the movies are looked for in the current folder.
    const char* dir = std::getenv("TEST_MOVIE_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

TEST(MovieFileTest, ReadsTheLengthAndTheFramesOfARealMovie) {
    mediaplayer::MovieFile file(movie("red.mp4"));
    EXPECT_EQ(file.durationMicros(), 1000000);
    EXPECT_EQ(file.width(), 64);
    EXPECT_EQ(file.height(), 48);

    std::vector<unsigned char> rgba;
    ASSERT_TRUE(file.frameAt(0, rgba));
    ASSERT_EQ(rgba.size(), 64u * 48u * 4u);
    // The first pixel, the last, and the one at row 24, column 32, in the middle. Video coding is
    // lossy, so red, green and blue get some room, but alpha must be exactly 255.
    for (std::size_t pixel :
         {std::size_t(0), std::size_t(64 * 48 - 1), std::size_t(64 * 24 + 32)}) {
        EXPECT_GT(rgba[pixel * 4 + 0], 230) << pixel;
        EXPECT_LT(rgba[pixel * 4 + 1], 25) << pixel;
        EXPECT_LT(rgba[pixel * 4 + 2], 25) << pixel;
        EXPECT_EQ(rgba[pixel * 4 + 3], 255) << pixel;
    }
    EXPECT_TRUE(file.frameAt(450000, rgba));
    EXPECT_TRUE(file.frameAt(900000, rgba));
    // Ten frames, the last at 0.9 s: nothing starts at or after 0.95 s.
    EXPECT_FALSE(file.frameAt(950000, rgba));
    // Times only go forward: an earlier one gives the last frame again.
    rgba.clear();
    EXPECT_TRUE(file.frameAt(100000, rgba));
    EXPECT_EQ(rgba.size(), 64u * 48u * 4u);
}

TEST(MovieFileTest, WhatIsNoMovieIsRefusedNamingIt) {
    iotest::TempDir dir;
    const std::string text = dir.path() + "/notes.mp4";
    iotest::writeFile(text, "these are not the frames of a movie");
    // One file exists but holds plain text, the other does not exist.
    for (const std::string& path : {text, dir.path() + "/missing.mp4"}) {
        try {
            mediaplayer::MovieFile file(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const lang::Exception& e) {
            // rfind with position 0 matches at the start alone, so this checks the prefix and
            // leaves the reason after the colon open.
            EXPECT_EQ(e.getMessage().format().rfind("Cannot play the movie " + path + ": ", 0), 0u)
                << e.getMessage().format();
        }
    }
}

TEST(MovieFileTest, WithoutTheCodecsModuleMoviesAreNotAvailable) {
    iotest::TempDir dir;
    // An empty folder stands in for an installation without the module. The setting is shared by
    // the process, so it is put back below before the final check and later tests.
    uikit::PlatformModule::setFolderForTesting(dir.path());
    testing::internal::CaptureStdout();
    try {
        mediaplayer::MovieFile file(movie("red.mp4"));
        ADD_FAILURE() << "opened without the module";
    } catch (const lang::Exception& e) {
        EXPECT_EQ(e.getMessage().format(),
                  "Cannot play the movie " + movie("red.mp4") + ": movies are not available");
    }
    const std::string log = testing::internal::GetCapturedStdout();
    uikit::PlatformModule::setFolderForTesting("");
    EXPECT_EQ(
        log.rfind("Movies are not available: no platform_ffmpeg.so in " + dir.path() + "\n", 0), 0u)
        << log;
    // The usual search finds the build's module again.
    EXPECT_EQ(mediaplayer::MovieFile(movie("red.mp4")).width(), 64);
}

} // namespace
