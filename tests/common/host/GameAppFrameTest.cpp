/*
 * The game app runs frame by frame against a graphics context that records its calls and a small
 * Lua script that stores what it sees in each update. A test feeds input into the app, calls
 * frame() and then reads the stored snapshot, the script's globals, the app's own state or the
 * recorded calls. Much of the input reaches the script only in the next frame, so the order of
 * event and frame() is part of what is tested. Waits are recorded in one list shared by the file
 * instead of being carried out.
 */
#include "host/GameApp.h"

#include "game/LuaResources.h"
#include "host/GameLua.h"
#include "lang/Thread.h"
#include "lua/LuaException.h"
#include "tests/common/GameAppFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using gametest::GameAppFixture;

// Global because the replacement for usleep is a plain function pointer and cannot carry an object
// with it.
std::vector<useconds_t> s_sleeps;

// Returns 0, usleep's success value, so the caller goes on as if the time had passed.
int recordSleep(useconds_t micros) {
    s_sleeps.push_back(micros);
    return 0;
}

/// Makes lang::Thread::sleep record its waits instead of waiting.
class SleepRecorder {
public:
    // The original function is saved before the body replaces it. Clearing the list drops the
    // waits of earlier tests.
    SleepRecorder() : m_saved(lang::Thread::systemCalls().usleep) {
        s_sleeps.clear();
        lang::Thread::systemCalls().usleep = recordSleep;
    }
    // Runs also when a test ends early through a failed assertion or an exception, so later tests
    // get the real sleep back.
    ~SleepRecorder() { lang::Thread::systemCalls().usleep = m_saved; }
    // A copy would put the original function back at its own end, while the first recorder is
    // still meant to be active.
    SleepRecorder(const SleepRecorder&) = delete;
    SleepRecorder& operator=(const SleepRecorder&) = delete;

    // Adds up the waits, so a test does not depend on how a long sleep is divided into calls.
    static uint64_t totalMicros() {
        uint64_t total = 0;
        for (useconds_t micros : s_sleeps)
            total += micros;
        return total;
    }

private:
    int (*m_saved)(useconds_t);
};

// Keeps the order and drops the arguments, so a whole frame can be compared as one list.
std::vector<std::string> names(const std::vector<testsupport::RecordingContext::Call>& calls) {
    std::vector<std::string> out;
    for (const auto& call : calls)
        out.push_back(call.name);
    return out;
}

class GameFrameTest : public GameAppFixture {
protected:
    GameApp* m_app = nullptr;

    GameFrameTest() {
        // Each update appends a new table, so the values are those of that moment and later frames
        // cannot change them. The script must be written before start() loads it.
        writeGameLogic("frames = {}\n"
                       "function update(scaled, raw)\n"
                       "  frames[#frames + 1] = {\n"
                       "    pressed = keyPressed.LBUTTON, released = keyReleased.LBUTTON,\n"
                       "    held = keyHold.LBUTTON, letter = keyPressed.A,\n"
                       "    wheelTriggered = cursor.wheelTriggered, zoomLevel = zoomLevel }\n"
                       "end\n"
                       "zoomLevel = 0\n");
        m_app = &start();
    }

    void frame(float dt = 1.f / 60.f) { m_app->update(dt, m_context.ptr(), 3); }

    // Lua lists start at 1, so the size is also the index of the newest entry. At least one frame
    // must have run.
    lua::LuaTable lastFrame() {
        const lua::LuaTable frames = host().getTable("frames");
        return frames.getTable(frames.size());
    }
};

TEST_F(GameFrameTest, AFrameRunsTheStepThenClearsDrawsAndPresents) {
    run("drawn = 0\nfunction draw() drawn = drawn + 1 end");
    // Removes what start-up drew, so only this frame's calls are compared.
    m_context->clearCalls();
    // A value other than 0 beforehand, so the 0 at the end shows that the frame resets the
    // statistics.
    m_context->statistics().spriteQuads = 12;
    frame();
    EXPECT_EQ(names(m_context->calls),
              (std::vector<std::string>{"beginScene", "clear", "endScene", "present"}));
    const auto clear = m_context->callsNamed("clear").front();
    // No colour set yet: the host's -1 clears to white.
    EXPECT_EQ(clear.args, (std::vector<double>{double(0xFFFFFFFFu), 1, 1, 1}));
    EXPECT_EQ(host().getNumber("drawn"), 1.f);
    EXPECT_EQ(m_context->statistics().spriteQuads, 0);
}

