#include "game/LuaResources.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "tests/support/RecordingContext.h"

#include <gtest/gtest.h>

namespace {

class LuaResourcesTest : public ::testing::Test {
protected:
    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
    lang::Ptr<testsupport::RecordingContext> m_context =
        new testsupport::RecordingContext(1024, 768);
    lang::Ptr<game::LuaResources> m_res = new game::LuaResources(m_lua.ptr(), m_context.ptr());
};

TEST_F(LuaResourcesTest, PublishesItsTableAsTheGlobalRes) {
    ASSERT_TRUE(m_lua->globals().isTable("res"));
    m_res->setNumber("marker", 7.f);
    EXPECT_EQ(m_lua->globals().getTable("res").getNumber("marker"), 7.f);
}

TEST_F(LuaResourcesTest, OwnsOneRegistry) {
    game::Resources* resources = m_res->getResources();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(m_res->getResources(), resources);
    EXPECT_EQ(resources->getAudioOutput(), nullptr);
}

TEST_F(LuaResourcesTest, MasterVolumeIsZeroAndUnchangedWithoutAnAudioOutput) {
    EXPECT_EQ(m_res->getMasterVolume(), 0.f);
    m_res->setMasterVolume(0.7f);
    EXPECT_EQ(m_res->getMasterVolume(), 0.f);
    m_res->setPath("data_iphone");
    EXPECT_TRUE(m_context->calls.empty());
}

} // namespace
