/*
 * Checks the table that game scripts use as their environment: its contents after construction,
 * how its natives convert or refuse arguments, and where their effects end up. Scripts are
 * compiled with the host table as environment, so whatever they assign can be read back through
 * m_host. Effects beyond the table are recorded: m_os lists the operating system calls and m_app
 * the camera and zoom settings. The expected natives are spelled out by name and order, so a
 * native that is added, removed or moved also needs a change here.
 */
#include "host/GameLua.h"
#include "framework/App.h"
#include "game/Resources.h"
#include "host/GameAppSettings.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Numeric.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "natives/NativeOrder.h"
#include "pf/DeviceID.h"
#include "pf/LocalNotificationsImpl.h"
#include "pf/LocalNotificationsListener.h"
#include "tests/io/std/RootFixture.h"
#include "tests/support/RecordingContext.h"
#include "tests/support/RecordingOSInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The host table's natives in their registration order.
const char* const kNativeNames[] = {
    "openTallowmereShop",
    "requestExit",
    "print",
    "setBGColor",
    "getBGColor",
    "drawRubberband",
    "checkForUpdates",
    "callVersionUpdater",
    "captureMouse",
    "isMouseCaptured",
    "setFullScreenMode",
    "setResolution",
    "isInFullScreenMode",
    "getClipboardText",
    "setIsMultitouchMouseWheelSimulationEnabled",
    "doesMouseClickSetsTouchCount",
    "enableSmoothZooming",
    "checkMainMenuAd",
    "setGravityForceMultiplier",
    "getGravityForceMultiplier",
    "ClearSimulationTrajectory",
    "setDeltaTimeMultiplier",
    "getDeltaTimeMultiplier",
    "setSensorMinimumAndMaximumForces",
    "setSensorGravityMask",
    "setObjectGravityCategory",
    "GetDate",
    "drawUITextNative",
    "iapBuyItem",
    "iapInitItemPurchase",
    "iapGetItemCount",
    "iapGetItemAt",
    "iapSetItemDescription",
    "iapRestoreItems",
    "iapIsAllowed",
    "resetTimer",
    "logFlurryTimerEvent",
    "clearShapesArray",
    "addBoxToCompoundList",
    "addPolygonToCompoundList",
    "addLineToCompoundList",
    "addCircleToCompoundList",
    "setCompoundShapeLinearDamping",
    "setCompoundShapeParameter",
    "finalizeCompoundObject",
    "native_startURLThread",
    "updateShotTrajectoryTable",
    "populateAimingAid",
    "setSelectedShotDuringSimulation",
    "renderGravityVisualsNative",
    "createCompoundBodyFromTable",
    "addNotificationAfter",
    "removeNotification",
    "removeAllNotifications",
    "setNotificationCallback",
    "setWorldGravity",
    "enableAimingAid",
    "renderMaskedImageNative",
    "drawString3D",
    "createBox",
    "createCircle",
    "createPolygon",
    "createLineShape",
    "createJoint",
    "createJoints",
    "createThemeSprite",
    "removeThemeSprite",
    "modifyThemeSprite",
    "rotateThemeSprites",
    "setThemeSprite",
    "setThemeOffsetY",
    "destroyJoint",
    "setJointParameters",
    "clearVertices",
    "addVertex",
    "applyImpulse",
    "applyForceNative",
    "setPosition",
    "setRotation",
    "setSpriteRotation",
    "setDecorationObjects",
    "setPivotOffset",
    "setScale",
    "setVelocity",
    "setAngularVelocity",
    "getAngularVelocity",
    "getVelocity",
    "getLinearVelocity",
    "setFixedRotation",
    "setAngularDamping",
    "setLinearDamping",
    "setAsSensor",
    "multiplyVelocity",
    "setPhysicsSimulationScale",
    "setPhysicsEnabled",
    "isPhysicsEnabled",
    "setTopLeft",
    "setMaxWorldScale",
    "removeObject",
    "setEditing",
    "setWorldScale",
    "resetMouseWheelScale",
    "drawSelectedTexturizedObject",
    "drawRect",
    "drawTexturedRect",
    "removeJointsFromObject",
    "setRevoluteJointSpeed",
    "removeBreakableJointsFromObject",
    "linkSensor",
    "setRenderState",
    "loadBlocksForEditing",
    "loadLevel",
    "loadPreviousLevel",
    "saveLevel",
    "saveLevelForReload",
    "saveLuaFile",
    "savePersistentLuaFile",
    "storePersistentData",
    "getAimingTime",
    "clearAimingAid",
    "createDirectory",
    "checkDirectory",
    "drawGameNative",
    "drawBackgroundNative",
    "drawLayer",
    "drawParticlesNative",
    "drawMenuParticlesNative",
    "updateMenuParticlesNative",
    "setMenuParticlesScale",
    "clearParticlesNative",
    "enableInGameParticlesNative",
    "setSprite",
    "setVisible",
    "setMaterial",
    "setTexture",
    "setTextureScale",
    "setTheme",
    "setSleeping",
    "setActive",
    "drawTexturedLine2D",
    "drawLine2D",
    "drawRectLines",
    "drawCompoSprite",
    "throwException",
    "drawForegroundNative",
    "drawForeground",
    "setObjectParameter",
    "setCollisionEnabled",
    "clipText",
    "startNewTrajectory",
    "addToTrajectory",
    "addPuffToTrajectory",
    "setLevelLimits",
    "goToTaskSwitcherLua",
    "setGameOn",
    "checkForLuaFile",
    "setStartingCameraValue",
    "setCameraLimits",
    "initGameCenter",
    "getLeaderboardScoresForPlayers",
    "getLeaderboardScoresForRange",
    "showLeaderboards",
    "showAchievements",
    "postHighscore",
    "unlockAchievement",
    "setStat",
    "setStatFloat",
    "activateGameOverlayToStore",
    "showBannerAd",
    "hideBannerAd",
    "requestBannerAd",
    "showInterstitialAd",
    "requestInterstitialAd",
    "requestAndShowInterstitialAd",
    "stopAds",
    "showExpandableAd",
    "requestExpandableAd",
    "hideExpandableAd",
    "checkInstalledAppsOnline",
    "checkInstalledAppsOffline",
    "logFlurryEvent",
    "logFlurryEventWithParam",
    "logFlurryEventWithParams",
    "enableiAds",
    "disableiAds",
    "requestInterstitial",
    "showInterstitial",
    "playVideo",
    "drawBoxNative",
    "getAngle",
    "getIntersectingObjects",
    "getRayCastedObjects",
    "checkJointLimits",
    "getWorldPoint",
    "getLocalPoint",
    "printGlobals",
    "setGameParameters",
    "createThemeAnimation",
    "onLoadLuaFileFail",
    "performBitwiseAnd",
    "performBitwiseOr",
    "getCurrentTime",
    "getTimeDifference",
    "getTimeDifferenceInSeconds",
    "importJSONToLuaTable",
    "exportLuaTableAsJSON",
    "getJSONHash",
    "GetJSONDiff",
    "decodeBase64",
    "loadLuaFileToObject",
    "loadLuaFile",
    "setNormalTrailSprite",
    "setSpecialTrailSprite",
    "setAimingAidSprite",
    "setChannelCountLimit",
    "setRecordVelocity",
    "setRevertGravity",
};
// Two neighbouring strings without a comma between them would silently become one name; the count
// catches that at compile time.
static_assert(std::size(kNativeNames) == 217);

