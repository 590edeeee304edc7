/*
 * Writes files by path and checks the contents, the normalised name and the messages for a failed
 * open and a failed write.
 */
#include "io/std/FileOutputStream.h"

#include "io/IOException.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using iotest::readFile;
using iotest::TempDir;
using iotest::writeFile;

TEST(FileOutputStream, CreatesOrTruncatesAndWrites) {
    TempDir dir;
    writeFile(dir / "shot.raw", "old contents that are longer");
    {
        io::FileOutputStream out(dir.path() + "/./shot.raw");
        EXPECT_EQ(out.toString(), dir / "shot.raw");
        out.write("new", 3);
        out.write("!", 1);
        out.write("", 0);
    }
    EXPECT_EQ(readFile(dir / "shot.raw"), "new!");
}

TEST(FileOutputStream, OpenFailureNamesThePath) {
    TempDir dir;
    // The folder missing is never made, and the stream does not create it, hence errno 2.
    const std::string path = dir / "missing/shot.raw";
    try {
        io::FileOutputStream out(path);
        FAIL() << "opened";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage().format(), "Failed to open " + path + " for writing with errno 2");
    }
}

TEST(FileOutputStream, WriteFailureIsThrown) {
    // On Linux this device opens normally but fails writes as a full disk would.
    io::FileOutputStream out("/dev/full");
    const std::vector<char> block(100000, 'x');
    try {
        out.write(block.data(), static_cast<int>(block.size()));
        FAIL() << "wrote to a full device";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage().format(), "Failed to write 100000 bytes to /dev/full");
    }
}

} // namespace
