/*
 * Runs the real game in the test process on small bundles built from Lua strings, then judges each
 * run by its exit code, its two output streams, the analytics events and the settings file it
 * saved. The fixture owns a temporary folder with the bundle and the app data, and hooks the sleep
 * call and the analytics observer for the length of a test. A fixture test usually writes a
 * script, fills an Options, calls run() and then reads back what the script stored in `settings`,
 * since the run's own Lua state is not at hand afterwards. The remaining tests call the option
 * parser and the default app-data lookup directly, without a game.
 */
#include "GameRunner.h"

#include "Preflight.h"
#include "data/DataCipher.h"
#include "flurry/iOS/AnalyticsClient.h"
#include "gr/SurfaceFormat.h"
#include "host/GameApp.h"
#include "img/ImageReader.h"
#include "io/detail/Roots.h"
#include "io/std/FileInputStream.h"
#include "lang/Exception.h"
#include "lang/Thread.h"
#include "lua/LuaState.h"
#include "tests/common/GameFixtures.h"
#include "tests/io/TestFiles.h"
#include "tests/support/LoadedLibraries.h"

#include <box2d/b2_common.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using gamerunner::Options;

// Has usleep's signature so that it can take its place in lang::Thread's call table; 0 is usleep's
// value for success, so callers carry on as if the time had passed.
int ignoreSleep(useconds_t) {
    return 0;
}

/// Runs the game in this process on a bundle the test makes, with the crash pause
/// skipped and the analytics events kept.
class GameRunnerTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so bundle and saves start afresh there.
    // Within one test they persist from run to run unless the test removes them.
    iotest::TempDir m_dir;
    // Grows over the whole test: run() does not empty it, so a test that counts events counts
    // those of its earlier runs too.
    std::vector<gametest::Event> m_events;
    /// The game's log and the runner's own lines of the last run.
    std::string m_log;
    std::string m_said;

    // The old sleep function is stored in the initializer list, before the body overwrites the
    // table entry; the other way round the destructor would put ignoreSleep back.
    GameRunnerTest() : m_savedSleep(lang::Thread::systemCalls().usleep) {
        lang::Thread::systemCalls().usleep = ignoreSleep;
        // The observer keeps a pointer to this fixture, so it must be taken off again before the
        // fixture goes.
        flurry::AnalyticsClient::setObserver(
            [this](const std::string& name, const std::map<std::string, std::string>& params) {
                m_events.push_back({name, params});
            });
        // A bundle without its shader folder is refused before the game starts, so the effects are
        // put in place here and a test has just the game logic to add.
        gametest::copyShippedEffects(bundle());
    }
    ~GameRunnerTest() override {
        flurry::AnalyticsClient::setObserver({});
        lang::Thread::systemCalls().usleep = m_savedSleep;
        // Both paths belong to the process, not to the fixture, and must not go on naming this
        // test's folders when another test starts.
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }

    std::string bundle() const { return m_dir / "bundle"; }
    std::string appdata() const { return m_dir / "appdata"; }

    /// A game logic that keeps a trace of the script hooks, the device model and the
    /// screen in the saved settings.
    void writeTracingGame(const std::string& extra = "") {
        // The trace is emptied at each launch while `launches` counts on from the saved value.
        // createStartUpAssets has to run before the first hook, because mark() appends to
        // settings.trace and would fail on nil in a first launch. `extra` comes last in the same
        // chunk: a function it defines replaces the one above, and it can still call the local
        // mark().
        gametest::packBundleFile(
            bundle(), gametest::gameLogicFile(),
            gametest::quietCallbacks() +
                "function createStartUpAssets()\n"
                "  setPhysicsEnabled(true)\n"
                "  settings.trace = ''\n"
                "  settings.launches = (settings.launches or 0) + 1\n"
                "  settings.model = deviceModel\n"
                "  settings.size = screenWidth .. 'x' .. screenHeight\n"
                "end\n"
                "local function mark(s) settings.trace = settings.trace .. s end\n"
                "function gameResumed() mark('G') end\n"
                "function gamePaused() mark('P') end\n"
                "function applyForcesAtPhysicsStep() mark('A') end\n"
                "function removeBlocks() mark('R') end\n"
                "function clearLuaForceFunctions() mark('C') end\n"
                "function update(dt) mark('U') end\n" +
                extra);
    }

    // Takes the options by value, so filling in the default folders leaves the caller's copy as it
    // was and the same Options can be used for a second run. The runner's own lines arrive on
    // stderr and the game's log on stdout, which is how the tests tell the two apart. Each call
    // replaces the texts of the run before.
    int run(Options options) {
        if (options.bundle.empty())
            options.bundle = bundle();
        if (options.appdata.empty())
            options.appdata = appdata();
        // GoogleTest allows one capture per stream at a time, so both must be collected before the
        // next run begins.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = gamerunner::run(options);
        m_said = testing::internal::GetCapturedStderr();
        m_log = testing::internal::GetCapturedStdout();
        return code;
    }

    /// The files the last run left in the app-data folder.
    std::vector<std::string> savedFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        // With an error code the iterator of a missing folder equals the end iterator instead of
        // throwing, so a run that never made its app-data folder yields an empty list.
        for (const auto& entry : std::filesystem::directory_iterator(appdata(), ec))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Reads from whatever app-data path is set at the moment; savedSettings() points that path at
    // this test's folder first. The table lives in the fixture's own Lua state, so it does not
    // depend on the state of the finished run.
    lua::LuaTable settings() { return gametest::readSavedTable(m_lua.ptr(), "settings.lua"); }

    /// The saved settings as the game reads them, from this test's app-data folder.
    lua::LuaTable savedSettings() {
        // Kept as a copy, because the path it came from is about to be changed and has to be put
        // back after the read.
        const std::string saved = io::detail::appdataPath();
        io::detail::setAppdataPath(appdata());
        lua::LuaTable table = settings();
        io::detail::setAppdataPath(saved);
        return table;
    }

    /// Runs the bundle three times from an empty app-data folder for that many frames of
    /// a thirtieth of a second; for each run, the numbers of the saved settings' list.
    std::vector<std::vector<float>> numbersOfThreeRuns(int frames, const char* list) {
        // Comparing three whole runs within one process also catches state that leaks from one run
        // into the next, such as a counter or a cache that is not reset.
        std::vector<std::vector<float>> runs;
        for (int round = 0; round < 3; ++round) {
            // Without this the later rounds would start from the settings of the round before, and
            // a list left over from it could hide a run that wrote none.
            std::filesystem::remove_all(appdata());
            Options options;
            options.frameTime = 1.0 / 30.0;
            options.frames = frames;
            EXPECT_EQ(run(options), 0) << m_log;
            const lua::LuaTable numbers = savedSettings().getTable(list);
            std::vector<float> values;
            // Lua lists start at 1 and the vector at 0, so the list's first number ends up at
            // values[0].
            for (int i = 1; i <= numbers.size(); ++i)
                values.push_back(numbers.getNumber(i));
            runs.push_back(values);
        }
        return runs;
    }