// An application that also offers the game settings. Most setters append a line of text to
// settings, so a test can compare calls and their order, while the zoom values are plain fields
// that a test can set or read directly.
class TestApp : public framework::App, public GameAppSettings {
public:
    explicit TestApp(framework::OSInterface* os) : App(os) {}
    void update(float, gr::Context*, int) override {}
    void setMultitouchWheelSimulation(bool enabled) override {
        settings.push_back(std::string("wheelSimulation ") + (enabled ? "true" : "false"));
    }
    void setSmoothZooming(bool enabled) override {
        settings.push_back(std::string("smoothZooming ") + (enabled ? "true" : "false"));
    }
    float zoom() const override { return zoomScale; }
    float publishedZoom() const override { return published; }
    // Changes only the published value, so the host can mark a zoom as handed over without
    // altering the zoom itself.
    void setPublishedZoom(float zoom) override { published = zoom; }
    bool audioActive() const override { return audio; }
    void setWorldScale(float scale) override {
        // "%g" drops trailing zeros, so a scale of 2 is recorded as "worldScale 2".
        settings.push_back("worldScale " + lang::formatFloat("%g", static_cast<double>(scale)));
    }
    void setMaxZoom(float zoom) override {
        settings.push_back("maxZoom " + lang::formatFloat("%g", static_cast<double>(zoom)));
    }
    // Sets both values together, so no difference is left that would look like a zoom still to be
    // published.
    void resetZoom(float zoom) override {
        zoomScale = zoom;
        published = zoom;
    }
    std::vector<std::string> settings;
    bool audio = false;
    float zoomScale = 1.f;
    float published = 1.f;
};