TEST_F(GameFrameTest, AnErrorInTheScriptsUpdateIsReportedOnceThenPassedOn) {
    run("function update() _G.error('update broke') end");
    m_context->clearCalls();
    SleepRecorder sleeps;
    std::string message;
    try {
        frame();
        // Reached only if no exception came; without it the missing error would go unnoticed at
        // this point.
        ADD_FAILURE() << "the frame did not fail";
    } catch (const lua::LuaException& e) {
        message = e.getMessage().format();
    }
    EXPECT_NE(message.find("update broke"), std::string::npos) << message;
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].name, "Game crashed");
    EXPECT_EQ(m_events[0].params, (std::map<std::string, std::string>{{"exception", message}}));
    // A failed update costs a wait of 3,000,000 microseconds, 3 seconds, which the recorder keeps
    // from slowing the test.
    EXPECT_EQ(SleepRecorder::totalMicros(), 3000000u);
    // The frame is neither cleared, drawn nor presented, but its scene is closed.
    EXPECT_EQ(names(m_context->calls), (std::vector<std::string>{"beginScene", "endScene"}));
}

TEST_F(GameFrameTest, AnErrorInTheScriptsDrawIsNotReportedAsACrash) {
    run("function draw() _G.error('draw broke') end");
    SleepRecorder sleeps;
    EXPECT_THROW(frame(), lua::LuaException);
    EXPECT_TRUE(m_events.empty());
    // Neither the event nor the wait happens here: both belong to a failure in update, while an
    // error in draw just leaves the frame.
    EXPECT_TRUE(s_sleeps.empty());
}

TEST_F(GameFrameTest, KeyEventsReachTheScriptForOneFrame) {
    // keyDown and keyUp are events that last for one frame; setKeyDown sets the held state, which
    // stays until it is changed. The two are independent, so a real key press is imitated with
    // both.
    m_app->keyDown(framework::App::LBUTTON);
    m_app->setKeyDown(framework::App::LBUTTON, true);
    m_app->keyDown(framework::App::A);
    frame();
    EXPECT_TRUE(lastFrame().getBoolean("pressed"));
    EXPECT_TRUE(lastFrame().getBoolean("held"));
    EXPECT_FALSE(lastFrame().getBoolean("released"));
    // Only the five published keys have a source on this platform.
    EXPECT_FALSE(lastFrame().getBoolean("letter"));

    m_app->keyUp(framework::App::LBUTTON);
    m_app->setKeyDown(framework::App::LBUTTON, false);
    frame();
    EXPECT_FALSE(lastFrame().getBoolean("pressed"));
    EXPECT_TRUE(lastFrame().getBoolean("released"));
    EXPECT_FALSE(lastFrame().getBoolean("held"));
    // No new event came before this frame, so the release has to be gone.
    frame();
    EXPECT_FALSE(lastFrame().getBoolean("released"));
}

// Key codes past the key table (up to the largest the key type holds) are ignored,
// and the published keys stay unpressed.
TEST_F(GameFrameTest, KeysOutsideTheTableAreIgnored) {
    for (int key : {int(framework::App::KEY_COUNT), int(framework::App::KEY_COUNT) + 1, 127}) {
        m_app->keyDown(static_cast<framework::App::KeyType>(key));
        m_app->keyUp(static_cast<framework::App::KeyType>(key));
    }
    frame();
    EXPECT_FALSE(lastFrame().getBoolean("pressed"));
    EXPECT_FALSE(lastFrame().getBoolean("released"));
}

