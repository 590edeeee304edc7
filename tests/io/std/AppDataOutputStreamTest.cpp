#include "io/std/AppDataOutputStream.h"

#include "io/IOException.h"
#include "tests/io/std/RootFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using iotest::readFile;
using iotest::writeFile;
namespace fs = std::filesystem;

class AppDataOutputStreamTest : public iotest::RootFixture {
protected:
    std::string saved() const { return documents() + "/settings.lua"; }
    std::string tmp() const { return saved() + ".tmp"; }

    // Puts an old save in place whose bytes a failed save must leave alone.
    void keepOldSave() { writeFile(saved(), kOld); }
    void expectOldSaveKept() {
        EXPECT_EQ(readFile(saved()), kOld);
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp()))) << "temporary file left behind";
    }

    const std::string kOld = std::string("old = {1, 2, 3}\n\0\xff", 18);
};

TEST_F(AppDataOutputStreamTest, CommitsWhenDestroyed) {
    keepOldSave();
    {
        io::AppDataOutputStream out("settings.lua");
        EXPECT_EQ(out.toString(), saved());
        out.write("new = ", 6);
        out.write("true\n", 5);
        EXPECT_EQ(readFile(saved()), kOld) << "the save changes only when committed";
        EXPECT_TRUE(fs::exists(tmp()));
    }
    EXPECT_EQ(readFile(saved()), "new = true\n");
    EXPECT_FALSE(fs::exists(tmp()));
}

TEST_F(AppDataOutputStreamTest, CommitsWhenTheLastReferenceGoes) {
    lang::Ptr<io::OutputStream> out = new io::AppDataOutputStream("/levels.lua");
    out->write("l", 1);
    lang::Ptr<io::OutputStream> other = out;
    out.reset();
    EXPECT_FALSE(fs::exists(documents() + "/levels.lua"));
    other.reset();
    EXPECT_EQ(readFile(documents() + "/levels.lua"), "l");
}

TEST_F(AppDataOutputStreamTest, EmptySaveReplacesTheFile) {
    keepOldSave();
    { io::AppDataOutputStream out("settings.lua"); }
    EXPECT_EQ(readFile(saved()), "");
}

TEST_F(AppDataOutputStreamTest, DestroyedWhileUnwindingKeepsTheOldFile) {
    keepOldSave();
    testing::internal::CaptureStdout();
    try {
        io::AppDataOutputStream out("settings.lua");
        out.write("half", 4);
        throw std::runtime_error("script error");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Save of " + saved() + " abandoned while an exception unwinds\n");
    expectOldSaveKept();
}

TEST_F(AppDataOutputStreamTest, SaveStartedDuringUnwindingStillCommits) {
    struct SaveOnDestroy {
        std::string name;
        ~SaveOnDestroy() {
            io::AppDataOutputStream out(name);
            out.write("final", 5);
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
    fs::create_symlink("/dev/full", tmp());
    const std::vector<char> block(100000, 'x');
    testing::internal::CaptureStdout();
    {
        io::AppDataOutputStream out("settings.lua");
        try {
            out.write(block.data(), static_cast<int>(block.size()));
            ADD_FAILURE() << "wrote to a full device";
        } catch (const io::IOException& e) {
            EXPECT_EQ(e.getMessage().format(), "Failed to write 100000 bytes to " + saved());
        }
        out.write("more", 4); // the caller carries on as if nothing happened
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Save of " + saved() + " abandoned after a failed write\n"),
              std::string::npos)
        << log;
    expectOldSaveKept();
}

TEST_F(AppDataOutputStreamTest, FailedFlushKeepsTheOldFile) {
    keepOldSave();
    fs::create_symlink("/dev/full", tmp());
    testing::internal::CaptureStdout();
    {
        io::AppDataOutputStream out("settings.lua");
        out.write("small", 5); // stays in the stdio buffer until the commit
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Save of " + saved() + " failed: flush failed with errno 28\n");
    expectOldSaveKept();
}

TEST_F(AppDataOutputStreamTest, FailedRenameKeepsWhatIsThere) {
    fs::create_directories(saved());
    writeFile(saved() + "/inside", "kept");
    testing::internal::CaptureStdout();
    {
        io::AppDataOutputStream out("settings.lua");
        out.write("new", 3);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.rfind("Save of " + saved() + " failed: rename failed with errno ", 0), 0u) << log;
    EXPECT_EQ(readFile(saved() + "/inside"), "kept");
    EXPECT_FALSE(fs::exists(tmp()));
}

TEST_F(AppDataOutputStreamTest, OpenFailureThrowsAndCommitsNothing) {
    keepOldSave();
    fs::create_directories(tmp());
    try {
        io::AppDataOutputStream out("settings.lua");
        FAIL() << "opened";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage().format(),
                  "Failed to open " + saved() + " for writing, with errno 21");
    }
    EXPECT_EQ(readFile(saved()), kOld);

    const std::string longName = "levels/" + std::string(200, 'l') + ".lua";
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
    EXPECT_FALSE(fs::exists(outside() + "/settings.lua"));
    EXPECT_FALSE(fs::exists(outside() + "/settings.lua.tmp"));

    fs::create_directories(documents() + "/levels");
    { io::AppDataOutputStream out("levels/../x.lua"); }
    EXPECT_TRUE(fs::exists(documents() + "/x.lua"));
}

} // namespace
