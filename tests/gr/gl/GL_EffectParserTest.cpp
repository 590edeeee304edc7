/*
 * Feeds small effect files to the parser through GL_Shader and checks what comes out: the exact
 * message of a malformed file, or the techniques, passes, render state, priority and sort mode of
 * a good one. The fixture writes named texts into a bundle folder and then builds a material, so
 * include expansion, tokenizing, parsing and GLSL compilation run in one go. The files have to be
 * written first, because the constructor reads them. Two tests call the parser's static tokenize
 * and loadAndPreProcess directly instead.
 */
#include "gr/gl/GL_EffectParser.h"

#if GR_GL_API == 2

#include "MaterialTestSupport.h"
#include "gr/GraphicsException.h"
#include "gr/gl/GL_Pass.h"
#include "gr/gl/GL_Shader.h"
#include "gr/gl/GL_Shader_Platform.h"
#include "gr/gl/GL_Technique.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "io/std/BundleInputStream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gr::gles2 {
namespace {

using Files = std::map<std::string, std::string>;

const char* const OK_VERTEX = "attribute vec4 DT_POSITION;\n"
                              "void main() { gl_Position = DT_POSITION; }\n";
const char* const OK_FRAGMENT = "precision mediump float;\n"
                                "void main() { gl_FragColor = vec4(1.0); }\n";

/// A pass of the two sources above, named P, in a technique T.
std::string onePass(const std::string& passBody = "") {
    return "technique T\n{\n    pass P\n    {\n        VertexShader = ok.vsh;\n"
           "        PixelShader = ok.fsh;\n" +
           passBody + "    }\n}\n";
}

std::string wrapped(const std::string& message) {
    // Errors met while parsing e.fx or building its passes carry this prefix. Errors from
    // expanding the includes of e.fx itself come without it, so those cases give their message
    // bare.
    return "Error in effect: e.fx\n\n" + message;
}

/// What the bundle stream says when it cannot open a name.
std::string openFailure(const std::string& name) {
    // The expected text comes from the stream itself, so the tests hold whatever its wording is. A
    // name that does open gives "opened", which matches no failure message.
    try {
        io::BundleInputStream in(name);
    } catch (const lang::Exception& e) {
        return e.getMessage().format();
    }
    return "opened";
}

class EffectParserTest : public test::MaterialTest {
protected:
    test::BundleFolder m_bundle;

    // The two sources stay in the folder when a test writes more files, which is why effects can
    // name ok.vsh and ok.fsh without supplying them.
    void SetUp() override { m_bundle.write({{"ok.vsh", OK_VERTEX}, {"ok.fsh", OK_FRAGMENT}}); }

    /// The material of "e.fx" read from the files.
    lang::Ptr<GL_Shader> read(const Files& files, const std::string& effect = "e.fx") {
        m_bundle.write(files);
        return new GL_Shader(&context(), io::PathName(effect).basename(), effect, 0);
    }

    /// The message of reading "e.fx" from the files, "no failure" when it reads.
    std::string failure(const Files& files) {
        m_bundle.write(files);
        // The base class is caught so that the stream's IOException is turned into text along with
        // the parser's own exceptions.
        try {
            lang::Ptr<GL_Shader> material = new GL_Shader(&context(), "e", "e.fx", 0);
        } catch (const lang::Exception& e) {
            return e.getMessage().format();
        }
        // A malformed file that reads after all then shows up as a plain mismatch in the table.
        return "no failure";
    }

