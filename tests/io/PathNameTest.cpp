/*
 * Checks how a path text is normalised and split into parts, joined, copied and refused when too
 * long. Expected values sit in tables, and each failure is labelled with its input. The split and
 * copy tests share expectParts, which compares the text of the five parts and not their addresses.
 */
#include "io/PathName.h"

#include "io/IOException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using io::PathName;

// In each expected row the drive, directory, basename and suffix joined together give the path
// again. The directory therefore keeps its final slash and the suffix its dot.
struct Parts {
    const char* path;
    const char* drive;
    const char* dir;
    const char* basename;
    const char* suffix;
};

void expectParts(const PathName& p, const Parts& e, const std::string& label) {
    EXPECT_STREQ(p.path(), e.path) << label;
    EXPECT_STREQ(p.drive(), e.drive) << label;
    EXPECT_STREQ(p.directory(), e.dir) << label;
    EXPECT_STREQ(p.basename(), e.basename) << label;
    EXPECT_STREQ(p.suffix(), e.suffix) << label;
}

TEST(PathName, ParsesAndNormalisesOnePath) {
    struct Case {
        const char* input;
        Parts expected;
    };
    // Backslashes become slashes, and a "." or a name followed by ".." is dropped: "x/../../y"
    // loses "x/../" and becomes "../y". A path that starts with ".." is then left alone, so
    // "../a/./b" keeps its dot. A final "." or ".." with no slash behind it also stays and is
    // split at its last dot, which gives "a/.." the basename "." and the suffix ".".
    const Case kCases[] = {
        {"", {"", "", "", "", ""}},
        {"data\\images\\a.png", {"data/images/a.png", "", "data/images/", "a", ".png"}},
        {"C:/dir/file.lua", {"C:/dir/file.lua", "C:", "/dir/", "file", ".lua"}},
        {".hidden", {".hidden", "", "", "", ".hidden"}},
        {"noext", {"noext", "", "", "noext", ""}},
        {"dir/", {"dir/", "", "dir/", "", ""}},
        {"a.tar.gz", {"a.tar.gz", "", "", "a.tar", ".gz"}},
        {"a/./b", {"a/b", "", "a/", "b", ""}},
        {"./a", {"a", "", "", "a", ""}},
        {"a/b/../c", {"a/c", "", "a/", "c", ""}},
        {"b/../c", {"c", "", "", "c", ""}},
        {"x/../../y", {"../y", "", "../", "y", ""}},
        {"../a/./b", {"../a/./b", "", "../a/./", "b", ""}},
        {"a/..", {"a/..", "", "a/", ".", "."}},
        {"a/.", {"a/.", "", "a/", "", "."}},
        {"/../etc/x", {"/etc/x", "", "/etc/", "x", ""}},
        {"a//../b", {"b", "", "", "b", ""}},
        {"scripts/../x.lua", {"x.lua", "", "", "x", ".lua"}},
        {"levels/my.level.lua", {"levels/my.level.lua", "", "levels/", "my.level", ".lua"}},
        {"dir./..x/...", {"dir./..x/...", "", "dir./..x/", "..", "."}},
        {"/abs/path.txt", {"/abs/path.txt", "", "/abs/", "path", ".txt"}},
    };
    for (const Case& c : kCases)
        expectParts(PathName(c.input), c.expected, c.input);
}

TEST(PathName, JoinsADirectoryAndAName) {
    struct Case {
        const char* dir;
        const char* name;
        const char* path;
    };
    // Exactly one slash ends up between the two texts, whichever side brings it, and the result is
    // normalised like a single path. The directory "." therefore vanishes, while an empty
    // directory leaves "/x.lua" absolute. An empty name still gets the slash, as in "data/".
    const Case kCases[] = {
        {".", "/scripts/x.lua", "scripts/x.lua"},
        {"", "/x.lua", "/x.lua"},
        {"/app/Game", "scripts/a.lua", "/app/Game/scripts/a.lua"},
        {"/app/Game/", "/scripts/a.lua", "/app/Game/scripts/a.lua"},
        {"/app/Game", "\\scripts\\a.lua", "/app/Game/scripts/a.lua"},
        {"C:\\data", "a.png", "C:/data/a.png"},
        {"data", "", "data/"},
        {"/root", "scripts/../x.lua", "/root/x.lua"},
    };
    for (const Case& c : kCases)
        EXPECT_STREQ(PathName(c.dir, c.name).path(), c.path) << c.dir << " + " << c.name;
}

