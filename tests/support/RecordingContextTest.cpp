/*
 * Checks the recording context itself, since other tests rely on its list of calls. The cases
 * cover the state copied into each entry, the values that getters return after setters, and the
 * order of entries around a frame.
 */
#include "RecordingContext.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingContextTest, EachCallKeepsTheStateCurrentAtTheCall) {
    testsupport::RecordingContext context(1024, 768);
    // A reference, so the assignments below reach the context without a setter and add no entries.
    gr::RenderState2D& state = context.getRenderState2D();
    state.translation = math::float2(5.f, 6.f);
    context.fillRect2D(0xFF112233u, 1, 2, 3, 4);
    state.translation = math::float2(50.f, 60.f);
    state.alpha = 0.5f;
    context.drawLine2D(0x80FFFFFFu, 0, 0, 10, 10, 2);

    ASSERT_EQ(context.calls.size(), 2u);
    const auto& rect = context.calls[0];
    EXPECT_EQ(rect.name, "fillRect2D");
    EXPECT_EQ(rect.args, (std::vector<double>{double(0xFF112233u), 1, 2, 3, 4}));
    EXPECT_EQ(rect.state.translation.x, 5.f);
    // Alpha had not been touched when the rectangle was drawn; 0.5 here would mean that the
    // entries shared one state.
    EXPECT_EQ(rect.state.alpha, 1.f);
    const auto& line = context.calls[1];
    EXPECT_EQ(line.name, "drawLine2D");
    EXPECT_EQ(line.state.translation.y, 60.f);
    EXPECT_EQ(line.state.alpha, 0.5f);
    EXPECT_EQ(context.callsNamed("drawLine2D").size(), 1u);
}

TEST(RecordingContextTest, AnswersWithItsSizePlatformAndShaderPath) {
    testsupport::RecordingContext context(480, 320, gr::Context::PLATFORM_GLES1);
    EXPECT_EQ(context.width(), 480);
    EXPECT_EQ(context.height(), 320);
    EXPECT_EQ(context.platform(), gr::Context::PLATFORM_GLES1);
    context.setShaderPath("data_iphone/shaders/");
    EXPECT_EQ(context.shaderPath(), "data_iphone/shaders/");
    context.reset(960, 640);
    EXPECT_EQ(context.width(), 960);
    EXPECT_EQ(context.height(), 640);
    context.clear(0x00102030u, true, true, true);
    // The setShaderPath() and reset() calls above are recorded too, so the clear is picked out by
    // name.
    const auto clears = context.callsNamed("clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args, (std::vector<double>{double(0x00102030u), 1, 1, 1}));
}

TEST(RecordingContextTest, RenderSceneBracketsTheFrame) {
    lang::Ptr<testsupport::RecordingContext> context = new testsupport::RecordingContext(8, 8);
    {
        // The scope object records beginScene when built and endScene when destroyed, so the inner
        // block must close before the names are collected.
        gr::Context::RenderScene scene(context.ptr());
        context->flush();
    }
    std::vector<std::string> names;
    for (const auto& c : context->calls)
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"beginScene", "flush", "endScene"}));
}

} // namespace
