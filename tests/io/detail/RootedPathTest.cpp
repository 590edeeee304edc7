/*
 * Checks how a root folder and a file name are joined into one path, which names are refused, and
 * how opening below the root treats links. The tables pin the joined text and the full error
 * messages, so a change of wording breaks them as much as a change of behaviour. The test that
 * opens files builds a real folder with symbolic links and compares two ways of opening by the
 * errno each leaves.
 */
#include "io/detail/RootedPath.h"

#include "io/IOException.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(RootedPath, JoinsNamesThatStayBelowTheRoot) {
    struct Case {
        const char* root;
        const char* name;
        const char* path;
    };
    // Leading slashes are dropped, so a name that looks absolute still lands below the root. A
    // ".." cancels the segment before it when more follows, a/b/../../c giving c, but a closing
    // one stays in the text, as in scripts/.. here. The roots "." and "" add no prefix.
    const Case kCases[] = {
        {"/app/Game", "scripts/a.lua", "/app/Game/scripts/a.lua"},
        {"/app/Game", "/scripts/a.lua", "/app/Game/scripts/a.lua"},
        {"/app/Game", "//scripts/a.lua", "/app/Game/scripts/a.lua"},
        {"/app/Game", "scripts/../x.lua", "/app/Game/x.lua"},
        {"/app/Game", "scripts/..", "/app/Game/scripts/.."},
        {"/app/Game", "a/b/../../c", "/app/Game/c"},
        {"/app/Game", "..x/y...", "/app/Game/..x/y..."},
        {"/app/Game", "", "/app/Game/"},
        {".", "x.lua", "x.lua"},
        {".", "/scripts/x.lua", "scripts/x.lua"},
        {"", "x.lua", "x.lua"},
        {"", "/x.lua", "x.lua"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(io::detail::rootedPath(c.root, c.name), c.path) << c.root << " + " << c.name;
}

TEST(RootedPath, RefusesNamesThatLeaveTheRoot) {
    struct Case {
        const char* root;
        const char* name;
    };
    // Depth counts, not the mere presence of "..": a/../../x goes to 1, 0 and then below the root.
    // Backslashes separate like slashes, while "." and repeated slashes add no depth.
    const Case kCases[] = {
        {"/app/Game", ".."},
        {"/app/Game", "../x"},
        {"/app/Game", "/../x"},
        {"/app/Game", "///../x"},
        {"/app/Game", "a/../../x"},
        {"/app/Game", "a/./../.."},
        {"/app/Game", "a\\..\\..\\x"},
        {"/app/Game", "a//..//..//x"},
        {".", "../x"},
        {".", "./../x"},
        {"", "//etc/passwd"},
        {"", "/\\etc/passwd"},
    };
    for (const Case& c : kCases) {
        try {
            const std::string path = io::detail::rootedPath(c.root, c.name);
            ADD_FAILURE() << c.root << " + " << c.name << " gave " << path;
        } catch (const io::IOException& e) {
            EXPECT_EQ(e.getMessage().format(),
                      std::string("File name ") + c.name + " leads outside " + c.root);
        }
    }
}

TEST(RootedPath, RefusesNamesHoldingANulByte) {
    try {
        // The length 14 is passed because a C string would end at the NUL after a.lua; the message
        // shows just that part.
        io::detail::rootedPath("/app/Game", std::string("a.lua\0/../../x", 14));
        ADD_FAILURE() << "accepted";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage().format(), "File name a.lua holds a NUL byte");
    }
}

// Both ways of opening beneath a folder open what lies inside it and follow no link
// out of it; the segment walk follows no link at all.
TEST(RootedPath, OpensBeneathTheRootOnly) {
    namespace fs = std::filesystem;
    iotest::TempDir dir;
    const std::string root = dir / "root";
    iotest::writeFile(root + "/a/b.txt", "b");
    iotest::writeFile(dir / "secret.txt", "secret");
    fs::create_symlink(dir / "secret.txt", root + "/out.txt");
    fs::create_symlink(dir.path(), root + "/outdir");
    fs::create_symlink("a/b.txt", root + "/in.txt");

    struct Case {
        const char* name;
        int beneath;  // errno of openBeneath, 0 when it opens
        int segments; // errno of openBySegments
    };
    // The two columns part at links: in.txt stays inside the root, so openBeneath follows it while
    // the walk stops with ELOOP. For outdir the walk gives ENOTDIR, since the link stands where a
    // folder is needed.
    const Case kCases[] = {
        {"a/b.txt", 0, 0},
        {"a/../a/b.txt", 0, 0},
        {"a/./b.txt", 0, 0},
        {"in.txt", 0, ELOOP},
        {"out.txt", EXDEV, ELOOP},
        {"outdir/secret.txt", EXDEV, ENOTDIR},
        {"a/missing", ENOENT, ENOENT},
    };
    const int rootFd = ::open(root.c_str(), O_PATH | O_DIRECTORY);
    ASSERT_GE(rootFd, 0);
    for (const Case& c : kCases) {
        const std::string relative = io::detail::relativeName(root, c.name);
        errno = 0;
        int fd = io::detail::openBeneath(root, c.name, O_RDONLY);
        EXPECT_EQ(fd < 0 ? errno : 0, c.beneath) << c.name;
        if (fd >= 0)
            ::close(fd);
        errno = 0;
        fd = io::detail::openBySegments(rootFd, relative, O_RDONLY, 0);
        EXPECT_EQ(fd < 0 ? errno : 0, c.segments) << c.name;
        if (fd >= 0)
            ::close(fd);
    }
    ::close(rootFd);
}

TEST(RootedPath, ShownPathKeepsTheEndOfLongPaths) {
    // 128 characters is the longest text shown whole. One more is cut to "... " and the last 124,
    // which makes 128 again.
    EXPECT_EQ(io::detail::shownPath(std::string(128, 'a')), std::string(128, 'a'));
    const std::string path = std::string(5, 'h') + std::string(124, 't');
    EXPECT_EQ(io::detail::shownPath(path), "... " + std::string(124, 't'));
}

} // namespace