private:
    int (*m_savedSleep)(useconds_t);
    // Separate from the state a run creates, and kept for the whole test so that tables read from
    // saved files stay usable.
    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
};

// The letters give the order: G when the game resumes at start, A and R for a fixed physics step,
// C and U once per frame, P when it pauses at shutdown. That P is found in the saved file shows
// that the settings are written after gamePaused.
TEST_F(GameRunnerTest, TheScriptHooksRunAroundEachFixedStepOfEveryFrame) {
    writeTracingGame();
    // Time left over is carried to the next frame: with 0.02 s the first frame has no step (CU),
    // and the 0.04 s gathered by the second gives one (ARCU). A frame time of zero still runs C
    // and U but no step.
    const struct {
        double frameTime;
        int frames;
        const char* trace;
    } kCases[] = {
        {0.05, 1, "GARCUP"},
        {0.1, 1, "GARARCUP"},
        // The driver clamps a long frame to 0.1 s.
        {5.0, 1, "GARARCUP"},
        {0.02, 2, "GCUARCUP"},
        {0.0, 2, "GCUCUP"},
    };
    for (const auto& c : kCases) {
        std::filesystem::remove_all(appdata());
        Options options;
        options.frameTime = c.frameTime;
        options.frames = c.frames;
        ASSERT_EQ(run(options), 0) << m_log;
        EXPECT_EQ(savedSettings().getString("trace"), c.trace) << c.frameTime;
    }
}

// Guards the repeatability of the simulation. The comparison is exact on purpose, since a
// tolerance would let small differences through that grow with each further step.
TEST_F(GameRunnerTest, APhysicsRunEndsInTheSamePlaceEveryTime) {
    // A ball and a wedge thrown into a stack of boxes; after the 300th fixed step the
    // game logic keeps where each body is and how it is turned.
    gametest::packBundleFile(
        bundle(), gametest::gameLogicFile(),
        gametest::quietCallbacks() +
            "function createStartUpAssets()\n"
            "  setPhysicsEnabled(true)\n"
            "  steps = 0\n"
            "  objects.world = {}\n"
            "  createCircle('ball', '', -10, 0.2, 0.5, 2, 0.4, 0.3, true, false, 1)\n"
            "  setVelocity('ball', 15, 0.4)\n"
            "  setAngularVelocity('ball', 3)\n"
            "  clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0.5, 1)\n"
            "  createPolygon('wedge', '', 3, 4, 0, 0, 1, 0.5, 0.2, true, false, 3)\n"
            "  setVelocity('wedge', -1, -2)\n"
            "  names = {'ball', 'wedge'}\n"
            "  for row = 0, 3 do\n"
            "    for col = 0, 3 - row do\n"
            "      local name = 'box' .. row .. col\n"
            "      createBox(name, '', col * 1.05 + row * 0.5, -row * 1.05, 1, 1, 1, 0.6, 0.1,"
            " true, false, 2)\n"
            "      names[#names + 1] = name\n"
            "    end\n"
            "  end\n"
            "end\n"
            "function removeBlocks()\n"
            "  steps = steps + 1\n"
            "  if steps ~= 300 then return end\n"
            "  local out = {}\n"
            "  for i = 1, #names do\n"
            "    local x, y = getWorldPoint(names[i], 0, 0)\n"
            "    local ax, ay = getWorldPoint(names[i], 1, 0)\n"
            "    out[#out + 1] = x\n"
            "    out[#out + 1] = y\n"
            "    out[#out + 1] = ax\n"
            "    out[#out + 1] = ay\n"
            "  end\n"
            "  settings.positions = out\n"
            "end\n");
    // Twenty frames more than the 300 steps the script waits for, so the positions are stored even
    // if a few frames run no step through rounding of the time.
    const std::vector<std::vector<float>> runs = numbersOfThreeRuns(320, "positions");
    // The bodies are the ball, the wedge and 4 + 3 + 2 + 1 = 10 boxes, each with four numbers: x
    // and y of its origin, then x and y of its local point (1, 0), which shows how it is turned.
    // The assertion also protects the indexing below from a list that came back short.
    ASSERT_EQ(runs[0].size(), 12u * 4u);
    // Bit for bit the same each time.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
    // And something happened: the ball went on and boxes of the stack were hit.
    EXPECT_GT(runs[0][0], -10.f + 5.f);
    // Index 8 is the first box, after four numbers each for ball and wedge, and i + 1 is its y.
    // The rows began at multiples of 1.05, so a box counts as moved when its y is over 0.01 from
    // the nearest one: -1.05 gives 0, while -1.30 rounds to row -1 and is 0.25 off.
    int moved = 0;
    for (std::size_t i = 8; i < runs[0].size(); i += 4)
        moved += std::fabs(runs[0][i + 1] - std::round(runs[0][i + 1] / 1.05f) * 1.05f) > 0.01f;
    EXPECT_GT(moved, 0);
}

