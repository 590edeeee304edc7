/*
 * Runs the datatool program as a separate process on files in a temporary folder and judges it by
 * exit status, printed text and the files it leaves. OpenSSL and 7-Zip act as independent
 * references for both file formats, so an error made the same way in writing and reading would
 * still show. Exit status 2 stands for a bad command line and 1 for a command that could not do
 * its work.
 */
#include "DataCipherKeys.h"
#include "tests/common/DataFileFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using datatest::Bytes;
using iotest::readFile;
using iotest::writeFile;
namespace fs = std::filesystem;

const char kScript[] = "title = \"Level one\"\nstars = {10, 20, 30}\nfunction go() return 1 end\n";

Bytes bundleKey() {
    Bytes key;
    cipher_keys::fillBundleKey(key);
    return key;
}

Bytes saveKey() {
    Bytes key;
    cipher_keys::fillSaveKey(key);
    return key;
}

class DataToolTest : public testing::Test {
protected:
    struct Result {
        int status;
        std::string out;
        std::string err;
    };

    // Both streams go through files in m_dir and are read back into the result. The key check sits
    // here so that it covers every command the tests run, including the failing ones.
    Result tool(const std::vector<std::string>& args) {
        std::vector<std::string> command{std::string(DATATOOL_PROGRAM)};
        command.insert(command.end(), args.begin(), args.end());
        Result r;
        r.status = datatest::runProgram(command, m_dir / "stdout", m_dir / "stderr");
        r.out = readFile(m_dir / "stdout");
        r.err = readFile(m_dir / "stderr");
        // Whatever a command does, neither key shows in what it prints.
        for (const Bytes& key : {bundleKey(), saveKey()}) {
            EXPECT_EQ(r.out.find(datatest::hexOf(key)), std::string::npos) << "a key was printed";
            EXPECT_EQ(r.err.find(datatest::hexOf(key)), std::string::npos) << "a key was printed";
        }
        return r;
    }

    std::string path(const std::string& name) const { return m_dir / name; }

    iotest::TempDir m_dir;
};

TEST_F(DataToolTest, PackedFileOpensWithOpensslAnd7Zip) {
    writeFile(path("level1.lua"), kScript);
    ASSERT_EQ(tool({"pack", path("level1.lua"), path("level1.bundle")}).status, 0);

    // With false the helper deciphers and with true it enciphers; here it strips the cipher layer
    // and leaves a plain 7z archive.
    datatest::opensslCipher(false, bundleKey(), path("level1.bundle"), path("opened.7z"));
    fs::create_directories(path("out"));
    ASSERT_EQ(datatest::runProgram(
                  {datatest::sevenZip(), "x", "-bd", "-o" + path("out"), path("opened.7z")}),
              0);
    EXPECT_EQ(readFile(path("out/level1.lua")), kScript);
    // The distance from the first entry to the end iterator is the number of entries, so 1 means
    // that the archive held the script and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(path("out")), fs::directory_iterator()), 1);
}

TEST_F(DataToolTest, SavedFilesAgreeWithOpensslBothWays) {
    writeFile(path("settings.txt"), "volume = 0.5\nname = \"player\"\n");
    ASSERT_EQ(tool({"encipher", path("settings.txt"), path("ours.lua")}).status, 0);
    datatest::opensslCipher(true, saveKey(), path("settings.txt"), path("theirs.lua"));
    // The bytes themselves must match, not just the deciphered text, so the tool cannot put
    // anything random into a saved file.
    EXPECT_EQ(readFile(path("ours.lua")), readFile(path("theirs.lua")));

    // Deciphers the file that OpenSSL wrote, so reading is tested apart from the tool's own
    // writing.
    ASSERT_EQ(tool({"decipher", path("theirs.lua"), path("back.txt")}).status, 0);
    EXPECT_EQ(readFile(path("back.txt")), readFile(path("settings.txt")));
}

TEST_F(DataToolTest, PrintTellsBundleFromSavedFile) {
    writeFile(path("level1.lua"), kScript);
    // This text has no final newline but its expected output has one, while kScript ends in a
    // newline and gets no second one: print completes the last line only where that is needed.
    writeFile(path("settings.txt"), "volume = 0.5");
    ASSERT_EQ(tool({"pack", path("level1.lua"), path("level1.bundle")}).status, 0);
    ASSERT_EQ(tool({"encipher", path("settings.txt"), path("settings.lua")}).status, 0);

    const struct {
        const char* file;
        std::string expected;
    } kCases[] = {
        {"level1.bundle", std::string("-- bundle data file, entry 0: level1.lua\n") + kScript},
        {"settings.lua", "-- saved file\nvolume = 0.5\n"},
    };
    for (const auto& c : kCases) {
        const Result r = tool({"print", path(c.file)});
        EXPECT_EQ(r.status, 0) << c.file << r.err;
        EXPECT_EQ(r.out, c.expected) << c.file;
    }
}