    int priorityOf(const std::string& effect) { return read({{"e.fx", effect}})->priority(); }
};
using GLES2_EffectParserTest = EffectParserTest;

TEST_F(GLES2_EffectParserTest, MalformedFilesFailWithTheirMessage) {
    struct Case {
        const char* what;
        Files files;
        std::string message;
    };
    const std::string pass3 = "technique T {\n pass P {\n";
    const Case cases[] = {
        {"an unsupported key",
         {{"e.fx", onePass("        enableculling = TRUE;\n")}},
         wrapped("Unsupported key \"enableculling\"")},
        {"an unsupported value",
         {{"e.fx", onePass("        CullFace = SIDE;\n")}},
         wrapped("Unsupported value \"SIDE\"")},
        {"EOF inside a pass",
         {{"e.fx", pass3 + "VertexShader = ok.vsh;\n"}},
         wrapped("Unexpected EOF while parsing file")},
        {"EOF inside a technique",
         {{"e.fx", "technique T {"}},
         wrapped("Unexpected EOF while parsing file")},
        {"a false ifdef open at EOF in a technique",
         {{"e.fx", "technique T {\n#ifdef NOPE\n pass P {"}},
         wrapped("Unexpected EOF while parsing file")},
        {"a file ending in #",
         {{"e.fx", "priority = 1;\n#"}},
         wrapped("Line 2: Unexpected EOF while parsing pre-prosessor directive")},
        {"an ifdef without its name",
         {{"e.fx", "\n\n#ifdef"}},
         wrapped("Line 3: Unexpected EOF while parsing pre-prosessor directive")},
        {"a define without its name",
         {{"e.fx", "#define"}},
         wrapped("Line 1: Unexpected EOF while parsing pre-prosessor directive")},
        {"an unsupported directive",
         {{"e.fx", "#undef X"}},
         wrapped("Line 1: Unsupported pre-prosessor directive undef")},
        {"a closing brace at file level",
         {{"e.fx", "priority = 1;\n\n}"}},
         wrapped("Line 3: Unexpected '}' encountered")},
        {"a technique without a name",
         {{"e.fx", "technique { pass"}},
         wrapped("Line 1: Malformed or missing name '{' for 'technique'")},
        {"EOF after technique",
         {{"e.fx", "\ntechnique T"}},
         wrapped("Line 2: Unexpected EOF while parsing 'technique'")},
        {"a technique without its brace",
         {{"e.fx", "technique T ;"}},
         wrapped("Line 1: Expected '{' instead of: ;")},
        {"a token other than pass",
         {{"e.fx", "technique T\n{\n  shader = x;\n}"}},
         wrapped("Line 3: Unexpected token 'shader', expecting 'pass'")},
        {"a pass without a name",
         {{"e.fx", "technique T {\n pass = {"}},
         wrapped("Line 2: Malformed or missing name '=' for 'pass'")},
        {"EOF after pass",
         {{"e.fx", "technique T {\n\n pass P"}},
         wrapped("Line 3: Unexpected EOF while parsing 'pass'")},
        {"a pass without its brace",
         {{"e.fx", "technique T {\n pass P }"}},
         wrapped("Line 2: Expected '{' instead of: }")},
        {"a pass without a vertex shader",
         {{"e.fx", pass3 + "PixelShader = ok.fsh;\n }\n}"}},
         wrapped("Line 4: Pass missing vertex shader!")},
        {"a pass without a pixel shader",
         {{"e.fx", pass3 + "VertexShader = ok.vsh;\n\n }\n}"}},
         wrapped("Line 5: Pass missing pixel shader!")},
        {"a property without =",
         {{"e.fx", "priority 3;\nsort = none;"}},
         wrapped("Line 1: Malformed property! Expecting '=' instead of 3")},
        {"a punctuation key",
         {{"e.fx", "= = 3 ;"}},
         wrapped("Line 1: Malformed name '=' for property!")},
        {"a punctuation value",
         {{"e.fx", "priority = ; ;"}},
         wrapped("Line 1: Malformed value ';' for property!")},
        {"a property without ;",
         {{"e.fx", "priority = 3 }"}},
         wrapped("Line 1: Malformed property! Expecting ';' instead of }")},
        {"EOF in a property",
         {{"e.fx", "priority = 3"}},
         wrapped("Line 1: Unexpected EOF while parsing property")},
        {"EOF in a pass property",
         {{"e.fx", "technique T {\npass P {\nVertexShader = ok.vsh"}},
         wrapped("Line 3: Unexpected EOF while parsing pass property")},
        {"an unknown material property",
         {{"e.fx", "Color = red;"}},
         wrapped("Unknown property for shader: Color")},
        {"an unknown sort mode",
         {{"e.fx", "sort = Sideways;"}},
         wrapped("Unknown sort mode Sideways")},
        {"a value after a define",
         {{"e.fx", "#define X 1\ntechnique T {}"}},
         wrapped("Line 1: Malformed property! Expecting '=' instead of technique")},
        {"a value after the last define",
         {{"e.fx", "#define X 1"}},
         wrapped("Line 1: Unexpected EOF while parsing property")},
        {"a vertex shader given twice",
         {{"e.fx", onePass("        VertexShader = ok.vsh;\n")}},
         wrapped("Resetting vertex shader not implemented!")},
        {"a pixel shader given twice",
         {{"e.fx", onePass("        PixelShader = ok.fsh;\n")}},
         wrapped("Resetting pixel shader not implemented!")},
        {"a missing GLSL source",
         {{"e.fx", pass3 + "VertexShader = none.vsh;\n PixelShader = ok.fsh;\n }\n}"}},
         wrapped(openFailure("none.vsh"))},
        {"an include cycle",
         {{"e.fx", "#include \"a.inc\"\n"},
          {"a.inc", "#include \"b.inc\"\n"},
          {"b.inc", "priority = 1;\n#include \"a.inc\"\n"}},
         "File e.fx contains cyclic dependencies (a.inc) which are not supported!"},
        {"a file including itself",
         {{"e.fx", "// #include \"e.fx\"\n"}},
         "File e.fx contains cyclic dependencies (e.fx) which are not supported!"},
        {"a GLSL file including one file twice",
         {{"e.fx", pass3 + "VertexShader = twice.vsh;\n PixelShader = ok.fsh;\n }\n}"},
          {"twice.vsh", "#include \"x.inc\"\n#include \"y.inc\"\n"},
          {"x.inc", "#include \"common.inc\"\n"},
          {"y.inc", "#include \"common.inc\"\n"},
          {"common.inc", "\n"}},
         wrapped("File twice.vsh contains cyclic dependencies (common.inc) which are not "
                 "supported!")},
        {"an include with one quote",
         {{"e.fx", "#include \"a.inc\n\"b.inc\"\n"}},
         "File e.fx: Malformed #include!"},
        {"an include without quotes",
         {{"e.fx", "priority = 1; #include a.inc"}},
         "File e.fx: Malformed #include!"},
        {"a malformed include in GLSL",
         {{"e.fx", pass3 + "VertexShader = bad.vsh;\n PixelShader = ok.fsh;\n }\n}"},
          {"bad.vsh", "#include <x.inc>\n"}},
         wrapped("File bad.vsh: Malformed #include!")},
        {"a missing include", {{"e.fx", "#include \"gone.inc\"\n"}}, openFailure("gone.inc")},
        {"line numbers after an include",
         {{"e.fx", "#include \"three.inc\"\n}"}, {"three.inc", "priority = 1;\n\n"}},
         wrapped("Line 4: Unexpected '}' encountered")},
    };
    // Sources left by earlier rows stay in the folder, so a row that needs a missing file must use
    // a name no other row writes, as none.vsh and gone.inc do.
    for (const Case& c : cases)
        EXPECT_EQ(failure(c.files), c.message) << c.what;
}

TEST_F(GLES2_EffectParserTest, GLSLFailuresAreWrappedWithTheDriversLog) {
    struct Case {
        const char* what;
        Files files;
        // Just the beginning is fixed; the compiler's or linker's own log follows and differs from
        // driver to driver.
        std::string start;
    };
    const std::string pass3 = "technique T {\n pass P {\n";
    // The first two sources fail on their own: oops is undeclared, and an int is assigned to the
    // vec4 gl_FragColor. In the third row each shader compiles, but the fragment shader reads a
    // varying that the vertex shader does not declare, so the error appears at linking.
    const Case cases[] = {
        {"a vertex shader error",
         {{"e.fx", pass3 + "VertexShader = bad.vsh;\n PixelShader = ok.fsh;\n }\n}"},
          {"bad.vsh", "void main() { oops; }\n"}},
         wrapped("Failed to compile vertex shader: bad.vsh\n\n")},
        {"a fragment shader error",
         {{"e.fx", pass3 + "VertexShader = ok.vsh;\n PixelShader = bad.fsh;\n }\n}"},
          {"bad.fsh", "void main() { gl_FragColor = 1; }\n"}},
         wrapped("Failed to compile fragment shader: bad.fsh\n\n")},
        {"a link error",
         {{"e.fx", pass3 + "VertexShader = ok.vsh;\n PixelShader = reads.fsh;\n }\n}"},
          {"reads.fsh", "precision mediump float;\nvarying vec4 v_unwritten;\n"
                        "void main() { gl_FragColor = v_unwritten; }\n"}},
         wrapped("Failed to link shader!\n\n")},
    };
    for (const Case& c : cases) {
        const std::string message = failure(c.files);
        // rfind with position 0 can match at the very start and nowhere else, which makes this a
        // starts-with test.
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << c.what << ": " << message;
        EXPECT_GT(message.size(), c.start.size()) << c.what;
    }
}

TEST_F(GLES2_EffectParserTest, AMissingEffectFileFailsInTheStream) {
    // The exception has to arrive as the IOException of the stream with its type and text
    // unchanged: a GraphicsException, or a message with the "Error in effect" prefix, fails the
    // test.
    try {
        lang::Ptr<GL_Shader> material = new GL_Shader(&context(), "gone", "gone.fx", 0);
        FAIL();
    } catch (const GraphicsException&) {
        FAIL() << "the stream's exception passes unchanged";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage().format(), openFailure("gone.fx"));
    }
}