// Covers the whole damage path: the contact calls projectileCollision, the broken block's name
// appears in deadBlocks, and removeBlocks takes the body out of the world on a fixed step. The
// script itself adds nothing to deadBlocks. Clearing the current key while pairs() walks the table
// is allowed in Lua; adding new keys there would not be.
TEST_F(GameRunnerTest, AProjectileBreaksABlockOfATowerTheSameWayEveryTime) {
    // A heavy ball thrown along the ground into a tower of three blocks: it breaks the
    // lowest one and goes through, the block above falls and the fall scores.
    gametest::packBundleFile(
        bundle(), gametest::gameLogicFile(),
        gametest::quietCallbacks() +
            "function createStartUpAssets()\n"
            "  setPhysicsEnabled(true)\n"
            "  setWorldGravity(0, -10)\n"
            "  steps = 0\n"
            "  hits = 0\n"
            "  dead = ''\n"
            "  objects.world = {}\n"
            "  objects.joints = {}\n"
            "  deadBlocks = {}\n"
            "  scoreTable = {blocks = {score = 0}}\n"
            "  worldAttributes = {scoreDamageMultiplier = 10}\n"
            "  blockTable.damageFactors = {ball = {damageMultiplier = {}, velocityMultiplier = "
            "{}}}\n"
            "  blockTable.blocks.ball = {material = 'rubber'}\n"
            "  blockTable.blocks.crate = {material = 'wood'}\n"
            "  blockTable.blocks.floor = {material = 'rock'}\n"
            "  createBox('ground', '', 0, -1, 40, 1, 0, 0.6, 0, true, false, 0)\n"
            "  objects.world.ground.definition = 'floor'\n"
            "  for i = 0, 2 do\n"
            "    local name = 'block' .. i\n"
            "    createBox(name, '', 5, i, 1, 1, 5, 0.6, 0, true, false, 2)\n"
            "    objects.world[name].definition = 'crate'\n"
            "    objects.world[name].material = 'wood'\n"
            "    objects.world[name].strength = 3\n"
            "  end\n"
            "  createCircle('ball', '', -5, -0.2, 0.3, 5, 0.2, 0, true, true, 1)\n"
            "  setActive('ball', true)\n"
            "  setLinearDamping('ball', 0)\n"
            "  setVelocity('ball', 30, 0)\n"
            "  objects.world.ball.definition = 'ball'\n"
            "  objects.world.ball.damageFactors = 'ball'\n"
            "end\n"
            "function projectileCollision(p, o, impact, damage)\n"
            "  if o == 'block0' then hits = hits + 1 hitImpact = impact hitDamage = damage end\n"
            "end\n"
            "function removeBlocks()\n"
            "  steps = steps + 1\n"
            "  for name in _G.pairs(deadBlocks) do\n"
            "    dead = dead .. name .. ';'\n"
            "    removeObject(name)\n"
            "    deadBlocks[name] = nil\n"
            "  end\n"
            "  if steps ~= 120 then return end\n"
            "  local bx, by = getWorldPoint('ball', 0, 0)\n"
            "  local fx, fy = getWorldPoint('block1', 0, 0)\n"
            "  settings.result = {scoreTable.blocks.score, hits, hitImpact, hitDamage,\n"
            "    objects.world.block1.strength, bx, by, fx, fy}\n"
            "  settings.dead = dead\n"
            "end\n");
    // At 30 units a second the ball needs about ten frames to reach the tower, which leaves most
    // of the 120 steps for the upper blocks to fall. The ten extra frames make sure that step 120
    // is reached.
    const std::vector<std::vector<float>> runs = numbersOfThreeRuns(130, "result");
    // Read from the last of the three runs. The script appends each removed name, so the exact
    // match also says that neither of the upper blocks broke and that block0 was removed once.
    EXPECT_EQ(savedSettings().getString("dead"), "block0;");
    // The order is that of the script's list: score, hits, impact, damage, strength of block1,
    // then x and y of the ball and x and y of block1, at indexes 0 to 8.
    ASSERT_EQ(runs[0].size(), 9u);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
    // Density times the area of the circle of radius 0.3: 5 * pi * 0.09 is about 1.414. At speed
    // 30, divided by 10, the impact can be at most about 4.24, which is enough to exceed the
    // block's strength of 3.
    const float mass = 5.f * b2_pi * 0.09f;
    EXPECT_GT(runs[0][0], 0.f) << "the fall scored";
    EXPECT_EQ(runs[0][1], 1.f) << "one hit";
    // The ball's momentum over 10 (a little less once it rolls), above the block's
    // strength, and the block's whole strength as the damage.
    EXPECT_LE(runs[0][2], mass * 30.f / 10.f);
    EXPECT_GT(runs[0][2], 3.f);
    EXPECT_EQ(runs[0][3], 3.f);
    EXPECT_LT(runs[0][4], 3.f) << "the fallen block was hurt";
    // Block0 stood centred on x = 5 with width 1, so 5.5 is its far side.
    EXPECT_GT(runs[0][5], 5.5f) << "the ball went through";
    // Block1 began at y = 1, and resting in the place of block0 puts it near 0; 0.5 lies halfway
    // between.
    EXPECT_LT(runs[0][8], 0.5f) << "the block above fell";
}

