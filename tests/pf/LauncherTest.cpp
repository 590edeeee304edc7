#include "pf/Launcher.h"
#include "pf/URLOpener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

/// Records what it is asked and answers canOpen for one scheme only.
class RecordingOpener : public pf::URLOpener {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    bool canOpen(const std::string& url) override {
        asked.push_back(url);
        return url.rfind("known://", 0) == 0;
    }

    std::vector<std::string> opened;
    std::vector<std::string> asked;
};

class LauncherTest : public testing::Test {
protected:
    void SetUp() override {
        m_saved = pf::LauncherImpl::opener();
        m_opener = new RecordingOpener;
        pf::LauncherImpl::setOpener(m_opener);
    }
    void TearDown() override { pf::LauncherImpl::setOpener(m_saved); }

    lang::Ptr<pf::URLOpener> m_saved;
    lang::Ptr<RecordingOpener> m_opener;
};

TEST_F(LauncherTest, OnlyURLsReachTheOpener) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"http://example.test/page", true},
        {"known://", true},
        {"mailto:someone@example.test", true},
        {"a+b-c.d://x", true},
        {"", false},
        {"no scheme", false},
        {"://x", false},
        {"1http://x", false},
        {"-http://x", false},
        {"ht tp://x", false},
        {"http://x y", false},
        {"http://x\n", false},
        {"http://caf\xc3\xa9", false},
        {"noColon", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pf::LauncherImpl::isValidURL(c.text), c.valid) << c.text;
        m_opener->opened.clear();
        m_opener->asked.clear();
        lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
        EXPECT_EQ(launcher->openURL(c.text), c.valid) << c.text;
        EXPECT_EQ(m_opener->opened.size(), c.valid ? 1u : 0u) << c.text;
        launcher->canOpenProgram(c.text);
        EXPECT_EQ(m_opener->asked.size(), c.valid ? 1u : 0u) << c.text;
    }
}

TEST_F(LauncherTest, CanOpenProgramAsksTheOpener) {
    lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
    EXPECT_TRUE(launcher->canOpenProgram("known://"));
    EXPECT_FALSE(launcher->canOpenProgram("unknown://"));
    EXPECT_EQ(m_opener->asked, (std::vector<std::string>{"known://", "unknown://"}));
}

/// A folder with stand-ins for the desktop's programs, written as small scripts.
class DesktopOpenerTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/opener-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // Each argument on a line of its own, in the file named after the program, which
        // appears whole.
        writeProgram("open", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                             "mv \"$0.tmp\" \"$0.args\"\n");
        writeProgram("query", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                              "mv \"$0.tmp\" \"$0.args\"\n"
                              "case \"$3\" in\n"
                              "  x-scheme-handler/known) echo known.desktop ;;\n"
                              "  x-scheme-handler/failing) echo failing.desktop; exit 3 ;;\n"
                              "esac\n");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    void writeProgram(const std::string& name, const std::string& body) {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
    }

    std::string path(const std::string& name) const { return m_folder + "/" + name; }

    /// The arguments the program recorded, waiting up to ten seconds for them.
    std::string recordedArgs(const std::string& name) const {
        const std::string file = path(name) + ".args";
        for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_folder;
};

TEST_F(DesktopOpenerTest, URLReachesTheProgramAsOneArgument) {
    lang::Ptr<pf::DesktopURLOpener> opener = new pf::DesktopURLOpener(path("open"), path("query"));
    const std::string url = "http://example.test/a;touch " + m_folder + "/pwned$(id)`id`&b=|x";
    EXPECT_TRUE(opener->open(url));
    EXPECT_EQ(recordedArgs("open"), url + "\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/pwned"));
}

TEST_F(DesktopOpenerTest, SchemeQueryNamesAnApplication) {
    lang::Ptr<pf::DesktopURLOpener> opener = new pf::DesktopURLOpener(path("open"), path("query"));
    EXPECT_TRUE(opener->canOpen("KNOWN://"));
    EXPECT_EQ(recordedArgs("query"), "query\ndefault\nx-scheme-handler/known\n");
    EXPECT_FALSE(opener->canOpen("unknown://"));
    EXPECT_FALSE(opener->canOpen("failing://"));
    EXPECT_FALSE(opener->canOpen("no-colon"));
}

TEST_F(DesktopOpenerTest, MissingProgramsAnswerFalse) {
    lang::Ptr<pf::DesktopURLOpener> opener =
        new pf::DesktopURLOpener(path("absent-open"), path("absent-query"));
    EXPECT_FALSE(opener->open("http://example.test/"));
    EXPECT_FALSE(opener->canOpen("known://"));
}

} // namespace
