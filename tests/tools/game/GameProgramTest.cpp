// The game program as a user runs it: its help, its refusals and its default folders.
#include "Program.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class GameProgramTest : public testing::Test {
protected:
    struct Result {
        int status;
        std::string out;
        std::string err;
    };

    /// Runs the program in the test's folder "cwd", with HOME and XDG_DATA_HOME below the
    /// test's folder unless the environment given sets them.
    Result game(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
        fs::create_directories(cwd());
        std::vector<std::string> command{std::string(GAME_PROGRAM)};
        command.insert(command.end(), args.begin(), args.end());
        program::Options options;
        options.directory = cwd();
        options.output = m_dir / "stdout";
        options.error = m_dir / "stderr";
        env.push_back("HOME=" + (m_dir / "home"));
        env.push_back("XDG_DATA_HOME=" + (m_dir / "data"));
        options.environment = env;
        Result r;
        r.status = program::run(command, options);
        r.out = iotest::readFile(m_dir / "stdout");
        r.err = iotest::readFile(m_dir / "stderr");
        return r;
    }

    std::string cwd() const { return m_dir / "cwd"; }

    iotest::TempDir m_dir;
};

TEST_F(GameProgramTest, HelpSaysWhatItDoesWithDefaultsAndAnExample) {
    for (const char* option : {"--help", "-h"}) {
        const Result r = game({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_TRUE(r.err.empty()) << r.err;
        for (const char* text :
             {"usage: game ", "--frames N", "(default: 300)", "1 to 1000000", "(default: 1024x768)",
              "OpenGL ES", "--capture FILE", ".local/share/cascade", "Example: game "})
            EXPECT_NE(r.out.find(text), std::string::npos) << option << ": " << text;
    }
}

TEST_F(GameProgramTest, ABadOptionIsOneLineNamingItAndTheUsage) {
    const struct {
        std::vector<std::string> args;
        const char* line;
    } kCases[] = {
        {{"--speed", "2"}, "game: unknown option \"--speed\"\n"},
        {{"--capture", ""}, "game: --capture needs a file name\n"},
        {{"--frames", "0"}, "game: --frames needs a whole number from 1 to 1000000, not \"0\"\n"},
    };
    for (const auto& c : kCases) {
        const Result r = game(c.args);
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\nusage: game "), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(GameProgramTest, WithoutArgumentsItRunsTheBuiltBundleAndSavesInTheUsersDataFolder) {
    const struct {
        std::vector<std::string> env;
        std::string folder;
    } kCases[] = {
        {{}, m_dir / "data/cascade"},
        {{"XDG_DATA_HOME="}, m_dir / "home/.local/share/cascade"},
    };
    for (const auto& c : kCases) {
        const Result r = game({}, c.env);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(c.folder + "/settings.lua")) << c.folder;
        EXPECT_TRUE(fs::is_empty(cwd())) << "the current folder was written";
        EXPECT_NE(r.err.find("game: running 300 frames"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("settings.lua in " + c.folder + "\n"), std::string::npos) << r.err;
    }
}

TEST_F(GameProgramTest, RelativePathsAreTakenFromTheCurrentFolder) {
    const Result r = game({"--frames", "2", "--appdata", "saves", "--capture", "frame.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(cwd() + "/saves/settings.lua"));
    EXPECT_TRUE(fs::exists(cwd() + "/frame.png"));
    EXPECT_NE(r.err.find("game: wrote the last frame to " + cwd() + "/frame.png\n"),
              std::string::npos)
        << r.err;
}

TEST_F(GameProgramTest, AnAppdataFolderThatCannotBeWrittenFailsBeforeTheGameRuns) {
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(m_dir.path(), readable | fs::perms::owner_write);
    const std::string folder = m_dir / "readonly";
    fs::create_directories(folder);
    fs::permissions(folder, readable);
    fs::create_directories(cwd());
    // Root writes whatever the permissions say, so then the program runs as nobody, from
    // copies of itself and its bundle that nobody can read.
    std::vector<std::string> command;
    std::string program = GAME_PROGRAM;
    std::string bundle = (fs::path(program).parent_path() / "../../bundle").string();
    if (geteuid() == 0) {
        fs::copy(program, m_dir / "game");
        fs::copy(bundle, m_dir / "bundle", fs::copy_options::recursive);
        program = m_dir / "game";
        bundle = m_dir / "bundle";
        command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    command.insert(command.end(),
                   {program, "--frames", "2", "--bundle", bundle, "--appdata", folder});
    program::Options options;
    options.directory = cwd();
    options.error = m_dir / "stderr";
    EXPECT_EQ(program::run(command, options), 1);
    const std::string said = iotest::readFile(m_dir / "stderr");
    EXPECT_NE(said.find("game: app-data folder " + folder +
                        " cannot be written: "
                        "Permission denied\n"),
              std::string::npos)
        << said;
    EXPECT_TRUE(fs::is_empty(folder));
}

} // namespace