// The app data is kept between the two cases. That does no harm here, because the script
// overwrites model and size at each launch.
TEST_F(GameRunnerTest, TheDeviceModelFollowsTheContextSize) {
    writeTracingGame();
    const struct {
        int width;
        int height;
        const char* model;
    } kCases[] = {{960, 640, "iphone4"}, {1024, 768, "iphone"}};
    for (const auto& c : kCases) {
        Options options;
        options.width = c.width;
        options.height = c.height;
        options.frames = 1;
        ASSERT_EQ(run(options), 0) << m_log;
        const lua::LuaTable saved = savedSettings();
        EXPECT_EQ(saved.getString("model"), c.model);
        EXPECT_EQ(saved.getString("size"),
                  std::to_string(c.width) + "x" + std::to_string(c.height));
    }
}

// The first run finds no saved count and stores 1; the second reads that 1 and stores 2. A result
// of 1 would mean that either the save or the load was lost.
TEST_F(GameRunnerTest, SettingsSavedAtShutdownAreReadAtTheNextStart) {
    writeTracingGame();
    Options options;
    options.frames = 2;
    ASSERT_EQ(run(options), 0) << m_log;
    ASSERT_EQ(run(options), 0) << m_log;
    EXPECT_EQ(savedSettings().getNumber("launches"), 2.f);
}

// The failing update replaces the tracing one. Five frames are asked for, so a run that went on
// after the error would show up as more than one event.
TEST_F(GameRunnerTest, AnErrorInTheScriptsUpdateIsOneCrashEventAndAFailedRun) {
    writeTracingGame("function update() _G.error('the update broke') end\n");
    Options options;
    options.frames = 5;
    EXPECT_EQ(run(options), 1);
    EXPECT_NE(m_log.find("Exception from game: "), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("the update broke"), std::string::npos) << m_log;
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].name, "Game crashed");
    EXPECT_NE(m_events[0].params.at("exception").find("the update broke"), std::string::npos);
    // The app must be torn down on the crash path as well, since further runs follow in this same
    // process.
    EXPECT_FALSE(framework::App::initialized());
}

// The constructor has already copied the effects, so the game logic is the one thing this bundle
// lacks and the message must name it.
TEST_F(GameRunnerTest, ABundleWithoutGameLogicFailsBeforeTheGameStarts) {
    Options options;
    EXPECT_EQ(run(options), 1);
    EXPECT_NE(
        m_said.find(bundle() + "/" + gamerunner::kGameLogicFile + ": No such file or directory"),
        std::string::npos)
        << m_said;
    EXPECT_TRUE(savedFiles().empty());
    EXPECT_FALSE(framework::App::initialized());
}

