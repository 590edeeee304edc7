/*
 * Reads a file through a stream rooted at the app data folder and checks the messages thrown when
 * opening fails.
 */
#include "io/std/AppDataInputStream.h"

#include "io/IOException.h"
#include "tests/io/std/RootFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using iotest::writeFile;

class AppDataInputStreamTest : public iotest::RootFixture {};

TEST_F(AppDataInputStreamTest, ReadsBelowTheAppDataRoot) {
    writeFile(documents() + "/settings.lua", "volume = 3");
    // The same name in the bundle holds other bytes, so reading from the wrong root would show.
    writeFile(bundle() + "/settings.lua", "bundle copy");
    io::AppDataInputStream in("/settings.lua");
    EXPECT_EQ(in.toString(), documents() + "/settings.lua");
    ASSERT_EQ(in.available(), 10);
    char buf[10];
    EXPECT_EQ(in.read(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), "volume = 3");
    // All ten bytes are read by now, yet skipping past the end still reports 5; the seek then
    // makes all ten available again.
    EXPECT_EQ(in.skip(5), 5);
    EXPECT_TRUE(in.seek(0, io::InputStream::SEEK_FROM_START));
    EXPECT_EQ(in.available(), 10);
}

TEST_F(AppDataInputStreamTest, ErrorsNameTheFile) {
    struct Case {
        const char* name;
        std::string message;
    };
    // The missing file is reported with its full path, the escaping name as the caller gave it.
    const Case kCases[] = {
        {"highscores.lua", "Failed to open " + documents() + "/highscores.lua with errno 2"},
        {"../bundle/x.lua", "File name ../bundle/x.lua leads outside " + documents()},
    };
    for (const Case& c : kCases) {
        try {
            io::AppDataInputStream in(c.name);
            ADD_FAILURE() << c.name << " opened";
        } catch (const io::IOException& e) {
            EXPECT_EQ(e.getMessage().format(), c.message);
        }
    }
}

} // namespace
