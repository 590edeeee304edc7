/*
 * Checks the framework::App base class through a subclass with an empty update and an operating
 * system interface that records its calls. App registers its one instance in static state, and
 * constructing a second one while the first lives ends the process. Tests on the AppTest fixture
 * therefore use its m_app, while tests that create or delete instances themselves are plain TESTs.
 * The rest covers key codes and flags, the touch list, quitting, data paths and the configuration
 * defaults.
 */
#include "framework/App.h"
#include "tests/support/RecordingOSInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using framework::App;
using framework::TouchEvent;

namespace {

// The empty update is enough because no test here runs a frame.
class TestApp : public App {
public:
    explicit TestApp(framework::OSInterface* os) : App(os) {}
    void update(float, gr::Context*, int) override {}
};

// Touch ids are the platform's touch objects; any distinct addresses do.
const char kFingers[4] = {};
// Valid for 0 to 3. Equal indices give equal addresses, which is what makes two touches the same
// finger.
const void* finger(int i) {
    return &kFingers[i];
}
TouchEvent touch(int i, int x, int y) {
    return TouchEvent{finger(i), x, y};
}

// Keeps the order and the duplicates of the touch list, so a comparison checks both.
std::vector<const void*> ids(const App& app) {
    std::vector<const void*> out;
    for (const TouchEvent& t : app.touches())
        out.push_back(t.id);
    return out;
}

class AppTest : public ::testing::Test {
protected:
    // Declared before m_app, whose initializer takes its address. Members are destroyed in reverse
    // order, so it also outlives the app.
    testsupport::RecordingOSInterface m_os;
    TestApp m_app{&m_os};
};

TEST_F(AppTest, RegistersAndUnregistersTheInstance) {
    EXPECT_TRUE(App::initialized());
    EXPECT_EQ(&App::get(), &m_app);
    EXPECT_EQ(m_app.os(), &m_os);
    EXPECT_FALSE(m_app.quitRequested());
    EXPECT_TRUE(m_app.touches().empty());
    for (int k = 0; k < App::KEY_COUNT; ++k)
        EXPECT_FALSE(m_app.isKeyDown(App::KeyType(k))) << k;
}

TEST(AppLifetimeTest, DeleteAppDestroysTheInstanceAndToleratesNone) {
    testsupport::RecordingOSInterface os;
    // With no instance registered this has to do nothing.
    App::deleteApp();
    // The pointer isn't kept: the constructor registers the object, and deleteApp deletes it
    // through that registration.
    new TestApp(&os);
    ASSERT_TRUE(App::initialized());
    App::deleteApp();
    EXPECT_FALSE(App::initialized());
    App::deleteApp();
    EXPECT_FALSE(App::initialized());
}

TEST(AppDeathTest, GetWithoutInstanceAndSecondInstanceAreProgrammingErrors) {
    // The threadsafe style runs the test again in a fresh process for each death check, so the
    // deaths leave this process's registration alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::RecordingOSInterface os;
    // The pattern is searched for in what the dying process writes to standard error.
    EXPECT_DEATH(App::get(), "sm_app");
    EXPECT_DEATH(
        {
            TestApp first(&os);
            TestApp second(&os);
        },
        "!sm_app");
}

TEST(AppKeyNamesTest, EveryCodeHasItsName) {
    // The position is the key code: "A" is at 1, "SHIFT" at 34, "LBUTTON" at 57 and "KEY_ZOOM" at
    // 90. A key inserted in the middle shifts all later codes.
    const char* const expected[] = {
        "NONE",
        "A",
        "B",
        "C",
        "D",
        "E",
        "F",
        "G",
        "H",
        "I",
        "J",
        "K",
        "L",
        "M",
        "N",
        "O",
        "P",
        "Q",
        "R",
        "S",
        "T",
        "U",
        "V",
        "W",
        "X",
        "Y",
        "Z",
        "PAGEDOWN",
        "PAGEUP",
        "HOME",
        "END",
        "INSERT",
        "DELETE",
        "RETURN",
        "SHIFT",
        "CONTROL",
        "TAB",
        "SPACE",
        "BACKSPACE",
        "PAUSE",
        "ESCAPE",
        "F1",
        "F2",
        "F3",
        "F4",
        "F5",
        "F6",
        "F7",
        "F8",
        "F9",
        "F10",
        "F11",
        "F12",
        "LEFT",
        "RIGHT",
        "UP",
        "DOWN",
        "LBUTTON",
        "MBUTTON",
        "RBUTTON",
        "0",
        "1",
        "2",
        "3",
        "4",
        "5",
        "6",
        "7",
        "8",
        "9",
        "MULTIPLY",
        "ADD",
        "SUBTRACT",
        "DIVIDE",
        "LEFTSOFT",
        "RIGHTSOFT",
        "MIDDLE",
        "ASTERISK",
        "HASH",
        "CLEAR",
        "EDIT",
        "SEND",
        "VOLUME_UP",
        "VOLUME_DOWN",
        "KEY_GAMING_A",
        "KEY_GAMING_B",
        "KEY_BACK",
        "KEY_MENU",
        "KEY_ALT",
        "DASH",
        "KEY_ZOOM",
    };
    static_assert(std::size(expected) == 91);
    // Stops the test when the enumeration and the table differ in length, so the loop can't read
    // past the end of expected.
    ASSERT_EQ(App::KEY_COUNT, 91);
    for (int k = 0; k < App::KEY_COUNT; ++k)
        EXPECT_STREQ(App::toString(App::KeyType(k)), expected[k]) << k;
}

// Ties enumerators to numbers. The name test only goes from number to name, so it would miss an
// enumerator that moved while the names stayed in place.
TEST(AppKeyNamesTest, CodesOfTheKeysTheGameUses) {
    struct Case {
        App::KeyType key;
        int code;
    };
    const Case cases[] = {{App::A, 1},         {App::Z, 26},         {App::SHIFT, 34},
                          {App::CONTROL, 35},  {App::LBUTTON, 57},   {App::KEY_0, 60},
                          {App::KEY_9, 69},    {App::VOLUME_UP, 82}, {App::VOLUME_DOWN, 83},
                          {App::KEY_BACK, 86}, {App::KEY_MENU, 87},  {App::KEY_ZOOM, 90}};
    for (const Case& c : cases)
        EXPECT_EQ(int(c.key), c.code) << App::toString(c.key);
}

TEST_F(AppTest, KeyFlagsAreWrittenAndReadPerKey) {
    m_app.setKeyDown(App::LBUTTON, true);
    // KEY_ZOOM is code 90, the last valid index of the flags, and NONE below is code 0, the first.
    m_app.setKeyDown(App::KEY_ZOOM, true);
    EXPECT_TRUE(m_app.isKeyDown(App::LBUTTON));
    EXPECT_TRUE(m_app.isKeyDown(App::KEY_ZOOM));
    EXPECT_FALSE(m_app.isKeyDown(App::NONE));
    m_app.setKeyDown(App::LBUTTON, false);
    EXPECT_FALSE(m_app.isKeyDown(App::LBUTTON));
}

TEST_F(AppTest, ActivateClearsKeysAndTouchesWhateverTheArgument) {
    for (bool active : {false, true}) {
        // State is set again in each pass, because the previous activate cleared it.
        m_app.setKeyDown(App::LBUTTON, true);
        m_app.setKeyDown(App::SHIFT, true);
        m_app.touchBegan(touch(0, 1, 2));
        m_app.touchBegan(touch(1, 3, 4));
        m_app.activate(active);
        for (int k = 0; k < App::KEY_COUNT; ++k)
            EXPECT_FALSE(m_app.isKeyDown(App::KeyType(k))) << k << " active " << active;
        EXPECT_TRUE(m_app.touches().empty()) << active;
    }
}

TEST(AppActivateTest, CancelsTouchesThroughTheVirtualOperation) {
    // Counts the calls and then passes them on, so the touches are still cancelled. The count
    // rises only if activate calls touchCancel as a virtual method.
    struct CountingApp : TestApp {
        using TestApp::TestApp;
        int cancels = 0;
        void touchCancel() override {
            ++cancels;
            TestApp::touchCancel();
        }
    };
    testsupport::RecordingOSInterface os;
    CountingApp app(&os);
    app.activate(true);
    app.activate(false);
    EXPECT_EQ(app.cancels, 2);
}

TEST_F(AppTest, TouchEventsCompareByIdOnly) {
    // The same finger at different positions is equal, and different fingers at the same position
    // are not.
    EXPECT_EQ(touch(0, 1, 2), touch(0, 50, 60));
    EXPECT_FALSE(touch(0, 1, 2) == touch(1, 1, 2));
}

TEST_F(AppTest, TouchListFollowsBeganMovedEndedAndCancel) {
    // The rows run on one app, so each expected list builds on the row before.
    struct Step {
        char op; // b began, m moved, e ended, c cancel
        int finger;
        std::vector<int> expected;
    };
    // A move or an end for the unknown finger 3 changes nothing. Beginning finger 0 again adds a
    // second entry, {0, 2, 0}, and ending it removes both, which leaves {2}.
    const Step steps[] = {
        {'b', 0, {0}},    {'b', 1, {0, 1}}, {'b', 2, {0, 1, 2}},
        {'e', 1, {0, 2}}, {'m', 3, {0, 2}}, {'b', 0, {0, 2, 0}},
        {'e', 0, {2}},    {'e', 3, {2}},    {'c', 0, {}},
    };
    for (const Step& s : steps) {
        // The position plays no part in finding a touch. Finger 2, for example, gets x = 20.
        const TouchEvent t = touch(s.finger, 10 * s.finger, 20);
        switch (s.op) {
        case 'b':
            m_app.touchBegan(t);
            break;
        case 'm':
            m_app.touchMoved(t);
            break;
        case 'e':
            m_app.touchEnded(t);
            break;
        default:
            m_app.touchCancel();
        }
        std::vector<const void*> expected;
        for (int f : s.expected)
            expected.push_back(finger(f));
        EXPECT_EQ(ids(m_app), expected) << s.op << s.finger;
    }
}

TEST_F(AppTest, TouchMovedUpdatesOnlyTheFirstTouchWithThatId) {
    m_app.touchBegan(touch(0, 1, 1));
    m_app.touchBegan(touch(1, 2, 2));
    m_app.touchBegan(touch(0, 3, 3));
    // Finger 0 is at positions 0 and 2 of the list. Position 0 moves to 100, 200 and position 2
    // keeps its x of 3.
    m_app.touchMoved(touch(0, 100, 200));
    ASSERT_EQ(m_app.touches().size(), 3u);
    EXPECT_EQ(m_app.touches()[0].x, 100);
    EXPECT_EQ(m_app.touches()[0].y, 200);
    EXPECT_EQ(m_app.touches()[1].x, 2);
    EXPECT_EQ(m_app.touches()[2].x, 3);
}

TEST_F(AppTest, QuitOnlyRecordsTheRequest) {
    m_app.quit(7);
    EXPECT_TRUE(m_app.quitRequested());
    EXPECT_EQ(m_app.exitCode(), 7);
    // The instance is still registered: quit stores the flag and the code and leaves deletion to
    // the caller.
    EXPECT_TRUE(App::initialized());
}

TEST_F(AppTest, BaseOperationsAnswerAsTheShellExpects) {
    // The answers are true even for the argument false, and the recorder shows that the operating
    // system interface wasn't called.
    EXPECT_TRUE(m_app.setControlsPresent(false));
    EXPECT_TRUE(m_app.activateAudio(false));
    EXPECT_TRUE(m_app.safeToQuit());
    EXPECT_TRUE(m_os.calls.empty());
}

TEST_F(AppTest, PathJoinsDefaultDataPathDataFolderAndName) {
    struct Case {
        const char* defaultPath;
        const char* folder;
        const char* name;
        const char* expected;
    };
    // A leading slash in the name doesn't make it absolute, a trailing slash is kept, backslashes
    // become slashes, and empty parts add no slash. Dot parts are resolved: "data/./more/.."
    // becomes "data", since ".." removes "more".
    const Case cases[] = {
        {"", "data_iphone", "scripts/gamelogic.lua", "data_iphone/scripts/gamelogic.lua"},
        {"", "data_iphone", "/scripts/x.lua", "data_iphone/scripts/x.lua"},
        {"", "data_iphone", "shaders/", "data_iphone/shaders/"},
        {"", "data_iphone\\sub", "a\\b.png", "data_iphone/sub/a/b.png"},
        {"", "", "levels/l1.lua", "levels/l1.lua"},
        {"/opt/game", "data", "x.lua", "/opt/game/data/x.lua"},
        {"", "data/./more/..", "x.lua", "data/x.lua"},
    };
    for (const Case& c : cases) {
        m_os.defaultDataPath = c.defaultPath;
        // Each row replaces the folder of the row before. The default path is set first, so the
        // result holds whenever the app reads it.
        m_app.setDataPath(c.folder);
        EXPECT_EQ(m_app.path(c.name), c.expected) << c.folder << " + " << c.name;
    }
}

TEST_F(AppTest, DataPathIsEmptyAfterConstruction) {
    // With both folders empty the name comes back unchanged, without a leading slash.
    EXPECT_EQ(m_app.path("x.lua"), "x.lua");
}

TEST(AppConfigurationTest, DefaultsAreThoseTheShellStartsFrom) {
    // Default-constructed, so a changed initial value shows up here. The fields that don't start
    // out empty, zero or false are bits, fullscreen, showCursor and framerate.
    const App::Configuration c;
    EXPECT_EQ(c.name, "");
    EXPECT_EQ(c.width, 0);
    EXPECT_EQ(c.height, 0);
    EXPECT_EQ(c.bits, 16);
    EXPECT_TRUE(c.fullscreen);
    EXPECT_TRUE(c.showCursor);
    EXPECT_FALSE(c.depthbuffer);
    EXPECT_FALSE(c.stencilbuffer);
    EXPECT_FALSE(c.captureMouse);
    EXPECT_EQ(c.iconResourceID, 0);
    EXPECT_FALSE(c.debugMemoryAllocs);
    EXPECT_EQ(c.orientation, 0);
    EXPECT_TRUE(c.autoOrientations.empty());
    EXPECT_EQ(c.framerate, 60);
    EXPECT_EQ(c.publisher, "");
    EXPECT_EQ(c.product, "");
    EXPECT_EQ(c.dllPath, "");
    EXPECT_TRUE(c.renderer.empty());
    EXPECT_FALSE(c.singleton);
}

} // namespace
