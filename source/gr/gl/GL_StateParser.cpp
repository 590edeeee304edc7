/*
 * Turns textual key and value pairs into fields of a GL_State record without calling GL; they take
 * effect when the record's begin() runs. parseState() picks the field by key and converts the
 * value with parseBoolean() or, through lookUp() and a pair of tables, with parseValue(). Matching
 * is exact and case-sensitive, and an unknown key or value throws gr::GraphicsException.
 */
#include "gr/gl/GL_StateParser.h"

#if GR_GL_API == 2

#include "gr/GraphicsException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

namespace gr::gles2 {

namespace {

// noreturn lets the value-returning parsers end in this call without a return statement.
[[noreturn]] void unsupportedValue(const std::string& value) {
    lang::throwError(GraphicsException(lang::Format("Unsupported value \"{0}\"", value)));
}

// Name and constant tables run in parallel: a name's index selects the constant, so an entry has
// to be added to both at the same position.
const char* const CULL_FACE_NAMES[] = {"FRONT", "BACK", "FRONT_AND_BACK"};
const GLenum CULL_FACE_VALUES[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};

// For example, "LEQUAL" is found at index 3 and yields DEPTH_FUNC_VALUES[3], GL_LEQUAL.
const char* const DEPTH_FUNC_NAMES[] = {"NEVER", "ALWAYS",  "LESS",   "LEQUAL",
                                        "EQUAL", "GREATER", "GEQUAL", "NOTEQUAL"};
const GLenum DEPTH_FUNC_VALUES[] = {GL_NEVER, GL_ALWAYS,  GL_LESS,   GL_LEQUAL,
                                    GL_EQUAL, GL_GREATER, GL_GEQUAL, GL_NOTEQUAL};

const char* const BLEND_EQUATION_NAMES[] = {"FUNC_ADD", "FUNC_SUBTRACT", "FUNC_REVERSE_SUBTRACT"};
const GLenum BLEND_EQUATION_VALUES[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};

// Source factors have their own table: DST_COLOR, ONE_MINUS_DST_COLOR and SRC_ALPHA_SATURATE are
// accepted here but throw as destination factors.
const char* const BLEND_SRC_NAMES[] = {"ZERO",
                                       "ONE",
                                       "DST_COLOR",
                                       "ONE_MINUS_DST_COLOR",
                                       "SRC_ALPHA_SATURATE",
                                       "SRC_ALPHA",
                                       "ONE_MINUS_SRC_ALPHA",
                                       "DST_ALPHA",
                                       "ONE_MINUS_DST_ALPHA"};
const GLenum BLEND_SRC_VALUES[] = {GL_ZERO,
                                   GL_ONE,
                                   GL_DST_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA_SATURATE,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA};

const char* const BLEND_DST_NAMES[] = {"ZERO",      "ONE",
                                       "SRC_COLOR", "ONE_MINUS_SRC_COLOR",
                                       "SRC_ALPHA", "ONE_MINUS_SRC_ALPHA",
                                       "DST_ALPHA", "ONE_MINUS_DST_ALPHA"};
const GLenum BLEND_DST_VALUES[] = {GL_ZERO,      GL_ONE,
                                   GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

// N is deduced from both arrays, so tables of unequal length do not compile. Their order is not
// checked.
template <size_t N>
GLenum lookUp(const std::string& value, const char* const (&names)[N], const GLenum (&values)[N]) {
    return parseValue(value, names, values, static_cast<int>(N));
}

} // namespace

bool parseBoolean(const std::string& value) {
    if (value == "TRUE")
        return true;
    if (value == "FALSE")
        return false;
    unsupportedValue(value);
}

// Both arrays must hold at least count entries. The first match wins, and a count of 0 throws.
GLenum parseValue(const std::string& value, const char* const* names, const GLenum* values,
                  int count) {
    for (int i = 0; i < count; ++i) {
        if (value == names[i])
            return values[i];
    }
    unsupportedValue(value);
}

// The value is converted before the assignment, so a throw leaves that field as it was, while
// pairs parsed earlier stay applied. A repeated key overwrites the previous value.
void parseState(GL_State& state, const std::string& key, const std::string& value) {
    if (key == "EnableCulling")
        state.m_cullEnabled = parseBoolean(value);
    else if (key == "CullFace")
        state.m_cullFace = lookUp(value, CULL_FACE_NAMES, CULL_FACE_VALUES);
    else if (key == "EnableDepthTest")
        state.m_depthTest = parseBoolean(value);
    else if (key == "EnableDepthMask")
        state.m_depthMask = parseBoolean(value);
    else if (key == "DepthFunc")
        state.m_depthFunc = lookUp(value, DEPTH_FUNC_NAMES, DEPTH_FUNC_VALUES);
    else if (key == "EnableBlending")
        state.m_blendEnabled = parseBoolean(value);
    else if (key == "BlendEquation")
        state.m_blendEquation = lookUp(value, BLEND_EQUATION_NAMES, BLEND_EQUATION_VALUES);
    else if (key == "BlendFuncSrc")
        state.m_blendSrc = lookUp(value, BLEND_SRC_NAMES, BLEND_SRC_VALUES);
    else if (key == "BlendFuncDst")
        state.m_blendDst = lookUp(value, BLEND_DST_NAMES, BLEND_DST_VALUES);
    else
        lang::throwError(GraphicsException(lang::Format("Unsupported key \"{0}\"", key)));
}

} // namespace gr::gles2

#endif