TEST_F(GLES2_EffectParserTest, OneDefaultPassHasTheDefaultRenderState) {
    const std::string effect = "technique Default\n{\n    pass Only\n    {\n"
                               "        VertexShader = ok.vsh;\n        PixelShader = ok.fsh;\n"
                               "    }\n}\n";
    lang::Ptr<GL_Shader> material = read(
        {{"fx/e.fx", effect}, {"fx/ok.vsh", OK_VERTEX}, {"fx/ok.fsh", OK_FRAGMENT}}, "fx/e.fx");
    EXPECT_EQ(material->name(), "e");
    EXPECT_EQ(material->filePath(), "fx/e.fx");
    EXPECT_TRUE(material->enabled());
    ASSERT_EQ(material->techniqueCount(), 1);
    EXPECT_EQ(material->currentTechnique(), 0);
    GL_Technique* technique = material->technique(0);
    EXPECT_EQ(technique->name(), "Default");
    ASSERT_EQ(technique->passCount(), 1);
    GL_Pass* pass = technique->pass(0);
    EXPECT_EQ(pass->name(), "Only");
    const GL_State& state = pass->getState();
    // Comparing with a default-constructed state keeps the test right when a default changes: it
    // asks that the parser leaves these fields alone, not that they have particular values.
    const GL_State defaults;
    EXPECT_EQ(state.m_cullEnabled, defaults.m_cullEnabled);
    EXPECT_EQ(state.m_cullFace, defaults.m_cullFace);
    EXPECT_EQ(state.m_depthTest, defaults.m_depthTest);
    EXPECT_EQ(state.m_depthMask, defaults.m_depthMask);
    EXPECT_EQ(state.m_depthFunc, defaults.m_depthFunc);
    EXPECT_EQ(state.m_blendEnabled, defaults.m_blendEnabled);
    EXPECT_EQ(state.m_blendEquation, defaults.m_blendEquation);
    EXPECT_EQ(state.m_blendSrc, defaults.m_blendSrc);
    EXPECT_EQ(state.m_blendDst, defaults.m_blendDst);
    EXPECT_NE(pass->program()->getProgramObject(), 0u);
    EXPECT_EQ(state.m_program, pass->program()->getProgramObject());
    EXPECT_EQ(material->priority(), 0);
    EXPECT_EQ(material->sort(), Shader::SORT_NONE);
}