TEST(PathName, ParentAndFileName) {
    struct Case {
        const char* input;
        const char* parent;
        const char* filename;
    };
    // A final slash does not count as a level, so the parent of "a/b/" is "a". The parent comes
    // without its slash, which makes "/c.txt" and "c.txt" both yield an empty parent.
    const Case kCases[] = {
        {"a/b/c.txt", "a/b", "c.txt"},
        {"a/b/", "a", ""},
        {"c.txt", "", "c.txt"},
        {"/c.txt", "", "c.txt"},
        {"scripts/level1.lua", "scripts", "level1.lua"},
        {"", "", ""},
    };
    for (const Case& c : kCases) {
        const PathName p(c.input);
        EXPECT_STREQ(p.parent().path(), c.parent) << c.input;
        EXPECT_EQ(p.filename(), c.filename) << c.input;
    }
}

TEST(PathName, CopiesPointIntoTheirOwnBuffer) {
    // Declared outside the block so that it outlives the original. Parts that still pointed into
    // the original's buffer would dangle by the second check.
    PathName copy;
    {
        const PathName original("C:/dir/file.lua");
        copy = original;
        const PathName constructed(original);
        expectParts(constructed, {"C:/dir/file.lua", "C:", "/dir/", "file", ".lua"}, "copy");
        EXPECT_NE(constructed.path(), original.path());
    }
    expectParts(copy, {"C:/dir/file.lua", "C:", "/dir/", "file", ".lua"}, "assigned");
    const PathName& self = copy;
    // Source and target are the same buffer here, and the text has to survive that.
    copy = self;
    EXPECT_STREQ(copy.path(), "C:/dir/file.lua");
}

std::string pathOfLength(size_t length, bool suffix) {
    // The length must cover the directory and suffix, or the unsigned subtraction wraps. For 247
    // with a suffix it is 4 + 239 + 4 characters.
    std::string dir = "dir/";
    std::string tail = suffix ? ".lua" : "";
    return dir + std::string(length - dir.size() - tail.size(), 'n') + tail;
}

TEST(PathName, FitsLongPathsUpToItsBuffer) {
    struct Case {
        size_t length;
        bool suffix;
        bool fits;
    };
    // With a directory the limit is 247 characters, with or without a suffix.
    const Case kCases[] = {
        {247, true, true},   {248, true, false},  {247, false, true},
        {248, false, false}, {497, false, false}, {2000, true, false},
    };
    for (const Case& c : kCases) {
        const std::string text = pathOfLength(c.length, c.suffix);
        if (c.fits) {
            EXPECT_EQ(PathName(text).path(), text) << c.length;
            continue;
        }
        try {
            PathName p(text);
            ADD_FAILURE() << c.length << " characters fit";
        } catch (const io::IOException& e) {
            // The message carries the whole text, even at 2000 characters.
            EXPECT_EQ(e.getMessage().format(), "Path too long: " + text);
        }
    }
    // A name without directory or suffix fits with one character more.
    EXPECT_EQ(std::string(PathName(std::string(248, 'n')).path()), std::string(248, 'n'));
}

TEST(PathName, JoinedPathTooLongNamesTheJoinedText) {
    const std::string name(600, 'x');
    try {
        PathName p("/root", name);
        FAIL() << "fits";
    } catch (const io::IOException& e) {
        // The slash shows that the two texts are joined before the length is refused.
        EXPECT_EQ(e.getMessage().format(), "Path too long: /root/" + name);
    }
}

} // namespace