// An application without GameAppSettings, for checking natives that would otherwise pass their
// value on to that interface.
class PlainApp : public framework::App {
public:
    explicit PlainApp(framework::OSInterface* os) : App(os) {}
    void update(float, gr::Context*, int) override {}
};

std::string messageOf(const lang::Throwable& e) {
    return e.getMessage().format();
}

// The host reads and writes its saved tables, so every test gets folders of its own.
class GameLuaTest : public iotest::RootFixture {
protected:
    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
    lang::Ptr<testsupport::RecordingContext> m_context =
        new testsupport::RecordingContext(1024, 768);
    testsupport::RecordingOSInterface m_os;
    TestApp m_app{&m_os};
    game::Resources m_resources{m_context.ptr()};
    // Declared last, so it is built after the state, context, application and resources it is
    // given pointers to, and destroyed before them.
    lang::Ptr<GameLua> m_host = new GameLua(&m_app, &m_resources, m_lua.ptr(), m_context.ptr());

    /// Runs Lua text with the host table as its environment, as the game logic runs.
    void run(const std::string& text) {
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        m_lua->compile(in, "test", m_host.ptr());
    }

    /// The message of the exception that running the text raises, or "" if none.
    std::string failureOf(const std::string& text) {
        try {
            run(text);
        } catch (const lua::LuaException& e) {
            // Other exception types are not caught here and fail the test, so a returned message
            // is known to come from a Lua error.
            return messageOf(e);
        }
        return std::string();
    }

    /// Every entry of the host table by key (number keys as "#n") and its type.
    std::map<std::string, lua::LuaState::Type> entries() {
        std::map<std::string, lua::LuaState::Type> out;
        // The walk leaves the table on the Lua stack when it ends; this puts the stack back as it
        // was when the function returns.
        lua::LuaStackRestore restore(m_lua.ptr());
        lua::LuaState::pushTable(m_lua->getImpl(), m_host.ptr());
        m_lua->pushNil();
        // next() takes the key from the top of the stack and pushes the following key and its
        // value. The table is at -2 because the key lies above it at that moment.
        while (m_lua->next(-2)) {
            // Number keys are not read with toString(), because Lua would convert the key in place
            // and next() could then lose its position in the table.
            const std::string key = m_lua->type(-2) == lua::LuaState::TYPE_STRING
                                        ? std::string(m_lua->toString(-2))
                                        : "#" + std::to_string(int(m_lua->toNumber(-2)));
            out[key] = m_lua->type(-1);
            // Removes the value but keeps the key, which next() needs to find the following entry.
            m_lua->pop(1);
        }
        return out;
    }
};