// Each case spoils one thing in an otherwise fresh setup and expects the runner to stop with exit
// code 1 and a message that names the path or option at fault, before a game or a save exists.
TEST_F(GameRunnerTest, WhatCannotRunIsReportedBeforeAnythingIsSaved) {
    namespace fs = std::filesystem;
    const std::string logic = bundle() + "/" + gamerunner::kGameLogicFile;
    std::vector<uint8_t> notAnArchive;
    // Sixty-four equal bytes encrypted with the bundle key: deciphering succeeds but yields no
    // archive, which separates this case from the one with a wrong key.
    ASSERT_TRUE(encrypt(getStaticKey(), std::vector<uint8_t>(64, 7), notAnArchive));
    const struct {
        const char* what;
        std::function<void(Options&)> arrange;
        std::string said;
    } kCases[] = {
        {"no bundle folder", [&](Options& o) { o.bundle = m_dir / "nowhere"; },
         "bundle folder " + (m_dir / "nowhere") + ": No such file or directory"},
        {"a file as bundle",
         [&](Options& o) {
             iotest::writeFile(m_dir / "file", "x");
             o.bundle = m_dir / "file";
         },
         "bundle " + (m_dir / "file") + " is not a folder"},
        {"the unbuilt source",
         [&](Options&) { iotest::writeFile(logic, "function update() end\n"); },
         logic + " is plain Lua text, not a packed bundle file: " + bundle() +
             " looks like the unbuilt source folder"},
        {"another key",
         [&](Options&) { iotest::writeFile(logic, std::string("\x01\x02\xff\x00", 4) + "xyz"); },
         logic + " does not decipher with the bundle key"},
        {"not an archive",
         [&](Options&) {
             iotest::writeFile(logic, std::string(notAnArchive.begin(), notAnArchive.end()));
         },
         logic + " deciphers but does not open as a packed script: "},
        {"no effects",
         [&](Options&) {
             writeTracingGame();
             fs::remove_all(bundle() + "/" + gamerunner::kShaderFolder);
         },
         "bundle " + bundle() + " has no " + gamerunner::kShaderFolder + " folder"},
        {"a capture in a missing folder",
         [&](Options& o) {
             writeTracingGame();
             o.capture = m_dir / "missing/frame.png";
         },
         "--capture " + (m_dir / "missing/frame.png") + ": folder " + (m_dir / "missing") +
             ": No such file or directory"},
        {"a capture of an unknown kind",
         [&](Options& o) {
             writeTracingGame();
             o.capture = m_dir / "frame.gif";
         },
         "--capture " + (m_dir / "frame.gif") + ": the name must end in .png, .jpg or .raw"},
        {"a folder as capture",
         [&](Options& o) {
             writeTracingGame();
             o.capture = m_dir.path();
         },
         "--capture " + m_dir.path() + " is a folder"},
        {"an app-data folder below a file",
         [&](Options& o) {
             writeTracingGame();
             iotest::writeFile(m_dir / "plain", "x");
             o.appdata = m_dir / "plain/appdata";
         },
         "cannot make the app-data folder " + (m_dir / "plain/appdata") + ": Not a directory"},
        {"a size beyond the GL limit",
         [&](Options& o) {
             writeTracingGame();
             // Any width beyond the GL limit would do, and this constant is merely a large number
             // at hand. The height stays at its default of 768, hence the x768 in the message. The
             // expected text stops before the limit itself, as that depends on the system.
             o.width = gamerunner::kMaxFrames;
         },
         "--size " + std::to_string(gamerunner::kMaxFrames) +
             "x768 is larger than this system's OpenGL ES limit of "},
    };
    for (const auto& c : kCases) {
        // Bundle and app data are rebuilt for each case, so a file left by one case cannot decide
        // the next. This must come before arrange(), which may write into the bundle or remove the
        // effects again.
        fs::remove_all(bundle());
        fs::remove_all(appdata());
        gametest::copyShippedEffects(bundle());
        Options options;
        options.frames = 2;
        c.arrange(options);
        EXPECT_EQ(run(options), 1) << c.what;
        EXPECT_NE(m_said.find("game: " + c.said), std::string::npos) << c.what << "\n" << m_said;
        // Tells a refusal by the runner from a game that started and then crashed, as both end
        // with code 1.
        EXPECT_EQ(m_log.find("Exception from game"), std::string::npos) << c.what;
        EXPECT_TRUE(savedFiles().empty()) << c.what;
        EXPECT_FALSE(framework::App::initialized()) << c.what;
    }
}

// Pins the wording of the runner's report, with the default size of 1024x768 and the saved files
// in alphabetical order. A new save file in the game means a new name in this list.
TEST_F(GameRunnerTest, ARunSaysWhatItRanAndWrote) {
    writeTracingGame();
    Options options;
    options.frames = 4;
    options.capture = m_dir / "frame.png";
    ASSERT_EQ(run(options), 0) << m_said;
    EXPECT_NE(m_said.find("game: running 4 frames at 1024x768 on " + bundle() + ", app data in " +
                          appdata() + "\n"),
              std::string::npos)
        << m_said;
    EXPECT_NE(m_said.find("game: ran 4 frames in "), std::string::npos) << m_said;
    EXPECT_NE(
        m_said.find(
            "game: saved analytics.jsonl, bi_data.lua, episodepurchases.lua, gamepurchases.lua, "
            "grallopurchases.lua, highscores.lua, settings.lua in " +
            appdata() + "\n"),
        std::string::npos)
        << m_said;
    EXPECT_NE(m_said.find("game: wrote the last frame to " + options.capture + "\n"),
              std::string::npos)
        << m_said;
    // The runner's lines stay out of the game's log.
    EXPECT_EQ(m_log.find("game: "), std::string::npos) << m_log;
}

// Checked after the run, not before it, so that a library loaded on demand while the game starts
// or draws is counted.
TEST_F(GameRunnerTest, AHeadlessRunLoadsNoneOfTheWindowWebAndHttpLibraries) {
    if (testsupport::kLibrariesLoadedAtStart)
        GTEST_SKIP() << "this build links them at start";
    writeTracingGame();
    Options options;
    options.frames = 4;
    ASSERT_EQ(run(options), 0) << m_said;
    for (const char* library : {"libSDL2", "libcurl.so", "libglib-2.0.so", "libwebkit2gtk"})
        EXPECT_FALSE(testsupport::isMapped(library)) << library;
}