TEST_F(GLES2_EffectParserTest, RenderStateKeysReachThePass) {
    // CullFace is given twice on purpose. Render state may be overwritten within a pass, unlike
    // the shaders, whose second assignment is an error.
    lang::Ptr<GL_Shader> material =
        read({{"e.fx", onePass("        BlendEquation = FUNC_REVERSE_SUBTRACT;\n"
                               "        EnableBlending = TRUE;\n        CullFace = FRONT;\n"
                               "        CullFace = FRONT_AND_BACK;\n")}});
    const GL_State& state = material->technique(0)->pass(0)->getState();
    EXPECT_EQ(state.m_blendEquation, GLenum(GL_FUNC_REVERSE_SUBTRACT));
    EXPECT_TRUE(state.m_blendEnabled);
    EXPECT_EQ(state.m_cullFace, GLenum(GL_FRONT_AND_BACK)) << "the last one wins";
}

TEST_F(GLES2_EffectParserTest, ADefinedMoveUVStoresTheTextureOffset) {
    struct Case {
        const char* what;
        std::string effect;
        bool stored;
    };
    const Case cases[] = {
        {"at file level", "#define ENABLE_MOVEUV\n" + onePass(), true},
        {"inside a pass", onePass("        #define ENABLE_MOVEUV\n"), true},
        {"as the last directive", onePass() + "#define ENABLE_MOVEUV", true},
        {"as a pragma", "#pragma ENABLE_MOVEUV\n" + onePass(), true},
        // No pass here: GLSL would refuse such a version line.
        {"as a version", "#version ENABLE_MOVEUV\npriority = 1;", true},
        {"tested by ifdef", "#ifdef ENABLE_MOVEUV\n#endif\n" + onePass(), false},
        {"not at all", onePass(), false},
    };
    for (const Case& c : cases) {
        lang::Ptr<GL_Shader> material = read({{"e.fx", c.effect}});
        EXPECT_EQ(material->hasVector("TEX0_OFFSET"), c.stored) << c.what;
        // getVector gives zeros for a stored offset and for an absent one alike, so the value
        // cannot tell the cases apart; hasVector above does.
        const math::float4 offset = material->getVector("TEX0_OFFSET");
        EXPECT_EQ(offset.x, 0.f);
        EXPECT_EQ(offset.w, 0.f);
    }
}

