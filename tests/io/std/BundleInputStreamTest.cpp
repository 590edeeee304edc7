/*
 * Opens files below the bundle root by name and checks what is read, what the stream calls itself
 * and how failures are worded. Two helpers carry most tests: one reads what is left in a stream,
 * the other turns a failed open into its message. Names that climb out are refused by their text,
 * whereas links are judged when the file is opened, so the two give different messages. The
 * fixture supplies the root and an outside folder for files that must stay out of reach.
 */
#include "io/std/BundleInputStream.h"

#include "io/IOException.h"
#include "tests/io/std/RootFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

using iotest::writeFile;

class BundleInputStreamTest : public iotest::RootFixture {};

// Reads from the current position to the end, not from the start, so after a seek it returns just
// the remainder.
std::string contents(io::InputStream& in) {
    std::string text(static_cast<size_t>(in.available()), '\0');
    EXPECT_EQ(in.read(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    return text;
}

// Returns the error message, or "opened" when nothing was thrown, which fails a comparison with an
// expected message.
std::string openFailure(const std::string& name) {
    try {
        io::BundleInputStream in(name);
    } catch (const io::IOException& e) {
        return e.getMessage().format();
    }
    return "opened";
}

TEST_F(BundleInputStreamTest, NamesOpenBelowTheBundleRoot) {
    writeFile(bundle() + "/scripts/a.lua", "print(1)");
    writeFile(bundle() + "/x.lua", "x");
    struct Case {
        const char* name;
        const char* file;
    };
    const Case kCases[] = {
        {"scripts/a.lua", "/scripts/a.lua"},   {"/scripts/a.lua", "/scripts/a.lua"},
        {"//scripts/a.lua", "/scripts/a.lua"}, {"scripts\\a.lua", "/scripts/a.lua"},
        {"scripts/../x.lua", "/x.lua"},        {"./scripts/./a.lua", "/scripts/a.lua"},
    };
    for (const Case& c : kCases) {
        io::BundleInputStream in(c.name);
        EXPECT_EQ(in.toString(), bundle() + c.file) << c.name;
        // The std::string on one side makes this compare text; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(contents(in), c.file == std::string("/x.lua") ? "x" : "print(1)") << c.name;
    }
}

TEST_F(BundleInputStreamTest, ForwardsStreamOperations) {
    writeFile(bundle() + "/data.bin", "0123456789");
    io::BundleInputStream in("data.bin");
    EXPECT_EQ(in.skip(4), 4);
    // Counts from the end whatever was skipped before: 10 - 3 puts the position at 7, leaving 789.
    EXPECT_TRUE(in.seek(-3, io::InputStream::SEEK_FROM_END));
    EXPECT_EQ(in.available(), 3);
    // An unknown mode is refused and leaves the position alone, so the three bytes are still there
    // to read.
    EXPECT_FALSE(in.seek(0, static_cast<io::InputStream::SeekMode>(9)));
    EXPECT_EQ(contents(in), "789");
}

TEST_F(BundleInputStreamTest, RefusesNamesThatLeaveTheRoot) {
    writeFile(outside() + "/secret.txt", "secret");
    const char* const kNames[] = {
        "../secret.txt",   "scripts/../../secret.txt", "..\\secret.txt",      "/../secret.txt",
        "//../secret.txt", "///../secret.txt",         "a//../../secret.txt", "..",
    };
    for (const char* name : kNames)
        EXPECT_EQ(openFailure(name),
                  "File name " + std::string(name) + " leads outside " + bundle())
            << name;
}

// Links that lead out of the root, to a file or through a folder, are not followed;
// the kernel reports them as crossing out of the folder.
TEST_F(BundleInputStreamTest, LinksOutOfTheRootAreNotFollowed) {
    writeFile(outside() + "/secret.txt", "secret");
    std::filesystem::create_symlink(outside() + "/secret.txt", bundle() + "/file.lua");
    // A relative target is resolved from the link's own folder, so this one climbs out of the
    // bundle just as the absolute ones do.
    std::filesystem::create_symlink("../secret.txt", bundle() + "/relative.lua");
    std::filesystem::create_symlink(outside(), bundle() + "/scripts");
    for (const char* name : {"file.lua", "relative.lua", "scripts/secret.txt"})
        EXPECT_EQ(openFailure(name), "Failed to open " + bundle() + "/" + name + " with errno 18")
            << name;

    // A link whose target stays inside the root is followed, so links as such are not refused.
    writeFile(bundle() + "/real/a.lua", "a");
    std::filesystem::create_symlink("real/a.lua", bundle() + "/alias.lua");
    io::BundleInputStream in("alias.lua");
    EXPECT_EQ(contents(in), "a");
}

TEST_F(BundleInputStreamTest, RefusesNamesHoldingANulByte) {
    writeFile(bundle() + "/x.lua", "x");
    // x.lua exists, so a name cut off at the NUL would open it; length 10 keeps the .png behind
    // the NUL.
    EXPECT_EQ(openFailure(std::string("x.lua\0.png", 10)), "File name x.lua holds a NUL byte");
}

TEST_F(BundleInputStreamTest, MissingFilesAndFoldersFailToOpen) {
    std::filesystem::create_directories(bundle() + "/scripts");
    EXPECT_EQ(openFailure("scripts/missing.lua"),
              "Failed to open " + bundle() + "/scripts/missing.lua with errno 2");
    EXPECT_EQ(openFailure("scripts"), "Failed to open " + bundle() + "/scripts with errno 21");
    // An empty name stands for the root folder itself, which fails with errno 21, EISDIR, like the
    // folder before it.
    EXPECT_EQ(openFailure(""), "Failed to open " + bundle() + "/ with errno 21");

    // Long enough for the message to shorten it, short enough to fit a path of 240 characters
    // whatever the temporary folder's length.
    const std::string longName = "levels/" + std::string(240 - bundle().size() - 12, 'l') + ".lua";
    const std::string full = bundle() + "/" + longName;
    EXPECT_EQ(openFailure(longName),
              "Failed to open ... " + full.substr(full.size() - 124) + " with errno 2");
}

TEST_F(BundleInputStreamTest, TooLongNameIsRefused) {
    const std::string name(600, 'n');
    // This message quotes the path in full, over 600 characters, unlike the open failure above
    // that keeps the last 124.
    EXPECT_EQ(openFailure(name), "Path too long: " + bundle() + "/" + name);
}

TEST_F(BundleInputStreamTest, UnsetRootIsTheWorkingDirectory) {
    writeFile(outside() + "/x.lua", "here");
    io::detail::setBundlePath(".");
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    // The working directory belongs to the whole process. Results are therefore stored and checked
    // after changing back, and the catch keeps a failed open from skipping that step.
    ASSERT_EQ(chdir(outside().c_str()), 0);
    std::string name;
    std::string text;
    std::string refused;
    try {
        io::BundleInputStream in("x.lua");
        name = in.toString();
        text = contents(in);
    } catch (const io::IOException& e) {
        name = e.getMessage().format();
    }
    refused = openFailure("../x.lua");
    ASSERT_EQ(chdir(previous), 0);
    // The root "." leaves no "./" in front of the name.
    EXPECT_EQ(name, "x.lua");
    EXPECT_EQ(text, "here");
    EXPECT_EQ(refused, "File name ../x.lua leads outside .");
}

} // namespace