// The global `moved` limits the swap to the first update. Without it the second frame would try
// the rename again, the assert would raise an error, and the run would fail through the crash path
// instead of through the saves.
TEST_F(GameRunnerTest, ASaveThatFailsAtShutdownFailsTheRun) {
    // The script takes the app-data folder away and leaves a file in its place, so no
    // save can be opened at shutdown.
    writeTracingGame("function update(dt)\n"
                     "  if not moved then\n"
                     "    moved = true\n"
                     "    _G.assert(_G.os.rename('" +
                     appdata() + "', '" + (m_dir / "moved") +
                     "'))\n"
                     "    _G.assert(_G.io.open('" +
                     appdata() +
                     "', 'w')):close()\n"
                     "  end\n"
                     "end\n");
    Options options;
    options.frames = 2;
    EXPECT_EQ(run(options), 1) << m_said;
    EXPECT_NE(m_log.find("Unable to save settings.lua\n"), std::string::npos) << m_log;
    EXPECT_NE(m_said.find(" could not be saved at shutdown"), std::string::npos) << m_said;
}

// Each new table refers to the one before it, so the garbage collector can free none of them and
// the limit is certain to be hit. `before` is set ahead of the loop; finding it in the file proves
// that saving still works while the script's memory is full.
TEST_F(GameRunnerTest, AScriptThatAllocatesWithoutBoundEndsThroughTheCrashPathWithSaves) {
    // A chain of small tables held by a global fills the memory to its last bytes and
    // still holds it at shutdown.
    writeTracingGame("function update(dt)\n"
                     "  settings.before = 'kept'\n"
                     "  while true do hoard = {hoard} end\n"
                     "end\n");
    Options options;
    options.frames = 3;
    // A small limit in megabytes, so that the loop reaches it quickly.
    options.luaMemory = 16;
    EXPECT_EQ(run(options), 1) << m_said;
    EXPECT_NE(m_log.find("Exception from game: not enough memory"), std::string::npos) << m_log;
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].name, "Game crashed");
    EXPECT_EQ(m_log.find("Unable to save"), std::string::npos) << m_log;
    EXPECT_EQ(savedSettings().getString("before"), "kept");
    // The limit was the run's only.
    EXPECT_EQ(lua::LuaState::defaultMemoryLimit(), size_t{LUA_MEMORY_LIMIT_MB} << 20);
}

// run() keeps this thread busy until the game ends, so a second thread has to send the signal. It
// waits for the marker file, which proves that the frames are under way and the runner's handlers
// are in place.
TEST_F(GameRunnerTest, AStopSignalEndsTheFramesAndTheGameShutsDownAndSaves) {
    const struct {
        int signal;
        const char* name;
    } kCases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
    const std::string marker = m_dir / "fifth-frame";
    for (const auto& c : kCases) {
        std::filesystem::remove_all(appdata());
        // A marker left from the case before would make the sender fire at once, possibly before
        // the handlers are installed.
        std::filesystem::remove(marker);
        // At its fifth frame the script leaves a mark; the signal follows it from outside.
        writeTracingGame("function update(dt)\n"
                         "  settings.frames = (settings.frames or 0) + 1\n"
                         "  if settings.frames == 5 then _G.io.open('" +
                         marker +
                         "', 'w'):close() end\n"
                         "end\n");
        std::atomic<bool> done{false};
        std::thread sender([&] {
            // `done` also ends the wait when the run finishes without reaching its fifth frame;
            // otherwise join() would hang.
            while (!done && !std::filesystem::exists(marker))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Once the run is over its handlers are gone, and a signal sent then would end the
            // test process itself.
            if (!done)
                kill(getpid(), c.signal);
        });
        Options options;
        // Far more frames than can pass before the signal arrives, so that ending early is visible
        // in the saved count.
        options.frames = 5000;
        const int code = run(options);
        done = true;
        sender.join();
        // The shell's convention for a process ended by a signal: 128 + 2 = 130 for SIGINT and 128
        // + 15 = 143 for SIGTERM.
        EXPECT_EQ(code, 128 + c.signal) << c.name << m_said;
        EXPECT_NE(m_said.find(std::string("game: stopped by ") + c.name + " after "),
                  std::string::npos)
            << m_said;
        EXPECT_FALSE(framework::App::initialized());
        const float frames = savedSettings().getNumber("frames");
        EXPECT_GE(frames, 5.f) << c.name;
        EXPECT_LT(frames, 5000.f) << c.name;
    }
    // The runner's handlers are gone once it returns.
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        // With a null new action, sigaction changes nothing and just reports the handler now in
        // place.
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}