TEST_F(GLES2_EffectParserTest, DirectivesReachTheSourcesOfTheirOpenScopes) {
    // A source that sees a directive it should not see, or misses one, fails to compile
    // on its #error line.
    const std::string body = "attribute vec4 DT_POSITION;\n"
                             "void main() { gl_Position = DT_POSITION; }\n";
    const std::string colour = "precision mediump float;\n"
                               "void main() { gl_FragColor = vec4(1.0); }\n";
    // In pass A early.vsh is built from the directives seen up to its own line, FILE_LEVEL and
    // IN_TECHNIQUE; LATE comes one line further down and reaches late.fsh. In pass B LATE is gone
    // again with the scope of pass A, while the other two still apply. After the technique closes,
    // neither LATE nor IN_TECHNIQUE is defined for the two ifdefs at the end.
    const Files files = {
        {"e.fx", "#define FILE_LEVEL\n"
                 "technique T\n{\n"
                 "    #define IN_TECHNIQUE\n"
                 "    pass A\n    {\n"
                 "        VertexShader = early.vsh;\n"
                 "        #define LATE\n"
                 "        PixelShader = late.fsh;\n"
                 "    }\n"
                 "    pass B\n    {\n"
                 "        VertexShader = early.vsh;\n"
                 "        PixelShader = closed.fsh;\n"
                 "    }\n"
                 "}\n"
                 "#ifdef LATE\npriority = 5;\n#endif\n"
                 "#ifdef IN_TECHNIQUE\npriority = 6;\n#endif\n"},
        {"early.vsh", "#ifndef FILE_LEVEL\n#error file level missing\n#endif\n"
                      "#ifndef IN_TECHNIQUE\n#error technique missing\n#endif\n"
                      "#ifdef LATE\n#error a later directive reached the source\n#endif\n" +
                          body},
        {"late.fsh", "#ifndef LATE\n#error the pass directive is missing\n#endif\n" + colour},
        {"closed.fsh", "#ifdef LATE\n#error a closed pass leaked its directive\n#endif\n" + colour},
    };
    m_bundle.write(files);
    try {
        lang::Ptr<GL_Shader> material = new GL_Shader(&context(), "e", "e.fx", 0);
        EXPECT_EQ(material->technique(0)->passCount(), 2);
        // A 5 here would mean that LATE outlived its pass, a 6 that IN_TECHNIQUE outlived its
        // technique.
        EXPECT_EQ(material->priority(), 0) << "closed scopes define nothing";
    } catch (const lang::Exception& e) {
        FAIL() << e.getMessage().format();
    }
}