TEST_F(GameLuaTest, HostTableHoldsTheNativesAndThePublishedValuesOnly) {
    // The whole map is compared, so an unexpected entry in the host table fails the test just as a
    // missing one does.
    std::map<std::string, lua::LuaState::Type> expected;
    for (const char* name : kNativeNames)
        expected[name] = lua::LuaState::TYPE_FUNCTION;
    // entries() writes number keys with a "#", so this stands for key 0. Only the type of its
    // value is compared.
    expected["#0"] = lua::LuaState::TYPE_LIGHTUSERDATA;
    expected["_G"] = lua::LuaState::TYPE_TABLE;
    expected["this"] = lua::LuaState::TYPE_TABLE;
    expected["uniqueDeviceId"] = lua::LuaState::TYPE_STRING;
    expected["screenWidth"] = lua::LuaState::TYPE_NUMBER;
    expected["screenHeight"] = lua::LuaState::TYPE_NUMBER;
    for (const char* table :
         {"keyPressed", "keyReleased", "keyHold", "cursor", "multitouchSweep", "multitouchZoom",
          "clippedText", "objects", "blockTable", "highscores", "settings", "bi_data"})
        expected[table] = lua::LuaState::TYPE_TABLE;
    // The particle library, which is also a global of the interpreter.
    expected["particles"] = lua::LuaState::TYPE_TABLE;
    expected["g_iapEnabled"] = lua::LuaState::TYPE_BOOLEAN;
    EXPECT_EQ(entries(), expected);
}

TEST_F(GameLuaTest, NativesAreRegisteredInTheHostTablesOrder) {
    std::vector<std::string> order;
    // The natives come in two lists. The first must end with checkMainMenuAd, and joined together
    // they must give the table at the top of the file, so moving a name across the boundary is
    // noticed even though the joined order stays the same.
    for (const char* name : nativesBeforeDeviceId())
        order.push_back(name);
    EXPECT_EQ(order.back(), "checkMainMenuAd");
    for (const char* name : nativesAfterDeviceId())
        order.push_back(name);
    EXPECT_EQ(order, std::vector<std::string>(std::begin(kNativeNames), std::end(kNativeNames)));
}

TEST_F(GameLuaTest, PublishedValuesHaveTheirStartingContents) {
    EXPECT_EQ(m_host->getNumber("screenWidth"), 1024.f);
    EXPECT_EQ(m_host->getNumber("screenHeight"), 768.f);
    const std::string id = m_host->getString("uniqueDeviceId");
    // Forty characters, with digits and upper-case letters A to F only; a lower-case hash would
    // fail the check below.
    EXPECT_EQ(id.size(), 40u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    })) << id;
    EXPECT_TRUE(m_host->isBoolean("g_iapEnabled"));
    EXPECT_TRUE(m_host->getBoolean("g_iapEnabled"));
    EXPECT_EQ(m_host->getTable("multitouchZoom").getNumber("zoomCoolingTime"), -1.f);
    // The one named entry gives size 1, so size() counts named keys as well. The zero sizes
    // checked below therefore mean really empty tables and not just tables without a list part.
    EXPECT_EQ(m_host->getTable("multitouchZoom").size(), 1);
    EXPECT_TRUE(m_host->getTable("blockTable").isTable("blocks"));
    EXPECT_EQ(m_host->getTable("blockTable").getTable("blocks").size(), 0);
    for (const char* empty : {"cursor", "multitouchSweep", "clippedText", "objects", "highscores",
                              "settings", "bi_data"})
        EXPECT_EQ(m_host->getTable(empty).size(), 0) << empty;
    EXPECT_EQ(m_host->getBGColor(), -1);
    EXPECT_FALSE(m_host->safeToQuit());
}

TEST_F(GameLuaTest, TheKeyTablesStartEmptyAndAreTheOnesTheApplicationFills) {
    const struct {
        const char* name;
        // A reference to the host's own table object. Writing through it and reading back by name
        // shows that both lead to the same Lua table and not to a copy.
        lua::LuaTable& table;
    } kTables[] = {{"keyPressed", m_host->keyPressedTable()},
                   {"keyReleased", m_host->keyReleasedTable()},
                   {"keyHold", m_host->keyHoldTable()}};
    for (const auto& t : kTables) {
        EXPECT_EQ(m_host->getTable(t.name).size(), 0) << t.name;
        t.table.setBoolean("A", true);
        EXPECT_TRUE(m_host->getTable(t.name).getBoolean("A")) << t.name;
    }
}

