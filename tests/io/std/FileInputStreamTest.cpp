/*
 * Reads plain files by path and pins the stream's edge cases: short reads, seeks that fail, skips
 * past the end and the wording of open errors. Files are made in a temporary folder for each test,
 * and the position carries over from one call to the next, so the order of calls within a test
 * matters.
 */
#include "io/std/FileInputStream.h"

#include "io/IOException.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

using iotest::TempDir;
using iotest::writeFile;

std::string openFailure(const std::string& path) {
    try {
        io::FileInputStream in(path);
    } catch (const io::IOException& e) {
        return e.getMessage().format();
    }
    return "opened";
}

TEST(FileInputStream, ReadsTheWholeFile) {
    TempDir dir;
    writeFile(dir / "a.bin", "0123456789");
    io::FileInputStream in(dir / "a.bin");
    EXPECT_EQ(in.available(), 10);
    char buf[16] = {};
    EXPECT_EQ(in.read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(in.available(), 6);
    // Asks for 16 with 6 left and gets 6; at the end a read gives 0, and so does a negative
    // length.
    EXPECT_EQ(in.read(buf, 16), 6);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(in.read(buf, 16), 0);
    EXPECT_EQ(in.read(buf, -1), 0);
}

TEST(FileInputStream, ToStringIsTheNormalisedPath) {
    TempDir dir;
    writeFile(dir / "sub/a.txt", "x");
    // Backslashes become slashes, "." vanishes and ".." cancels the first sub, which leaves
    // sub/a.txt.
    io::FileInputStream in(dir.path() + "\\sub\\.\\..\\sub\\a.txt");
    EXPECT_EQ(in.toString(), dir / "sub/a.txt");
}

TEST(FileInputStream, SkipAndSeek) {
    TempDir dir;
    writeFile(dir / "a.bin", "0123456789");
    io::FileInputStream in(dir / "a.bin");
    EXPECT_EQ(in.skip(3), 3);
    char c = 0;
    EXPECT_EQ(in.read(&c, 1), 1);
    EXPECT_EQ(c, '3');
    EXPECT_TRUE(in.seek(-2, io::InputStream::SEEK_FROM_END));
    EXPECT_EQ(in.available(), 2);
    EXPECT_TRUE(in.seek(1, io::InputStream::SEEK_FROM_START));
    // From 1, two further is 3, where the digit 3 stands.
    EXPECT_TRUE(in.seek(2, io::InputStream::SEEK_FROM_CURRENT));
    EXPECT_EQ(in.read(&c, 1), 1);
    EXPECT_EQ(c, '3');
    EXPECT_FALSE(in.seek(0, static_cast<io::InputStream::SeekMode>(7)));
    EXPECT_FALSE(in.seek(-100, io::InputStream::SEEK_FROM_START));
    // The read above left the position at 4, and 10 - 4 is 6; neither refused seek moved it.
    EXPECT_EQ(in.available(), 6) << "a failed seek leaves the position";
}

TEST(FileInputStream, SkipPastTheEndSucceedsAndLeavesNothing) {
    TempDir dir;
    writeFile(dir / "a.bin", "abc");
    io::FileInputStream in(dir / "a.bin");
    // Returns the count asked for although the file has 3 bytes. The position then lies past the
    // end, where available gives 0 and not a negative number.
    EXPECT_EQ(in.skip(100), 100);
    char c = 0;
    EXPECT_EQ(in.read(&c, 1), 0);
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(in.skip(-5), 0);
}

TEST(FileInputStream, OpensOnlyRegularFiles) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // A plain blocking open of a pipe without a writer would wait, so this case also shows that
    // the stream fails at once.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int err;
    };
    // The numbers are ENOENT, EISDIR and EINVAL as Linux has them.
    const Case kCases[] = {
        {dir / "missing.lua", 2},
        {dir / "folder", 21},
        {dir / "pipe", 22},
        {dir / "missing/a.lua", 2},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(openFailure(c.path),
                  "Failed to open " + c.path + " with errno " + std::to_string(c.err));
}

TEST(FileInputStream, OpenErrorsShortenLongPaths) {
    TempDir dir;
    const std::string base = dir.path() + "/";
    struct Case {
        size_t length;
        bool shortened;
    };
    // 128 and 129 sit on either side of the limit: a path of 129 is cut to "... " and its last 124
    // characters.
    const Case kCases[] = {{128, false}, {129, true}, {200, true}};
    for (const Case& c : kCases) {
        // The subtraction is unsigned, so the temporary folder's path has to be shorter than the
        // smallest length, 128, or the count would wrap.
        const std::string path = base + std::string(c.length - base.size(), 'p');
        ASSERT_EQ(path.size(), c.length);
        const std::string shown = c.shortened ? "... " + path.substr(path.size() - 124) : path;
        if (c.shortened) {
            ASSERT_EQ(shown.size(), 128u);
        }
        EXPECT_EQ(openFailure(path), "Failed to open " + shown + " with errno 2") << c.length;
    }
}

} // namespace