TEST_F(GLES2_EffectParserTest, ConditionalsPickTheirBranch) {
    struct Case {
        const char* effect;
        int priority;
    };
    const Case cases[] = {
        {"#define A\n#ifdef A\npriority = 1;\n#else\npriority = 2;\n#endif\n", 1},
        {"#ifdef B\npriority = 1;\n#else\npriority = 2;\n#endif\n", 2},
        {"#ifdef B\n#ifdef A\npriority = 1;\n#endif\npriority = 3;\n#else\npriority = 2;\n#endif",
         2},
        {"#define B\n#ifdef B\n#ifdef A\npriority = 1;\n#else\npriority = 7;\n#endif\n#endif", 7},
        {"#pragma A\n#ifdef A\npriority = 4;\n#endif\n", 4},
        {"#version A\n#ifdef A\npriority = 4;\n#endif\n", 0},
        {"#define AB\n#ifdef A\npriority = 4;\n#endif\n", 0},
        {"#ifdef NOPE\npriority = 9;\nnot = even ; valid", 0},
        {"#else\npriority = 9;\n#endif\npriority = 8;", 8},
        {"#endif\npriority = 8;", 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(priorityOf(c.effect), c.priority) << c.effect;
}

TEST_F(GLES2_EffectParserTest, MaterialPropertiesReadInAnyCase) {
    struct Case {
        const char* effect;
        int priority;
        Shader::SortType sort;
    };
    // The priority behaves like a signed 8-bit value and wraps by 256: 300 becomes 44 and 200
    // becomes -56. A leading number is taken and the rest dropped, which gives 12 for 12x and 0
    // for abc. Keys and sort modes ignore case, and of two sort lines the later one holds.
    const Case cases[] = {
        {"priority = 300;", 44, Shader::SORT_NONE},
        {"priority = 200;", -56, Shader::SORT_NONE},
        {"priority = -1;", -1, Shader::SORT_NONE},
        {"priority = abc;", 0, Shader::SORT_NONE},
        {"PRIORITY = 12x;", 12, Shader::SORT_NONE},
        {"SORT = BackToFront;", 0, Shader::SORT_BACKTOFRONT},
        {"sort = fronttoback;", 0, Shader::SORT_FRONTTOBACK},
        {"Sort = INSIDEOUT;", 0, Shader::SORT_INSIDEOUT},
        {"sort = outsidein; sort = none;", 0, Shader::SORT_NONE},
        {"sort = outsidein;", 0, Shader::SORT_OUTSIDEIN},
    };
    for (const Case& c : cases) {
        lang::Ptr<GL_Shader> material = read({{"e.fx", c.effect}});
        EXPECT_EQ(material->priority(), c.priority) << c.effect;
        EXPECT_EQ(material->sort(), c.sort) << c.effect;
    }
}

TEST_F(GLES2_EffectParserTest, TokensCarryTheLineTheyStartOn) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
        // Parallel to tokens: lines[i] is the line, counted from 1, on which tokens[i] starts.
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"", {}, {}},
        {"a=b;", {"a", "=", "b", ";"}, {1, 1, 1, 1}},
        {"  x\t{\r\n}\n\n#define //y \"q\"",
         {"x", "{", "}", "#", "define", "//y", "\"q\""},
         {1, 1, 2, 4, 4, 4, 4}},
        {"a;b\n\n\nc", {"a", ";", "b", "c"}, {1, 1, 1, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> tokens;
        std::vector<int> lines;
        GL_EffectParser::tokenize(c.text, tokens, lines);
        EXPECT_EQ(tokens, c.tokens) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST_F(GLES2_EffectParserTest, IncludesExpandInPlaceFromTheTopFolder) {
    // Both includes are looked up in src, the folder of the top file, so the b.inc in src/sub
    // stays unused. Text ahead of an include is kept, the rest of its line after the closing quote
    // is dropped, and the line end stays. That is why two line ends stand before "last": one from
    // the include line in a.inc, one from the line in top.vsh.
    m_bundle.write({{"src/top.vsh", "line one\nkeep // #include \"a.inc\" rest\nlast"},
                    {"src/a.inc", "first of a\n#include \"b.inc\"\n"},
                    {"src/b.inc", "b"},
                    {"src/sub/b.inc", "wrong folder"}});
    std::vector<char> buffer;
    GL_EffectParser::loadAndPreProcess("src/top.vsh", {"#define X", "#version 100"}, buffer);
    ASSERT_FALSE(buffer.empty());
    // The closing zero is part of the buffer, so its data can be used as a C string, as the next
    // check does.
    EXPECT_EQ(buffer.back(), 0);
    EXPECT_EQ(std::string(buffer.data()),
              "#define X\n#version 100\nline one\nkeep // first of a\nb\n\nlast");
}

TEST_F(GLES2_EffectParserTest, TwoPassesMayIncludeTheSameFile) {
    const std::string pass = "VertexShader = inc.vsh;\n PixelShader = ok.fsh;\n }\n";
    lang::Ptr<GL_Shader> material =
        read({{"e.fx", "technique T {\n pass A {\n" + pass + " pass B {\n" + pass + "}\n"},
              {"inc.vsh", "#include \"shared.inc\"\nvoid main() { gl_Position = DT_POSITION; }\n"},
              {"shared.inc", "attribute vec4 DT_POSITION;\n"}});
    // The refusal of repeated includes holds within one loaded source: inc.vsh is expanded once
    // for each pass, and shared.inc is new each time.
    ASSERT_EQ(material->technique(0)->passCount(), 2);
    EXPECT_NE(material->technique(0)->pass(0)->program(),
              material->technique(0)->pass(1)->program());
}

TEST_F(GLES2_EffectParserTest, AnEffectWithoutTechniquesDrawsNothing) {
    lang::Ptr<GL_Shader> material = read({{"e.fx", "priority = 2;\n"}});
    EXPECT_EQ(material->techniqueCount(), 0);
    // begin() may be called without a technique and returns 0, and end() still follows to match
    // it.
    EXPECT_EQ(material->begin(), 0);
    material->end();
}

} // namespace
} // namespace gr::gles2

#endif