TEST_F(GameFrameTest, VolumeKeysStepTheMasterVolumeWithinItsRange) {
    run("res.createAudioOutput(2, 16, 44100)");
    game::Resources* resources = m_app->resourceLibrary()->getResources();
    // A key press moves the volume by 0.1 and the result is kept within 0 and 1: 0.95 + 0.1 stops
    // at 1, and 0.05 - 0.1 stops at 0.
    const struct {
        float before;
        framework::App::KeyType key;
        float volume;
    } kCases[] = {
        {0.95f, framework::App::VOLUME_UP, 1.f},   {1.f, framework::App::VOLUME_UP, 1.f},
        {0.5f, framework::App::VOLUME_UP, 0.6f},   {0.5f, framework::App::VOLUME_DOWN, 0.4f},
        {0.05f, framework::App::VOLUME_DOWN, 0.f}, {0.f, framework::App::VOLUME_DOWN, 0.f},
    };
    for (const auto& c : kCases) {
        resources->setMasterVolume(c.before);
        m_app->keyDown(c.key);
        frame();
        EXPECT_FLOAT_EQ(resources->getMasterVolume(), c.volume) << c.before;
        // The script's settings must get the same, already limited value as the output.
        EXPECT_FLOAT_EQ(host().getTable("settings").getNumber("volume"), c.volume) << c.before;
    }
}

TEST_F(GameFrameTest, WithoutAnAudioOutputTheVolumeKeysFindVolumeZero) {
    // With no output the volume reads as 0, so up gives 0.1 and down stays at 0. The result still
    // goes into the settings.
    const struct {
        framework::App::KeyType key;
        float volume;
    } kCases[] = {{framework::App::VOLUME_UP, 0.1f}, {framework::App::VOLUME_DOWN, 0.f}};
    for (const auto& c : kCases) {
        m_app->keyDown(c.key);
        frame();
        EXPECT_FLOAT_EQ(host().getTable("settings").getNumber("volume"), c.volume);
    }
}

TEST_F(GameFrameTest, ASmoothWheelZoomEasesOutAndIsClamped) {
    // One step of the wheel is worth 0.2, so the target is 1.2. After the first 0.1 s the zoom is
    // 1 + 0.2 * 0.488 = 1.0976.
    m_app->mouseWheel(1);
    frame(0.1f);
    // t = 0.2 of the 0.5 s animation: (t - 1)^3 + 1 = 0.488
    EXPECT_NEAR(m_app->zoom(), 1.f + 0.2f * 0.488f, 1e-5f);
    // These bring the total to 0.6 s, past the 0.5 s animation, so the zoom rests on the target
    // and does not overshoot it.
    for (int i = 0; i < 5; ++i)
        frame(0.1f);
    EXPECT_FLOAT_EQ(m_app->zoom(), 1.2f);

    // The target lies far above 100, and the animated zoom has to end at that upper bound.
    m_app->mouseWheel(10000);
    for (int i = 0; i < 6; ++i)
        frame(0.1f);
    EXPECT_EQ(m_app->zoom(), 100.f);
}

TEST_F(GameFrameTest, WithoutSmoothZoomingTheWheelJumpsPastTheBounds) {
    m_app->setSmoothZooming(false);
    m_app->mouseWheel(1000);
    // 1 + 1000 * 0.2 = 201, over the 100 that limits the smooth zoom, and it applies at once
    // without a frame.
    EXPECT_FLOAT_EQ(m_app->zoom(), 201.f);
    m_app->setKeyDown(framework::App::CONTROL, true);
    // With Control held the wheel does not change the zoom.
    m_app->mouseWheel(5);
    EXPECT_FLOAT_EQ(m_app->zoom(), 201.f);
    m_app->setKeyDown(framework::App::CONTROL, false);
    m_app->setKeyDown(framework::App::SHIFT, true);
    m_app->mouseWheel(-1);
    // Shift scales the step by 0.05, so one step back takes off 0.2 * 0.05 = 0.01.
    EXPECT_FLOAT_EQ(m_app->zoom(), 201.f - 0.2f * 0.05f);
}

TEST_F(GameFrameTest, AWheelEventIsTriggeredForExactlyOneFrameStep) {
    m_app->mouseWheel(3);
    frame();
    EXPECT_TRUE(lastFrame().getBoolean("wheelTriggered"));
    frame();
    EXPECT_FALSE(lastFrame().getBoolean("wheelTriggered"));
    // Only the trigger lasts one frame; the wheel value itself stays in the table.
    EXPECT_EQ(host().getTable("cursor").getNumber("wheel"), 3.f);
}

TEST_F(GameFrameTest, GestureControlsLeaveTheWheelToTheScript) {
    run("g_usingGestureControls = true");
    m_app->mouseWheel(3);
    frame(0.1f);
    EXPECT_EQ(m_app->zoom(), 1.f);
    // The event neither zooms nor sets the cursor's wheel field.
    EXPECT_TRUE(host().getTable("cursor").isNil("wheel"));
}