TEST_F(GameLuaTest, AMachineWithoutTheNetworkInterfacePublishesItsKnownDeviceHash) {
    // systemCalls() hands out a reference to shared settings, so the original is kept and put back
    // before the expectation, and later tests see the real calls again.
    const pf::DeviceID::Impl::SystemCalls saved = pf::DeviceID::Impl::systemCalls();
    pf::DeviceID::Impl::systemCalls().linkAddress = [](const char*, uint8_t[6]) { return false; };
    // The device id is published while the host is constructed, so a new host is needed for the
    // replaced call to have an effect.
    m_host = nullptr;
    m_host = new GameLua(&m_app, &m_resources, m_lua.ptr(), m_context.ptr());
    pf::DeviceID::Impl::systemCalls() = saved;
    EXPECT_EQ(m_host->getString("uniqueDeviceId"), "1D5EE313D50A7F8AEDF787B5A6C029EF09906C69");
}

TEST_F(GameLuaTest, ScreenSizeComesFromTheContext) {
    // A size other than the fixture's 1024x768, so fixed numbers in the host would show up.
    lang::Ptr<testsupport::RecordingContext> small = new testsupport::RecordingContext(480, 320);
    m_host = nullptr;
    m_host = new GameLua(&m_app, &m_resources, m_lua.ptr(), small.ptr());
    EXPECT_EQ(m_host->getNumber("screenWidth"), 480.f);
    EXPECT_EQ(m_host->getNumber("screenHeight"), 320.f);
}

