// The game itself in the application shell on the headless platform: input from an event
// script reaches the game's scripts in the frames the script names.
#include "host/GameLua.h"
#include "io/detail/Roots.h"
#include "tests/common/GameFixtures.h"
#include "tests/common/ShellRun.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ShellGameTest : public testing::Test {
protected:
    iotest::TempDir m_dir;

    ShellGameTest() { gametest::copyShippedEffects(bundle()); }
    ~ShellGameTest() override {
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }

    std::string bundle() const { return m_dir / "bundle"; }

    /// Runs the game on a screen of 320 x 480 points at scale 2 through the script and
    /// returns the script global trace as the last frame left it.
    std::string play(const std::string& events) {
        return gametest::playInShell(m_dir.path(), 2.f, events);
    }
};

TEST_F(ShellGameTest, AnEventScriptsTouchesReachTheTouchTableAndTheLeftButtonInTheirFrames) {
    gametest::packBundleFile(
        bundle(), gametest::gameLogicFile(),
        gametest::quietCallbacks() +
            "trace = ''\n"
            "local frame = 0\n"
            "function update(dt)\n"
            "  local seen = {}\n"
            "  for id, p in _G.pairs(touches) do seen[#seen + 1] = p.x .. ',' .. p.y end\n"
            "  _G.table.sort(seen)\n"
            "  trace = trace .. frame .. ':' .. _G.table.concat(seen, ' ') ..\n"
            "    (keyPressed.LBUTTON and ' pressed' or '') ..\n"
            "    (keyHold.LBUTTON and ' held' or '') ..\n"
            "    (keyReleased.LBUTTON and ' released' or '') .. ';'\n"
            "  frame = frame + 1\n"
            "end\n");
    const std::string trace = play("frame 1\n"
                                   "touch down 1 10.75 20.5\n"
                                   "frame 2\n"
                                   "touch move 1 30 40.9\n"
                                   "touch down 2 100 50\n"
                                   "frame 3\n"
                                   "touch up 1 30 40.9\n"
                                   "frame 4\n"
                                   "touch up 2 100 50\n"
                                   "frame 5\n");
    // Points become pixels at the screen's scale of 2, truncated; the first finger is
    // the pointer and holds the left button until it lifts; the second only touches.
    EXPECT_EQ(trace, "0:;"
                     "1:21,41 pressed held;"
                     "2:200,100 60,81 held;"
                     "3:200,100 released;"
                     "4:;"
                     "5:;");
}

TEST_F(ShellGameTest, KeysFromTheScriptReachTheKeyTables) {
    gametest::packBundleFile(bundle(), gametest::gameLogicFile(),
                             gametest::quietCallbacks() +
                                 "trace = ''\n"
                                 "function update(dt)\n"
                                 "  trace = trace .. (keyPressed.KEY_BACK and 'p' or '') ..\n"
                                 "    (keyHold.KEY_BACK and 'h' or '') ..\n"
                                 "    (keyReleased.KEY_BACK and 'r' or '') .. '.'\n"
                                 "end\n");
    EXPECT_EQ(play("frame 1\nkey down KEY_BACK\nframe 3\nkey up KEY_BACK\nframe 4\n"), ".ph.h.r..");
}

} // namespace
