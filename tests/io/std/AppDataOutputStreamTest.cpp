/*
 * Exercises saves that go to a temporary file beside the target and take its name on commit. The
 * old bytes stay readable until then, and a stream that is destroyed uncommitted or fails to write
 * leaves them in place and removes its temporary file. The fixture plants an old save and checks
 * it afterwards, while a scoped limit on file size makes writes and flushes fail on demand. After
 * a commit, or one that failed in its flush, a further commit throws.
 */
#include "io/std/AppDataOutputStream.h"

#include "io/IOException.h"
#include "tests/io/std/RootFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using iotest::readFile;
using iotest::writeFile;
namespace fs = std::filesystem;

// Limits the size any file of the process may grow to, for as long as it lives, so
// that writes past it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // The signal is ignored before the limit drops, because its default action ends the
        // process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        // Lowering the soft limit alone leaves the hard one as it was, so the destructor may raise
        // it again without privileges.
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit() {
        // The limit goes back before the handler, so the default action is not in force while the
        // low limit still applies.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another limit's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

// Runs f and hands back the message of the IOException it throws. The fixed text for no exception
// matches no expected message, so a missing throw fails the comparison; other exceptions pass
// through.
std::string ioMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const io::IOException& e) {
        return e.getMessage().format();
    }
    return "no io::IOException";
}

class AppDataOutputStreamTest : public iotest::RootFixture {
protected:
    std::string saved() const { return documents() + "/settings.lua"; }
    std::string tmp() const { return saved() + ".tmp"; }

    // Puts an old save in place whose bytes a failed save must leave alone.
    void keepOldSave() { writeFile(saved(), kOld); }
    // symlink_status looks at the name itself, so even a dangling link under the temporary name
    // counts as left behind.
    void expectOldSaveKept() {
        EXPECT_EQ(readFile(saved()), kOld);
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp()))) << "temporary file left behind";
    }

    // The explicit length keeps the bytes after the NUL: 15 characters, a newline, the NUL and
    // 0xff make 18. Such bytes show that the old save is kept exactly, not just as text.
    const std::string kOld = std::string("old = {1, 2, 3}\n\0\xff", 18);
};

TEST_F(AppDataOutputStreamTest, CommitReplacesTheFile) {
    keepOldSave();
    {
        io::AppDataOutputStream out("settings.lua");
        EXPECT_EQ(out.toString(), saved());
        out.write("new = ", 6);
        out.write("true\n", 5);
        EXPECT_EQ(readFile(saved()), kOld) << "the save changes only when committed";
        EXPECT_TRUE(fs::exists(tmp()));
        out.commit();
        EXPECT_EQ(readFile(saved()), "new = true\n");
        EXPECT_FALSE(fs::exists(tmp()));
    }
    // Read again after the stream is gone, as its destructor must not undo a finished commit.
    EXPECT_EQ(readFile(saved()), "new = true\n");
}

TEST_F(AppDataOutputStreamTest, EmptySaveReplacesTheFile) {
    keepOldSave();
    io::AppDataOutputStream out("settings.lua");
    // A commit without a single write still counts, leaving an empty file instead of the old save.
    out.commit();
    EXPECT_EQ(readFile(saved()), "");
}

// Only an explicit commit replaces the file: destruction, in unwinding or not, and
// however the last reference goes, abandons the save.
TEST_F(AppDataOutputStreamTest, DestroyedWithoutCommitKeepsTheOldFile) {
    keepOldSave();
    testing::internal::CaptureStdout();
    {
        lang::Ptr<io::OutputStream> out = new io::AppDataOutputStream("settings.lua");
        out->write("l", 1);
        lang::Ptr<io::OutputStream> other = out;
        // The second reference keeps the stream alive here; the save is abandoned when that one
        // goes too.
        out.reset();
        other.reset();
    }
    try {
        io::AppDataOutputStream out("settings.lua");
        out.write("half", 4);
        throw std::runtime_error("script error");
    } catch (const std::runtime_error&) {
    }
    const std::string abandoned = "Save of " + saved() + " abandoned without a commit\n";
    // One line comes from the stream dropped through its references, the other from the one
    // destroyed in unwinding.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), abandoned + abandoned);
    expectOldSaveKept();
}

