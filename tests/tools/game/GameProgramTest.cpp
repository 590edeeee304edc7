// The game program as a user runs it: its help, its refusals and its default folders.
#include "tests/tools/game/GameProgram.h"
#include "Program.h"
#include "gr/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/std/FileInputStream.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts the real program as a child process whose folders all lie in one temporary folder: cwd is
// its current folder, home and data take the place of the user's own. A test can therefore see
// exactly where the program writes, and a run does not touch the settings of whoever runs the
// tests.
class GameProgramTest : public testing::Test {
protected:
    using Result = gameprogram::Result;

    /// Runs the program in the test's folder "cwd", with HOME and XDG_DATA_HOME below the
    /// test's folder unless the environment given sets them.
    Result game(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
        fs::create_directories(cwd());
        // The defaults go behind the caller's entries. The case that passes an empty XDG_DATA_HOME
        // depends on the earlier of two entries for one name taking effect.
        env.push_back("HOME=" + (m_dir / "home"));
        env.push_back("XDG_DATA_HOME=" + (m_dir / "data"));
        // The output files go to the folder above cwd, since one test expects cwd to be empty
        // after a run.
        return gameprogram::run(args, cwd(), m_dir.path(), env);
    }

    std::string cwd() const { return m_dir / "cwd"; }

    iotest::TempDir m_dir;
};

