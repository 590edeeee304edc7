#include "host/GameLua.h"
#include "lua/LuaException.h"
#include "tests/common/WorldFixtures.h"
#include "world/RenderObjectData.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

class PhysicsObjectNativesTest : public worldtest::HostFixture {
protected:
    std::string failureOf(const std::string& text) {
        testing::internal::CaptureStdout();
        std::string message;
        try {
            run(text);
        } catch (const lua::LuaException& e) {
            message = e.getMessage().format();
        }
        testing::internal::GetCapturedStdout();
        return message;
    }
};

TEST_F(PhysicsObjectNativesTest, LevelLimitsAreStoredTruncatedTowardZero) {
    const struct {
        const char* call;
        GameLua::LevelLimits limits;
    } kCases[] = {
        {"setLevelLimits(-10.7, -3.2, 100.9, 20.5)", {-10, -3, 100, 20}},
        {"setLevelLimits(0, 0, 0, 0)", {0, 0, 0, 0}},
        {"setLevelLimits(-1e20, -0.5, 1e20, 0.99)", {INT_MIN, 0, INT_MAX, 0}},
    };
    const GameLua::LevelLimits before = m_host->levelLimits();
    EXPECT_EQ(before.left, 0);
    EXPECT_EQ(before.bottom, 0);
    for (const auto& c : kCases) {
        run(c.call);
        const GameLua::LevelLimits limits = m_host->levelLimits();
        EXPECT_EQ(limits.left, c.limits.left) << c.call;
        EXPECT_EQ(limits.top, c.limits.top) << c.call;
        EXPECT_EQ(limits.right, c.limits.right) << c.call;
        EXPECT_EQ(limits.bottom, c.limits.bottom) << c.call;
    }
}

TEST_F(PhysicsObjectNativesTest, RecordFlagsAreSetByName) {
    auto& box = addBox("box", 0.f, 0.f);
    run("setRecordVelocity('box', true)\nsetRevertGravity('box', true)");
    EXPECT_TRUE(box.recordVelocity);
    EXPECT_TRUE(box.revertGravity);
    run("setRecordVelocity('box', false)\nsetRevertGravity('box', false)");
    EXPECT_FALSE(box.recordVelocity);
    EXPECT_FALSE(box.revertGravity);
}

TEST_F(PhysicsObjectNativesTest, AnUnknownNameIsAScriptErrorThatInsertsNothing) {
    addBox("box", 0.f, 0.f);
    for (const char* call :
         {"setRecordVelocity('nobody', true)", "setRevertGravity('nobody', true)",
          "setRecordVelocity('Box', true)"}) {
        EXPECT_NE(failureOf(call).find("Body not found!"), std::string::npos) << call;
        EXPECT_EQ(m_host->renderObjects().size(), 1u) << call;
    }
}

TEST_F(PhysicsObjectNativesTest, WrongArgumentTypesAreRefused) {
    for (const char* call : {"setPhysicsEnabled(1)", "setLevelLimits('a', 0, 0, 0)",
                             "setRecordVelocity('box', 'yes')"})
        EXPECT_FALSE(failureOf(call).empty()) << call;
}

TEST_F(PhysicsObjectNativesTest, SetPhysicsEnabledSwitchesTheFixedSteps) {
    run("setPhysicsEnabled(true)");
    m_host->update(0.05f);
    EXPECT_EQ(trace(), "ARCU");
    run("setPhysicsEnabled(false)");
    m_host->update(0.05f);
    EXPECT_EQ(trace(), "ARCUU");
}

} // namespace