TEST_F(DataToolTest, FailuresExplainThemselvesAndKeepTheOutputFile) {
    writeFile(path("plain.txt"), "x = 1\n");
    // Stands for an output file from earlier work. Most cases name it as their target, and it must
    // come through each of them unchanged.
    writeFile(path("old"), "old contents");
    fs::create_directories(path("folder"));

    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } kCases[] = {
        {{}, 2, "usage: datatool"},
        {{"pack", path("plain.txt")}, 2, "usage: datatool"},
        {{"unpack", path("plain.txt"), path("old")}, 2, "usage: datatool"},
        {{"pack", path("missing.lua"), path("old")}, 1, "is not a readable file"},
        {{"pack", path("folder"), path("old")}, 1, "is not a readable file"},
        {{"encipher", path("missing.txt"), path("old")}, 1, "is not a readable file"},
        {{"decipher", path("plain.txt"), path("old")}, 1, "does not decipher with the save key"},
        {{"print", path("plain.txt")}, 1, "is neither a bundle data file nor a saved file"},
        {{"pack", path("broken.lua"), path("old")}, 1, "broken.lua does not compile: "},
        {{"pack", path("compiled.lua"), path("old")},
         1,
         "is a compiled Lua chunk; the game loads only Lua text"},
    };
    // The table above holds only paths, so these two inputs may be written after it, as long as
    // they exist before the loop. The error is on the second line, which the last check looks for
    // as "broken.lua:2: ".
    writeFile(path("broken.lua"), "title = \"ok\"\nfunction go() return = 1 end\n");
    // Escape followed by "Lua" is the signature that opens a compiled Lua chunk. The hex escape
    // ends by itself at the L, which is no hex digit.
    writeFile(path("compiled.lua"), "\x1bLua\x51");
    for (const auto& c : kCases) {
        const Result r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        // One line, on the error output only.
        const std::size_t at = r.err.find(c.message);
        EXPECT_NE(at, std::string::npos) << r.err;
        // Looks for a second copy after the first. If there was no first, npos + 1 wraps to 0 and
        // the search covers the whole text again, so only the check above fails.
        EXPECT_EQ(r.err.find(c.message, at + 1), std::string::npos) << r.err;
        // A backward search from position 0 can match only at 0, which makes this a test for a
        // prefix.
        EXPECT_EQ(r.err.rfind("datatool: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(readFile(path("old")), "old contents") << c.message;
        EXPECT_FALSE(fs::exists(path("old.tmp"))) << c.message;
    }
    // The interpreter's own words say where the text is wrong.
    EXPECT_NE(tool({"pack", path("broken.lua"), path("old")}).err.find("broken.lua:2: "),
              std::string::npos);
}

TEST_F(DataToolTest, HelpExitsZeroAndABadCommandLineNamesWhatIsWrong) {
    for (const char* option : {"--help", "-h", "help"}) {
        const Result r = tool({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_TRUE(r.err.empty()) << r.err;
        for (const char* text : {"usage: datatool", "pack <script.lua>", "Example: datatool pack "})
            EXPECT_NE(r.out.find(text), std::string::npos) << option << ": " << text;
    }
    // The counts in these messages cover the files alone, not the command word: "pack a b c" is
    // reported as 3.
    const struct {
        std::vector<std::string> args;
        const char* line;
    } kCases[] = {
        {{}, "datatool: no command given\n"},
        {{"unpack", "a", "b"}, "datatool: unknown command \"unpack\"\n"},
        {{"print"}, "datatool: print takes 1 file, not 0\n"},
        {{"pack", "a", "b", "c"}, "datatool: pack takes 2 files, not 3\n"},
    };
    for (const auto& c : kCases) {
        const Result r = tool(c.args);
        EXPECT_EQ(r.status, 2) << c.line;
        // The specific complaint must come first and the usage must follow on the very next line.
        EXPECT_EQ(r.err.rfind(std::string(c.line) + "usage: datatool", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(DataToolTest, PrintRefusesAnArchiveThatIsNoBundle) {
    // Enciphered with the bundle key, but the plaintext is Lua text, not a 7z archive.
    writeFile(path("script.lua"), kScript);
    datatest::opensslCipher(true, bundleKey(), path("script.lua"), path("bare.bundle"));
    const Result r = tool({"print", path("bare.bundle")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("datatool: ", 0), 0u) << r.err;
    // Starting at 1 skips the prefix at position 0, so any match would be a second message.
    EXPECT_EQ(r.err.find("datatool: ", 1), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

} // namespace
