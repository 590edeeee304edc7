/*
 * Checks that Shader::toString gives a parameter's enumerator name without the PARAM_ prefix, and
 * pins some numeric enum values.
 */
#include "gr/Shader.h"

#include <gtest/gtest.h>

namespace {

using gr::Shader;

TEST(Shader, ParameterNames) {
    struct Case {
        Shader::ParamType type;
        const char* name;
    };
    const Case cases[] = {
        {Shader::PARAM_NONE, "NONE"},
        {Shader::PARAM_CAMERAP, "CAMERAP"},
        {Shader::PARAM_WORLDTM, "WORLDTM"},
        {Shader::PARAM_VIEWTM, "VIEWTM"},
        {Shader::PARAM_VIEWTMINV, "VIEWTMINV"},
        {Shader::PARAM_VIEWPROJTM, "VIEWPROJTM"},
        {Shader::PARAM_PROJTM, "PROJTM"},
        {Shader::PARAM_TOTALTM, "TOTALTM"},
        {Shader::PARAM_BONEWORLDTM, "BONEWORLDTM"},
        {Shader::PARAM_TIME, "TIME"},
        {Shader::PARAM_LIGHTP0, "LIGHTP0"},
        {Shader::PARAM_LIGHTP7, "LIGHTP7"},
        {Shader::PARAM_LIGHTC0, "LIGHTC0"},
        {Shader::PARAM_LIGHTC7, "LIGHTC7"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Shader::toString(c.type), c.name);
    // These numbers fail the test if an enumerator is inserted or moved ahead of them.
    EXPECT_EQ(Shader::PARAM_WORLDTM, 2);
    EXPECT_EQ(Shader::PARAM_LIGHTP0, 10);
    EXPECT_EQ(Shader::PARAM_LIGHTC7, 25);
    EXPECT_EQ(Shader::SORT_OUTSIDEIN, 4);
}

TEST(ShaderDeath, UnknownParameterIsAProgrammingError) {
    // 26 is one past PARAM_LIGHTC7. EXPECT_DEATH runs the call in a child process and matches the
    // text against what it prints to stderr.
    EXPECT_DEATH(Shader::toString(static_cast<Shader::ParamType>(26)), "PARAM_COUNT");
}

} // namespace