TEST_F(GameProgramTest, HelpSaysWhatItDoesWithDefaultsAndAnExample) {
    for (const char* option : {"--help", "-h"}) {
        const Result r = game({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_TRUE(r.err.empty()) << r.err;
        for (const char* text : {"usage: game ", "--frames N", "(default: 300)", "1 to 1000000",
                                 "(default: 1024x768)", "OpenGL ES", "--capture FILE",
                                 "ALSOFT_DRIVERS", ".local/share/cascade", "Example: game "})
            EXPECT_NE(r.out.find(text), std::string::npos) << option << ": " << text;
    }
}

TEST_F(GameProgramTest, ABadOptionIsOneLineNamingItAndTheUsage) {
    // Each expected line includes its newline, so the message must end there with nothing added.
    // The frame count 0 lies just below the lowest value allowed, 1.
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
    // By default the program gets XDG_DATA_HOME as the data folder and saves in data/cascade. An
    // empty XDG_DATA_HOME counts as unset, so the second case falls back to .local/share/cascade
    // below HOME.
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
        // No --frames was given, so 300 is the default that the help text names.
        EXPECT_NE(r.err.find("game: running 300 frames"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("settings.lua in " + c.folder + "\n"), std::string::npos) << r.err;
    }
}

TEST_F(GameProgramTest, RelativePathsAreTakenFromTheCurrentFolder) {
    const Result r = game({"--frames", "2", "--appdata", "saves", "--capture", "frame.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(cwd() + "/saves/settings.lua"));
    EXPECT_TRUE(fs::exists(cwd() + "/frame.png"));
    // The option was relative, but the message gives the full path.
    EXPECT_NE(r.err.find("game: wrote the last frame to " + cwd() + "/frame.png\n"),
              std::string::npos)
        << r.err;
}

TEST_F(GameProgramTest, AnAppdataFolderThatCannotBeWrittenFailsBeforeTheGameRuns) {
    // Read and search permission for everyone and write permission for no one, which is mode 0555.
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    // The test's folder becomes 0755: its owner can still create things in it, and another user
    // can pass through it to the copies made below.
    fs::permissions(m_dir.path(), readable | fs::perms::owner_write);
    const std::string folder = m_dir / "readonly";
    fs::create_directories(folder);
    fs::permissions(folder, readable);
    // This test starts the program without game(), so it has to create the current folder itself.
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
        // setpriv changes the user and group, drops the supplementary groups, and then runs the
        // command that follows its options.
        command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    // For an ordinary user command is still empty here, so the program itself comes first; for
    // root it lands behind the setpriv options.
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
    // Not even a trial file may be left behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

// The game in a window on its own X server until SIGTERM ends it: a screenshot taken while
// it runs shows the frame that it captures at its end. The resource fixture's game draws
// the same frame every time, so the two can be compared.
TEST_F(GameProgramTest, InAWindowTheScreenShowsTheGamesFrame) {
    // The folder must exist first, because the recursive copy creates the bundle folder but not
    // its parents.
    fs::create_directories(cwd());
    gameprogram::resourceFixtureBundle(cwd(), "bundle");
    // Starts the game in the background and takes a screenshot every 0.05 seconds, up to 200
    // times, until the middle pixel is white, the sign that the frame is on the screen. A failed
    // screenshot only costs one round. If white never appears the script still goes on, and the
    // comparison below decides. The last screenshot is converted before the signal is sent, while
    // the window still exists.
    const std::string script =
        "\"$1\" --window --size 320x240 --dt 0.016667 --appdata saves --capture frame.png "
        "--bundle bundle &\n"
        "game=$!\n"
        "i=0\n"
        "while [ $i -lt 200 ]; do\n"
        "  i=$((i + 1)); sleep 0.05\n"
        "  xwd -root -silent > screen.xwd || continue\n"
        "  # The window sits in the middle of the 640 x 480 screen.\n"
        "  pixel=$(convert screen.xwd -format '%[fx:int(255*p{320,240}.r)],"
        "%[fx:int(255*p{320,240}.g)],%[fx:int(255*p{320,240}.b)]' info:)\n"
        "  [ \"$pixel\" = 255,255,255 ] && break\n"
        "done\n"
        "convert screen.xwd screen.png\n"
        "kill -TERM $game\n"
        "wait $game\n"
        "echo $? > status\n";
    program::Options options;
    options.directory = cwd();
    options.output = m_dir / "stdout";
    options.error = m_dir / "stderr";
    options.environment = {"HOME=" + (m_dir / "home")};
    // The game's own status goes to a file: xvfb-run answers for itself when its clean-up
    // fails.
    program::run({"xvfb-run", "-a", "-n", "81", "-s", "-screen 0 640x480x24", "sh", "-c", script,
                  "sh", GAME_PROGRAM},
                 options);
    // A shell reports an end by signal as 128 plus the signal's number, so SIGTERM, which is 15,
    // gives 143.
    const std::string said = iotest::readFile(m_dir / "stderr");
    // SIGTERM ended the frames; the game shut down and saved as usual.
    EXPECT_EQ(iotest::readFile(cwd() + "/status"), "143\n") << said;
    EXPECT_NE(said.find("game: running until the window is closed in a window at 320x240"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("game: stopped by SIGTERM after "), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(cwd() + "/saves/settings.lua"));

    // Reads a PNG into one 32-bit word per pixel, with rows packed at width * 4 bytes. The top
    // byte of a word is the alpha, which the comparisons below rely on.
    const auto read = [](const std::string& path, int& width, int& height) {
        lang::Ptr<io::InputStream> in = new io::FileInputStream(path);
        img::ImageReader png(in, io::FileFormat::PNG);
        width = png.surfaceWidth();
        height = png.surfaceHeight();
        std::vector<uint32_t> pixels(std::size_t(width) * std::size_t(height));
        png.readSurface(pixels.data(), width * 4, width, height,
                        gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8), nullptr,
                        gr::SurfaceFormat());
        return pixels;
    };
    int frameWidth = 0, frameHeight = 0, screenWidth = 0, screenHeight = 0;
    const std::vector<uint32_t> frame = read(cwd() + "/frame.png", frameWidth, frameHeight);
    const std::vector<uint32_t> screen = read(cwd() + "/screen.png", screenWidth, screenHeight);
    // The loops below index with fixed widths and heights, so a picture of another size has to
    // stop the test here, before anything is read outside the vectors.
    ASSERT_EQ(frameWidth, 320);
    ASSERT_EQ(frameHeight, 240);
    ASSERT_EQ(screenWidth, 640);
    ASSERT_EQ(screenHeight, 480);
    // The window is centred; around it the screen is the server's black.
    int differing = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The margins are (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120, so frame pixel 0,0
            // is at 160,120 on the screen and the last one, 319,239, is at 479,359.
            const uint32_t shown = screen[std::size_t(y + 120) * 640 + std::size_t(x + 160)];
            // Sets the screenshot's alpha to opaque, so that only colour can differ there, and
            // adds 1 for each mismatch. Counting gives one failure with a total instead of up to
            // 76800 separate ones.
            differing += (shown | 0xFF000000u) != frame[std::size_t(y) * 320 + std::size_t(x)];
        }
    }
    EXPECT_EQ(differing, 0);
    // Pixel 10,10 lies outside the window and must be black, which shows that the window does not
    // cover the whole screen.
    EXPECT_EQ(screen[std::size_t(10) * 640 + 10] | 0xFF000000u, 0xFF000000u);
}

} // namespace