TEST_F(GameFrameTest, APinchScalesFromTheWorldScaleAndHandsTheChangeToTheScript) {
    // The addresses of these variables identify the touches; their values play no part.
    int a = 0, b = 0;
    m_app->touchBegan({&a, 100, 100});
    m_app->touchBegan({&b, 200, 100});
    // The first frame with two touches only notes their distance, 100, so the zoom does not move
    // yet.
    frame();
    EXPECT_EQ(m_app->zoom(), 1.f);
    m_app->touchMoved({&b, 300, 100});
    frame();
    // The fingers are now 200 apart: 200 / 100 = 2.
    EXPECT_FLOAT_EQ(m_app->zoom(), 2.f);
    // The snapshot is taken inside update, so the script's zoomLevel, 0 at the start, was changed
    // before update ran.
    EXPECT_FLOAT_EQ(lastFrame().getNumber("zoomLevel"), 0.5f);

    // Lifting a finger ends the pinch; a new one starts again from the world scale.
    m_app->touchEnded({&b, 300, 100});
    // This frame lets the app see a single touch and end the pinch. The next pair, 50 apart, then
    // sets a new starting distance and is not measured against the old 100.
    frame();
    m_app->touchBegan({&b, 150, 100});
    frame();
    EXPECT_EQ(m_app->zoom(), 1.f);
}

TEST_F(GameFrameTest, APinchFromOnePointOrWithThreeTouchesChangesNothing) {
    int a = 0, b = 0, c = 0;
    m_app->touchBegan({&a, 100, 100});
    // Both touches begin at the same point, so the starting distance is 0 and a ratio to it would
    // divide by zero. The zoom has to stay at 1 however far they move apart.
    m_app->touchBegan({&b, 100, 100});
    frame();
    m_app->touchMoved({&b, 400, 100});
    frame();
    EXPECT_EQ(m_app->zoom(), 1.f);

    // Drops the two touches above, so the next case has exactly three.
    m_app->touchCancel();
    m_app->touchBegan({&a, 100, 100});
    m_app->touchBegan({&b, 200, 100});
    m_app->touchBegan({&c, 300, 100});
    frame();
    EXPECT_EQ(m_app->zoom(), 1.f);
}

TEST_F(GameFrameTest, InputAndScreenChangesReachTheScript) {
    // Each callback adds its own letter, so one string shows which ran, how often and in what
    // order.
    run("calls = ''\n"
        "function gameResumed() calls = calls .. 'R' end\n"
        "function gamePaused() calls = calls .. 'P' end\n"
        "function resolutionChanged() calls = calls .. 'S' end\n");
    m_app->mouseMove(12, 34);
    EXPECT_EQ(host().getTable("cursor").getNumber("x"), 12.f);
    EXPECT_EQ(host().getTable("cursor").getNumber("y"), 34.f);
    m_app->setKeyDown(framework::App::SHIFT, true);
    m_app->activate(true);
    // Shift was held before the activation, which must clear it: a key released while the app was
    // inactive would otherwise stay down.
    EXPECT_FALSE(m_app->isKeyDown(framework::App::SHIFT));
    m_app->activate(false);
    // The context gets its new size first, so that the app finds 800 when it is told of the
    // change.
    m_context->reset(800, 480);
    m_app->resolutionChanged();
    EXPECT_EQ(host().getString("calls"), "RPS");
    EXPECT_EQ(host().getNumber("screenWidth"), 800.f);
    m_app->setMouseAvailable(true);
    EXPECT_TRUE(host().getBoolean("g_mouseAvailable"));
    EXPECT_TRUE(m_app->activateAudio(true));
    EXPECT_TRUE(m_app->audioActive());
}

TEST_F(GameFrameTest, SafeToQuitIsWhatTheLastFrameRead) {
    run("g_safeToQuit = true");
    // The script has already set the flag, but the app returns the value it stored in its last
    // frame, so the change shows only after frame().
    EXPECT_FALSE(m_app->safeToQuit());
    frame();
    EXPECT_TRUE(m_app->safeToQuit());
}

} // namespace