// Each run in the process makes a context of its own; every capture shows the frame
// cleared to the game's background colour (white until a script sets one).
TEST_F(GameRunnerTest, TheLastFrameIsCapturedAsAPNGOfTheContextSize) {
    writeTracingGame();
    // The second round shows that a new context draws and captures as well as the first did. It
    // writes to the same file name, so it also covers replacing an existing capture.
    for (int runs = 1; runs <= 2; ++runs) {
        Options options;
        options.frames = 3;
        options.width = 960;
        options.height = 640;
        options.capture = m_dir / "frame.png";
        ASSERT_EQ(run(options), 0) << m_log;
        lang::Ptr<io::InputStream> in = new io::FileInputStream(options.capture);
        img::ImageReader png(in, io::FileFormat::PNG);
        ASSERT_EQ(png.surfaceWidth(), 960);
        ASSERT_EQ(png.surfaceHeight(), 640);
        // Four bytes a pixel with no padding between rows, which matches the row length of 960 * 4
        // passed to readSurface.
        std::vector<uint8_t> rgba(size_t(960) * 640 * 4);
        const gr::SurfaceFormat abgr(gr::SurfaceFormat::SURFACE_A8B8G8R8);
        png.readSurface(rgba.data(), 960 * 4, 960, 640, abgr, nullptr, gr::SurfaceFormat());
        // Pixel indexes, row * 960 + column: the four corners and the middle, (480, 320) at
        // 307680. They are multiplied by 4 below to reach the bytes. White has 255 in all four
        // channels, so the check does not depend on the channel order.
        const size_t corners[] = {0, 959, size_t(639) * 960, size_t(640) * 960 - 1,
                                  size_t(320) * 960 + 480};
        for (size_t at : corners)
            EXPECT_EQ(std::vector<uint8_t>(&rgba[at * 4], &rgba[at * 4 + 4]),
                      (std::vector<uint8_t>{255, 255, 255, 255}))
                << "run " << runs << " pixel " << at;
    }
}

// Events written before the first `frame` belong to frame 0, so the finger is down there and
// lifted in frame 1. The clock entry of 50000 microseconds makes frame 1 last 0.050 s, and frame 2
// falls back to the given 0.020 s.
TEST_F(GameRunnerTest, AnEventScriptDrivesTheRunAndItsFrameTimes) {
    writeTracingGame("function update(dt)\n"
                     "  settings.times = (settings.times or '') .. _G.string.format('%.3f ', dt)\n"
                     "  settings.touched = (settings.touched or '') .. touchcount\n"
                     "end\n");
    const std::string events = m_dir / "events.txt";
    iotest::writeFile(events, "touch down 1 10 10\nframe 1\nclock 50000\ntouch up 1 10 10\n"
                              "frame 3\nactive no\n");
    Options options;
    options.events = events;
    options.frameTime = 0.02;
    // parseOptions sets this flag together with --dt; a test that fills the Options by hand has to
    // set it too.
    options.frameTimeGiven = true;
    ASSERT_EQ(run(options), 0) << m_said;
    // The run lasts as long as the script; the inactive frame 3 runs no update.
    EXPECT_NE(m_said.find("game: ran 4 frames"), std::string::npos) << m_said;
    EXPECT_EQ(savedSettings().getString("times"), "0.020 0.050 0.020 ");
    // One digit for each of the three updates: one touch in frame 0, none in frames 1 and 2.
    EXPECT_EQ(savedSettings().getString("touched"), "100");
}

// The counts add up to the run: 10 updates, then 1 s / 0.02 s = 50 refreshes without one, then 40
// more, 100 in all. P stands before V in the trace because the pause happens inside playVideo,
// before the script goes on to its next statement. The last P is the shutdown.
TEST_F(GameRunnerTest, AVideoPausesTheGameForTheMoviesLengthThenResumesIt) {
    // The folder with the test movies comes from the environment; without it the test fails
    // instead of being skipped.
    const char* movies = std::getenv("TEST_MOVIE_DIR");
    ASSERT_NE(movies, nullptr);
    std::filesystem::create_directories(bundle() + "/data_iphone");
    std::filesystem::copy_file(std::string(movies) + "/red.mp4",
                               bundle() + "/data_iphone/intro.mp4");
    // The tenth update starts the one-second movie.
    writeTracingGame("local frames = 0\n"
                     "function update(dt)\n"
                     "  frames = frames + 1\n"
                     "  settings.trace = settings.trace .. 'U'\n"
                     "  if frames == 10 then playVideo('intro.mp4') settings.trace = "
                     "settings.trace .. 'V' end\n"
                     "end\n");
    Options options;
    options.frames = 100;
    options.frameTime = 0.02;
    options.frameTimeGiven = true;
    ASSERT_EQ(run(options), 0) << m_said;
    // Paused inside the call, resumed once the movie's second has passed on the shell's
    // clock: refreshes 10 to 59 run no update, the last 40 of the 100 do.
    std::string trace = savedSettings().getString("trace");
    // Drops the marks of the physics hooks, whose number depends on how fixed steps fall into
    // frames, and keeps the ones this test is about.
    std::erase_if(trace, [](char c) { return c != 'U' && c != 'V' && c != 'P' && c != 'G'; });
    EXPECT_EQ(trace, "G" + std::string(10, 'U') + "PVG" + std::string(40, 'U') + "P");
}

TEST_F(GameRunnerTest, ABadEventScriptIsNamedWithItsLineBeforeTheGameStarts) {
    writeTracingGame();
    const std::string events = m_dir / "events.txt";
    iotest::writeFile(events, "frame 1\ntouch down 1 10\n");
    Options options;
    options.events = events;
    EXPECT_EQ(run(options), 1);
    EXPECT_NE(m_said.find("game: " + events + ":2: expected \"touch down|move|up|cancel"),
              std::string::npos)
        << m_said;
    EXPECT_TRUE(savedFiles().empty());
    // The bundle is still good, so the missing event file is the one thing left to refuse in this
    // second run.
    options.events = m_dir / "missing.txt";
    EXPECT_EQ(run(options), 1);
    EXPECT_NE(m_said.find("game: Cannot read the event file " + options.events + ": "),
              std::string::npos)
        << m_said;
}