TEST_F(GameLuaTest, HostNativesForwardToTheOSInterface) {
    struct Case {
        const char* script;
        const char* expected;
    };
    // Sizes are cut towards zero, 1023.9 becoming 1023, and a number too large for an int is held
    // at 2147483647 instead of wrapping. setGameOn() is passed on inverted: a running game means
    // that sleep is not allowed. The natives can also be reached through this.
    const Case cases[] = {
        {"setResolution(1023.9, 767.9)", "setResolution 1023 767"},
        {"setResolution(1e12, 1.5)", "setResolution 2147483647 1"},
        {"setGameOn(true)", "allowSleep false"},
        {"setGameOn(false)", "allowSleep true"},
        {"captureMouse(true)", "captureMouse true"},
        {"this.captureMouse(false)", "captureMouse false"},
        {"setFullScreenMode(false)", "setFullscreen false"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison proves one call per script and not just that
        // the call is somewhere in the list.
        m_os.calls.clear();
        run(c.script);
        EXPECT_EQ(m_os.calls, std::vector<std::string>{c.expected}) << c.script;
    }
}

// A size that truncates to no pixels is a script error, and the screen stays as it is.
TEST_F(GameLuaTest, SetResolutionRefusesSizesWithoutPixels) {
    struct Case {
        const char* script;
        const char* size;
    };
    // The check comes after the conversion to whole numbers: 0.5 is positive but becomes 0 and is
    // refused. NaN, written as 0/0, also becomes 0, and -1e12 is held at -2147483648. One bad
    // dimension is enough, as 0x10 shows.
    const Case cases[] = {
        {"setResolution(-1, -1)", "-1x-1"},
        {"setResolution(-2.9, 0)", "-2x0"},
        {"setResolution(0.5, 10)", "0x10"},
        {"setResolution(1e12, -1e12)", "2147483647x-2147483648"},
        {"setResolution(0/0, 5)", "0x5"},
    };
    for (const Case& c : cases) {
        m_os.calls.clear();
        const std::string message = failureOf(c.script);
        // rfind() with position 0 tests whether the message starts with this text; what follows in
        // the message is left open.
        EXPECT_EQ(message.rfind(
                      std::string("setResolution: the size must be positive, not ") + c.size, 0),
                  0u)
            << c.script << ": " << message;
        EXPECT_TRUE(m_os.calls.empty()) << c.script;
    }
}

TEST_F(GameLuaTest, HostNativesAnswerAsThisPlatformDoes) {
    run("r1 = isMouseCaptured()\n"
        "r2 = isInFullScreenMode()\n"
        "r3 = getClipboardText()\n"
        "r4 = doesMouseClickSetsTouchCount()\n"
        "r5 = goToTaskSwitcherLua()\n");
    // Types are checked as well as values: r1 and r4 must be real false values, r3 an empty string
    // and not nil, and r5 nil because goToTaskSwitcherLua() returns nothing.
    EXPECT_TRUE(m_host->isBoolean("r1"));
    EXPECT_FALSE(m_host->getBoolean("r1"));
    EXPECT_TRUE(m_host->getBoolean("r2"));
    EXPECT_TRUE(m_host->isString("r3"));
    EXPECT_EQ(m_host->getString("r3"), "");
    EXPECT_TRUE(m_host->isBoolean("r4"));
    EXPECT_FALSE(m_host->getBoolean("r4"));
    EXPECT_TRUE(m_host->isNil("r5"));
    // The answers come without any call to the operating system interface, and switching tasks
    // does not request a quit.
    EXPECT_TRUE(m_os.calls.empty());
    EXPECT_FALSE(m_app.quitRequested());
}

TEST_F(GameLuaTest, RequestExitOnlyRecordsAQuitWithCodeZero) {
    // An earlier quit with code 5 comes first, so the 0 below can only come from requestExit()
    // replacing it. The application still exists afterwards, because the request is merely
    // recorded.
    m_app.quit(5);
    run("requestExit()");
    EXPECT_TRUE(m_app.quitRequested());
    EXPECT_EQ(m_app.exitCode(), 0);
    EXPECT_TRUE(framework::App::initialized());
}

TEST_F(GameLuaTest, DeltaTimeMultiplierTakesAnyNumber) {
    EXPECT_EQ(m_host->getDeltaTimeMultiplier(), 1.f);
    // Zero and negative values are stored as given; the setter does not judge them, and update()
    // is where a negative multiplier becomes a frame of no time. The number is placed in the table
    // instead of being written into the script, so no text conversion can change it.
    for (float value : {2.5f, 0.f, -3.f}) {
        m_host->setNumber("value", value);
        run("setDeltaTimeMultiplier(value)\nresult = getDeltaTimeMultiplier()");
        EXPECT_EQ(m_host->getNumber("result"), value);
    }
}

TEST_F(GameLuaTest, CameraNativesStoreTheirValuesOnTheHostAndTheApplication) {
    EXPECT_EQ(m_host->worldScale(), 1.f);
    EXPECT_FALSE(m_host->startingCameraValue());
    run("setTopLeft(-12.5, 40)\n"
        "setWorldScale(2)\n"
        "setMaxWorldScale(5)\n"
        "resetMouseWheelScale(3)\n"
        "setEditing(true)\n"
        "setStartingCameraValue(true)\n"
        "setCameraLimits(900)\n");
    EXPECT_EQ(m_host->topLeftX(), -12.5f);
    EXPECT_EQ(m_host->topLeftY(), 40.f);
    EXPECT_EQ(m_host->worldScale(), 2.f);
    EXPECT_TRUE(m_host->editing());
    EXPECT_TRUE(m_host->startingCameraValue());
    EXPECT_EQ(m_host->cameraLimits(), 900.f);
    // Only the world scale and the largest zoom reach the application through these setters. The
    // corner, the editing and starting camera flags and the camera limits stay on the host, while
    // the world scale is kept in both places.
    EXPECT_EQ(m_app.settings, (std::vector<std::string>{"worldScale 2", "maxZoom 5"}));
    // The zoom and the value handed to the script move together, so the reset itself is
    // never published.
    EXPECT_EQ(m_app.zoomScale, 3.f);
    EXPECT_EQ(m_app.published, 3.f);
    run("setEditing(false)\n");
    EXPECT_FALSE(m_host->editing());
}

TEST_F(GameLuaTest, ZoomNativesReachTheGameApplication) {
    run("enableSmoothZooming(false)\n"
        "setIsMultitouchMouseWheelSimulationEnabled(true)\n"
        "enableSmoothZooming(true)\n");
    EXPECT_EQ(m_app.settings,
              (std::vector<std::string>{"smoothZooming false", "wheelSimulation true",
                                        "smoothZooming true"}));
}

TEST_F(GameLuaTest, TheApplicationsZoomChangeReachesZoomLevelOnce) {
    // The host calls update() on each frame, so an empty one is defined to keep the frame from
    // failing.
    run("zoomLevel = 1\nfunction update() end");
    m_app.zoomScale = 3.f;
    m_host->update(0.f);
    EXPECT_EQ(m_host->getNumber("zoomLevel"), 2.f);
    // Once the published value has caught up with the zoom of 3, the second frame finds no
    // difference, and zoomLevel stays at 2 instead of changing again.
    EXPECT_EQ(m_app.published, 3.f);
    m_host->update(0.f);
    EXPECT_EQ(m_host->getNumber("zoomLevel"), 2.f);
}

// GameLuaTest builds a TestApp for each test. This fixture has none, which leaves the test free to
// make a PlainApp the application.
class GameLuaPlainAppTest : public iotest::RootFixture {};

TEST_F(GameLuaPlainAppTest, ZoomNativesChangeNothingOnAnotherApplication) {
    lang::Ptr<lua::LuaState> lua = new lua::LuaState;
    lang::Ptr<testsupport::RecordingContext> context = new testsupport::RecordingContext(8, 8);
    testsupport::RecordingOSInterface os;
    PlainApp app(&os);
    game::Resources resources(context.ptr());
    lang::Ptr<GameLua> host = new GameLua(&app, &resources, lua.ptr(), context.ptr());
    const std::string text = "enableSmoothZooming(true)\n"
                             "setIsMultitouchMouseWheelSimulationEnabled(true)\n";
    io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
    // The natives remain callable and raise no error, so a script need not know which kind of
    // application it runs in.
    EXPECT_NO_THROW(lua->compile(in, "test", host.ptr()));
    EXPECT_TRUE(os.calls.empty());
}

TEST_F(GameLuaTest, WrongArgumentTypesRaiseTheBindingsErrorPastPcall) {
    struct Case {
        const char* call;
        const char* expected;
    };
    // An argument left out is reported as INVALID, while an explicit nil is reported as NIL. The
    // text '2' is refused as well, although plain Lua arithmetic would convert it to a number.
    const Case cases[] = {
        {"setResolution, 'wide', 2",
         "setResolution: Excepted type NUMBER at stack position 1 but found STRING"},
        {"setResolution, 1024",
         "setResolution: Excepted type NUMBER at stack position 2 but found INVALID"},
        {"setGameOn, nil", "setGameOn: Excepted type BOOLEAN at stack position 1 but found NIL"},
        {"captureMouse, 1",
         "captureMouse: Excepted type BOOLEAN at stack position 1 but found NUMBER"},
        {"setDeltaTimeMultiplier, '2'",
         "setDeltaTimeMultiplier: Excepted type NUMBER at stack position 1 but found STRING"},
        {"enableSmoothZooming, {}",
         "enableSmoothZooming: Excepted type BOOLEAN at stack position 1 but found TABLE"},
    };
    for (const Case& c : cases) {
        m_os.calls.clear();
        // pcall would normally turn an error into a false result and go on to the next line. Here
        // the error leaves the script altogether: reached stays nil and the exception arrives in
        // failureOf().
        const std::string script =
            std::string("local ok = _G.pcall(") + c.call + ")\nreached = true\n";
        const std::string message = failureOf(script);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.call << ": " << message;
        EXPECT_TRUE(m_host->isNil("reached")) << c.call;
        EXPECT_TRUE(m_os.calls.empty()) << c.call;
        EXPECT_TRUE(m_app.settings.empty()) << c.call;
    }
    // The refused '2' must not have changed the multiplier before the error was raised.
    EXPECT_EQ(m_host->getDeltaTimeMultiplier(), 1.f);
}

TEST_F(GameLuaTest, SurplusArgumentsAreIgnored) {
    run("setResolution(640, 480, 'extra', {})");
    EXPECT_EQ(m_os.calls, std::vector<std::string>{"setResolution 640 480"});
}

TEST_F(GameLuaTest, TheRegistrationOrderNamesEachNativeOnce) {
    // A set keeps one copy of each name. If its size equals the two list sizes added together, no
    // name occurs twice, neither within a list nor across both.
    std::set<std::string> names(nativesBeforeDeviceId().begin(), nativesBeforeDeviceId().end());
    names.insert(nativesAfterDeviceId().begin(), nativesAfterDeviceId().end());
    EXPECT_EQ(names.size(), nativesBeforeDeviceId().size() + nativesAfterDeviceId().size());
    EXPECT_EQ(names.size(), 217u);
}

TEST_F(GameLuaTest, ANativeInsideACoroutineRaisesTheCoroutineError) {
    for (const char* name : {"setBGColor", "drawBoxNative"}) {
        // coroutine.resume() normally catches errors and returns false, so the message arriving
        // here shows that this one passes through the coroutine to the caller, as it does through
        // pcall.
        const std::string message = failureOf(std::string("co = _G.coroutine.create(function() ") +
                                              name + "() end)\n_G.coroutine.resume(co)\n");
        EXPECT_EQ(message.rfind("Natives cannot be called from inside a coroutine", 0), 0u)
            << message;
    }
}

TEST_F(GameLuaTest, ActivateCallsNoScriptBeforeTheGameLogicHasRun) {
    // Defining these functions through run() does not count as the game logic having run, so the
    // host must leave them uncalled although they exist.
    run("function gameResumed() resumed = true end\n"
        "function gamePaused() paused = true end\n");
    m_host->activate(true);
    m_host->activate(false);
    EXPECT_TRUE(m_host->isNil("resumed"));
    EXPECT_TRUE(m_host->isNil("paused"));
}

TEST_F(GameLuaTest, CreateAssetsRunsTheScriptsStartUpAssets) {
    // Counting instead of setting a flag also shows that the function runs once and not several
    // times.
    run("function createStartUpAssets() assetsCreated = (assetsCreated or 0) + 1 end");
    m_host->createAssets();
    EXPECT_EQ(m_host->getNumber("assetsCreated"), 1.f);
}

TEST_F(GameLuaTest, ScriptsMayReplaceNatives) {
    // Natives are ordinary entries of the table, so an assignment hides them. The empty call list
    // proves that the original setGameOn() was not reached as well.
    run("setGameOn = function(on) replaced = on end\nsetGameOn(true)");
    EXPECT_TRUE(m_host->getBoolean("replaced"));
    EXPECT_TRUE(m_os.calls.empty());
}

TEST_F(GameLuaTest, VideoEndRestartsTheFrameDriver) {
    m_host->videoPlayEnded();
    EXPECT_EQ(m_os.calls, std::vector<std::string>{"startUpdate"});
}

TEST_F(GameLuaTest, NotificationsWithoutACallbackReachNoScript) {
    // A function with this name is not picked up by itself. With no callback set, the notification
    // is dropped, and the store events below must also pass without an error although the script
    // defines no functions for them.
    run("function onNotification() notified = true end");
    pf::LocalNotificationsImpl::notifyListeners("reminder");
    m_host->initFinished(pf::CommerceListener::PROVIDER_UNAVAILABLE);
    m_host->paymentFinished("item", pf::CommerceListener::PAYMENT_SUCCESS,
                            pf::Commerce::ERROR_NONE);
    EXPECT_TRUE(m_host->isNil("notified"));
}

TEST_F(GameLuaTest, AnAvailableStoreIsAnnouncedToTheScript) {
    run("function inAppPurchasingBecameAvailable() storeReady = true end");
    m_host->initFinished(pf::CommerceListener::PROVIDER_AVAILABLE);
    EXPECT_TRUE(m_host->getBoolean("storeReady"));
}

TEST_F(GameLuaTest, ADestroyedHostIsNoLongerToldOfNotifications) {
    // Counts how often an address occurs in the list. The pointer is compared but not followed, so
    // it can still be used after the host is gone.
    const auto listed = [](pf::LocalNotificationsListener* listener) {
        const auto& listeners = pf::LocalNotificationsImpl::listeners();
        return std::count(listeners.begin(), listeners.end(), listener);
    };
    // Converted to the listener type while the host is alive, because that base may sit at a
    // different address from the host object itself.
    pf::LocalNotificationsListener* host = m_host.ptr();
    EXPECT_EQ(listed(host), 1);
    // Drops the fixture's reference, which destroys the host. Had it stayed in the list, the next
    // notification would go to a deleted object.
    m_host = nullptr;
    EXPECT_EQ(listed(host), 0);
}

} // namespace