TEST_F(AppDataOutputStreamTest, SaveCommittedDuringUnwindingIsKept) {
    struct SaveOnDestroy {
        std::string name;
        // Runs while the runtime_error is in flight. An exception leaving this destructor would
        // end the program, so the test also relies on the save not throwing.
        ~SaveOnDestroy() {
            io::AppDataOutputStream out(name);
            out.write("final", 5);
            out.commit();
        }
    };
    try {
        SaveOnDestroy guard{"exit.lua"};
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readFile(documents() + "/exit.lua"), "final");
}

TEST_F(AppDataOutputStreamTest, FailedWriteKeepsTheOldFile) {
    keepOldSave();
    // Far larger than both the limit of 4096 and a usual stdio buffer, so the failure appears in
    // write itself and not first in the commit.
    const std::vector<char> block(100000, 'x');
    {
        io::AppDataOutputStream out("settings.lua");
        // Messages are collected under the limit and compared after it is lifted, since it applies
        // to all files the process writes, test output included.
        std::string writeFailure;
        std::string commitFailure;
        {
            const FileSizeLimit limit(4096);
            writeFailure =
                ioMessage([&] { out.write(block.data(), static_cast<int>(block.size())); });
            out.write("more", 4); // the caller carries on as if nothing happened
            // The stream has to remember the first failure: the small write in between returned
            // without throwing, yet committing would put a file with a gap in place of the old
            // save.
            commitFailure = ioMessage([&] { out.commit(); });
        }
        EXPECT_EQ(writeFailure, "Failed to write 100000 bytes to " + saved());
        EXPECT_EQ(commitFailure, "Save of " + saved() + " abandoned after a failed write");
    }
    expectOldSaveKept();
}

TEST_F(AppDataOutputStreamTest, FailedFlushKeepsTheOldFile) {
    keepOldSave();
    io::AppDataOutputStream out("settings.lua");
    out.write("small", 5); // stays in the stdio buffer until the commit
    std::string failure;
    {
        // With a limit of 0 a file cannot grow at all, so even these five bytes fail once they are
        // flushed; errno 27 is EFBIG.
        const FileSizeLimit limit(0);
        failure = ioMessage([&] { out.commit(); });
    }
    EXPECT_EQ(failure, "Save of " + saved() + " failed: flush failed with errno 27");
    // The stream is still alive, so the failed commit itself removed the temporary file, not the
    // destructor.
    expectOldSaveKept();
    EXPECT_EQ(ioMessage([&] { out.commit(); }), "Save of " + saved() + " already ended");
}

TEST_F(AppDataOutputStreamTest, FailedRenameKeepsWhatIsThere) {
    // A folder under the final name lets the temporary file be written but makes the rename fail
    // with errno 21, EISDIR, as a file cannot replace a folder.
    fs::create_directories(saved());
    writeFile(saved() + "/inside", "kept");
    io::AppDataOutputStream out("settings.lua");
    out.write("new", 3);
    EXPECT_EQ(ioMessage([&] { out.commit(); }),
              "Save of " + saved() + " failed: rename failed with errno 21");
    EXPECT_EQ(readFile(saved() + "/inside"), "kept");
    EXPECT_FALSE(fs::exists(tmp()));
}

TEST_F(AppDataOutputStreamTest, NoWritesAfterTheCommit) {
    io::AppDataOutputStream out("settings.lua");
    out.write("a", 1);
    out.commit();
    EXPECT_EQ(ioMessage([&] { out.write("b", 1); }), "Failed to write 1 bytes to " + saved());
    EXPECT_EQ(ioMessage([&] { out.commit(); }), "Save of " + saved() + " already ended");
    EXPECT_EQ(readFile(saved()), "a");
}