TEST(GameRunnerOptions, AreReadFromTheCommandLine) {
    const Options options =
        gamerunner::parseOptions({"--bundle", "b", "--appdata", "a", "--frames", "7", "--size",
                                  "960x640", "--capture", "out.png"});
    EXPECT_EQ(options.bundle, "b");
    EXPECT_EQ(options.appdata, "a");
    EXPECT_EQ(options.frames, 7);
    EXPECT_EQ(options.width, 960);
    EXPECT_EQ(options.height, 640);
    EXPECT_EQ(options.capture, "out.png");
    EXPECT_EQ(gamerunner::parseOptions({"--lua-memory", "64"}).luaMemory, 64);

    // An empty command line shows the defaults, which other tests here rely on when they leave a
    // field alone, such as the height of 768. Empty folders mean that none was given.
    const Options defaults = gamerunner::parseOptions({});
    EXPECT_EQ(defaults.width, 1024);
    EXPECT_EQ(defaults.height, 768);
    EXPECT_EQ(defaults.frames, 300);
    EXPECT_TRUE(defaults.capture.empty());
    EXPECT_TRUE(defaults.bundle.empty());
    EXPECT_TRUE(defaults.appdata.empty());
    EXPECT_FALSE(defaults.help);

    // The Given flags separate a value that was typed from an equal default: `options` named
    // --frames and has the flag, `defaults` holds 300 without it.
    EXPECT_FALSE(defaults.framesGiven);
    EXPECT_FALSE(defaults.window);
    EXPECT_TRUE(defaults.events.empty());
    EXPECT_FALSE(defaults.frameTimeGiven);
    EXPECT_TRUE(options.framesGiven);
    const Options shell =
        gamerunner::parseOptions({"--window", "--events", "taps.txt", "--dt", "0.005"});
    EXPECT_TRUE(shell.window);
    EXPECT_EQ(shell.events, "taps.txt");
    EXPECT_TRUE(shell.frameTimeGiven);
    EXPECT_DOUBLE_EQ(shell.frameTime, 0.005);

    EXPECT_TRUE(gamerunner::parseOptions({"--help"}).help);
    // Help is recognised in its short form too, and after other options.
    EXPECT_TRUE(gamerunner::parseOptions({"--frames", "3", "-h"}).help);
}

// The order of choice is an absolute XDG_DATA_HOME, then HOME, then the home folder in the user
// database, reached when both variables are unset.
TEST(GameRunnerOptions, TheAppdataFolderDefaultsToTheUsersDataFolder) {
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } kCases[] = {
        {"/data", "/home/p", "/data/cascade"},
        {nullptr, "/home/p", "/home/p/.local/share/cascade"},
        // A relative XDG_DATA_HOME is not to be used.
        {"data", "/home/p", "/home/p/.local/share/cascade"},
        {nullptr, nullptr, "<the user's home>/.local/share/cascade"},
    };
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // Copied at once, because getpwuid returns storage that a later lookup, such as one made by
    // the code under test, may overwrite.
    const std::string usersHome = user->pw_dir;
    // A copy again, since the setenv calls below may invalidate the pointer that getenv returned.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const auto& c : kCases) {
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        std::string expected = c.expected;
        // rfind with position 0 can match at the start alone, so this tests for the prefix. The
        // placeholder stands for a home folder that is not known until the test runs.
        if (expected.rfind("<the user's home>", 0) == 0)
            expected.replace(0, std::strlen("<the user's home>"), usersHome);
        EXPECT_EQ(gamerunner::defaultAppdata(), expected) << (c.xdg ? c.xdg : "-");
    }
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

// The rows cover a missing value, an empty one, text that is not a number, trailing characters and
// values out of range, for example 1000001 frames or a frame time of 2 s. The message must name
// the option at fault; in the last row that is --dt, although --window before it is fine.
TEST(GameRunnerOptions, BadOptionsAreRefusedByName) {
    const struct {
        std::vector<std::string> args;
        const char* named;
    } kCases[] = {
        {{"--speed", "2"}, "--speed"},
        {{"--frames"}, "--frames"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "ten"}, "--frames"},
        {{"--size", "960"}, "--size"},
        {{"--size", "960x"}, "--size"},
        {{"--size", "x640"}, "--size"},
        {{"--size", "-960x640"}, "--size"},
        {{"--frames", "1000001"}, "--frames"},
        {{"--capture", ""}, "--capture"},
        {{"--bundle", ""}, "--bundle"},
        {{"--appdata", ""}, "--appdata"},
        {{"--frames", "-3"}, "--frames"},
        {{"--size", "960x640x2"}, "--size"},
        {{"--events"}, "--events"},
        {{"--events", ""}, "--events"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "-0.01"}, "--dt"},
        {{"--dt", "fast"}, "--dt"},
        {{"--dt", "2"}, "--dt"},
        {{"--dt", "nan"}, "--dt"},
        {{"--window", "--dt"}, "--dt"},
    };
    for (const auto& c : kCases) {
        try {
            gamerunner::parseOptions(c.args);
            // Reached when parseOptions returns normally. The failure is recorded without ending
            // the loop, so the remaining rows are still tried.
            ADD_FAILURE() << c.named << " was accepted";
        } catch (const gamerunner::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

} // namespace
