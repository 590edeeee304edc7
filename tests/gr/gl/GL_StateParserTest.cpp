/*
 * Checks the parser that turns textual render state settings into GL_State fields, and is built
 * only when GR_GL_API is 2. parseState picks a field by key and converts the value through a list
 * of names, while parseValue and parseBoolean are also tested on their own. Keys and values must
 * match exactly, and an unknown one raises a GraphicsException that quotes it. No GL calls are
 * made by the tests themselves.
 */
#include "gr/gl/GL_StateParser.h"

#if GR_GL_API == 2

#include "gr/GraphicsException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gr::gles2 {
namespace {

// The fixed text returned when nothing is thrown differs from the expected messages, so input that
// is wrongly accepted fails the comparison.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const GraphicsException& e) {
        return e.getMessage().format();
    }
    return "no failure";
}

TEST(GLES2_StateParser, EachKeySetsItsField) {
    struct Case {
        const char* key;
        const char* value;
        // Reads back the one field that the key should change. Boolean fields are converted to 0
        // or 1 so that one expected type serves the whole table.
        std::function<GLenum(const GL_State&)> field;
        GLenum expected;
    };
    const Case cases[] = {
        {"EnableCulling", "FALSE", [](const GL_State& s) { return GLenum(s.m_cullEnabled); }, 0},
        {"CullFace", "FRONT_AND_BACK", [](const GL_State& s) { return s.m_cullFace; },
         GL_FRONT_AND_BACK},
        {"EnableDepthTest", "FALSE", [](const GL_State& s) { return GLenum(s.m_depthTest); }, 0},
        {"EnableDepthMask", "FALSE", [](const GL_State& s) { return GLenum(s.m_depthMask); }, 0},
        {"DepthFunc", "NOTEQUAL", [](const GL_State& s) { return s.m_depthFunc; }, GL_NOTEQUAL},
        {"DepthFunc", "LEQUAL", [](const GL_State& s) { return s.m_depthFunc; }, GL_LEQUAL},
        {"EnableBlending", "TRUE", [](const GL_State& s) { return GLenum(s.m_blendEnabled); }, 1},
        {"BlendEquation", "FUNC_REVERSE_SUBTRACT",
         [](const GL_State& s) { return s.m_blendEquation; }, GL_FUNC_REVERSE_SUBTRACT},
        {"BlendFuncSrc", "SRC_ALPHA_SATURATE", [](const GL_State& s) { return s.m_blendSrc; },
         GL_SRC_ALPHA_SATURATE},
        {"BlendFuncSrc", "ONE_MINUS_DST_ALPHA", [](const GL_State& s) { return s.m_blendSrc; },
         GL_ONE_MINUS_DST_ALPHA},
        {"BlendFuncDst", "ONE_MINUS_SRC_COLOR", [](const GL_State& s) { return s.m_blendDst; },
         GL_ONE_MINUS_SRC_COLOR},
        {"BlendFuncDst", "ZERO", [](const GL_State& s) { return s.m_blendDst; }, GL_ZERO},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps an earlier setting from satisfying a later check,
        // which matters for keys listed twice such as DepthFunc.
        GL_State state;
        parseState(state, c.key, c.value);
        EXPECT_EQ(c.field(state), c.expected) << c.key << " = " << c.value;
    }
}

TEST(GLES2_StateParser, TheLastOfARepeatedKeyWins) {
    GL_State state;
    parseState(state, "CullFace", "FRONT");
    parseState(state, "CullFace", "BACK");
    EXPECT_EQ(state.m_cullFace, GLenum(GL_BACK));
}

// Matching is case-sensitive and needs the whole word: enableculling, true and the shortened
// BlendFunc are all refused. The message names the key or the value, depending on which one was
// not recognised.
TEST(GLES2_StateParser, UnknownKeysAndValuesAreNamed) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"enableculling", "TRUE", "Unsupported key \"enableculling\""},
        {"BlendFunc", "ONE", "Unsupported key \"BlendFunc\""},
        {"EnableBlending", "true", "Unsupported value \"true\""},
        {"EnableDepthTest", "1", "Unsupported value \"1\""},
        {"CullFace", "back", "Unsupported value \"back\""},
        // Each factor list has its own names: SRC_COLOR is a destination factor only.
        {"BlendFuncSrc", "SRC_COLOR", "Unsupported value \"SRC_COLOR\""},
        {"BlendFuncDst", "DST_COLOR", "Unsupported value \"DST_COLOR\""},
        {"BlendEquation", "FUNC_MIN", "Unsupported value \"FUNC_MIN\""},
        {"DepthFunc", "", "Unsupported value \"\""},
    };
    for (const Case& c : cases) {
        GL_State state;
        EXPECT_EQ(failureOf([&] { parseState(state, c.key, c.value); }), c.message) << c.key;
    }
}

TEST(GLES2_StateParser, ValuesAreLookedUpInListOrder) {
    // Names and values are parallel arrays, and the last argument gives their shared length. "A"
    // appears at positions 0 and 2; the search stops at the first match and returns 1, so the 3
    // cannot be reached by name.
    const char* const names[] = {"A", "B", "A"};
    const GLenum values[] = {1, 2, 3};
    EXPECT_EQ(parseValue("A", names, values, 3), 1u);
    EXPECT_EQ(parseValue("B", names, values, 3), 2u);
    EXPECT_EQ(failureOf([&] { parseValue("C", names, values, 3); }), "Unsupported value \"C\"");
    EXPECT_TRUE(parseBoolean("TRUE"));
    EXPECT_FALSE(parseBoolean("FALSE"));
}

} // namespace
} // namespace gr::gles2

#endif