TEST_F(AppDataOutputStreamTest, OpenFailureThrowsAndCommitsNothing) {
    keepOldSave();
    // A folder in the place of the temporary file makes the open fail, and the message still gives
    // the final name the caller knows.
    fs::create_directories(tmp());
    try {
        io::AppDataOutputStream out("settings.lua");
        FAIL() << "opened";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage().format(),
                  "Failed to open " + saved() + " for writing, with errno 21");
    }
    EXPECT_EQ(readFile(saved()), kOld);

    // The slash after the root, levels/ and .lua take 12 characters, so the whole path has 240. It
    // fails because the levels folder does not exist, and this message quotes the path uncut.
    const std::string longName =
        "levels/" + std::string(240 - documents().size() - 12, 'l') + ".lua";
    try {
        io::AppDataOutputStream out(longName);
        FAIL() << "opened";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage().format(),
                  "Failed to open " + documents() + "/" + longName + " for writing, with errno 2");
    }
}

TEST_F(AppDataOutputStreamTest, RefusesNamesThatLeaveTheRoot) {
    const char* const kNames[] = {"../settings.lua", "levels/../../settings.lua",
                                  "//../settings.lua"};
    for (const char* name : kNames) {
        try {
            io::AppDataOutputStream out(name);
            ADD_FAILURE() << name << " opened";
        } catch (const io::IOException& e) {
            EXPECT_EQ(e.getMessage().format(),
                      "File name " + std::string(name) + " leads outside " + documents());
        }
    }
    // Neither the final nor the temporary name may turn up outside the root.
    EXPECT_FALSE(fs::exists(outside() + "/settings.lua"));
    EXPECT_FALSE(fs::exists(outside() + "/settings.lua.tmp"));

    fs::create_directories(documents() + "/levels");
    {
        io::AppDataOutputStream out("levels/../x.lua");
        out.commit();
    }
    EXPECT_TRUE(fs::exists(documents() + "/x.lua"));
}

// A link planted under the temporary name is replaced, never written through; the
// file it points at keeps its bytes.
TEST_F(AppDataOutputStreamTest, PlantedTemporaryLinkIsNotFollowed) {
    keepOldSave();
    writeFile(outside() + "/victim", "precious");
    fs::create_symlink(outside() + "/victim", tmp());
    io::AppDataOutputStream out("settings.lua");
    out.write("new", 3);
    out.commit();
    EXPECT_EQ(readFile(outside() + "/victim"), "precious");
    EXPECT_EQ(readFile(saved()), "new");
    // Had the planted link itself been renamed into place, the save would now be a link.
    EXPECT_FALSE(fs::is_symlink(saved()));
}

// A folder link that leads out of the root is not followed; one inside it is.
TEST_F(AppDataOutputStreamTest, FolderLinkOutOfTheRootIsRefused) {
    fs::create_directories(outside() + "/elsewhere");
    fs::create_symlink(outside() + "/elsewhere", documents() + "/levels");
    // rfind with position 0 tests for a prefix, which leaves the errno at the end of the message
    // open.
    EXPECT_EQ(
        ioMessage([] {
            io::AppDataOutputStream out("levels/x.lua");
        }).rfind("Failed to open " + documents() + "/levels/x.lua for writing, with errno ", 0),
        0u);
    EXPECT_TRUE(fs::is_empty(outside() + "/elsewhere"));

    fs::create_directories(documents() + "/real");
    // The target is relative to the folder that holds the link, so it resolves to real inside the
    // root.
    fs::create_symlink("real", documents() + "/inside");
    io::AppDataOutputStream out("inside/x.lua");
    out.write("x", 1);
    out.commit();
    EXPECT_EQ(readFile(documents() + "/real/x.lua"), "x");
}

TEST_F(AppDataOutputStreamTest, NewFileKeepsTheOldFilesMode) {
    keepOldSave();
    // 0640 differs from the 0644 a new file commonly gets, so the mode must have been carried over
    // from the old file.
    ASSERT_EQ(chmod(saved().c_str(), 0640), 0);
    io::AppDataOutputStream out("settings.lua");
    out.write("new", 3);
    out.commit();
    struct stat st {};
    ASSERT_EQ(stat(saved().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(AppDataOutputStreamTest, RefusesNamesHoldingANulByte) {
    keepOldSave();
    EXPECT_EQ(ioMessage([] { io::AppDataOutputStream out(std::string("settings.lua\0x", 14)); }),
              "File name settings.lua holds a NUL byte");
    // The text before the NUL names the existing save, which a name cut short there would have
    // reached.
    EXPECT_EQ(readFile(saved()), kOld);
}

} // namespace
