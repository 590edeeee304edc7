/*
 * Couples a render state with the program a material pass draws with: begin() picks the program,
 * makes it current and applies the state with that program's object.
 */
#include "gr/gl/GL_Pass.h"

#if GR_GL_API == 2

#include "gr/gl/GL_Shader_Platform.h"
#include "gr/gl/GL_StateParser.h"

namespace gr::gles2 {

GL_Pass::GL_Pass(const std::string& name) : m_name(name), m_program(new GL_Shader_Platform) {}

GL_Pass::GL_Pass(const GL_Pass& other)
    : lang::Object(), m_state(other.m_state), m_name(other.m_name), m_program(other.m_program),
      m_fullSaturationProgram(other.m_fullSaturationProgram) {}

GL_Pass::~GL_Pass() = default;

void GL_Pass::addProperty(const std::string& key, const std::string& value) {
    parseState(m_state, key, value);
}

void GL_Pass::setFullSaturationProgram(GL_Shader_Platform* program) {
    m_fullSaturationProgram = program;
}

void GL_Pass::begin(bool fullSaturation) {
    GL_Shader_Platform* active = program(fullSaturation);
    active->begin();
    // The state carries the program object too, so it takes the chosen program's object before it
    // is applied; the two programs have different ones.
    m_state.m_program = active->getProgramObject();
    m_state.begin(false);
}

void GL_Pass::end() {
    m_program->end();
}

GL_Pass* GL_Pass::clone() const {
    return new GL_Pass(*this);
}

} // namespace gr::gles2

#endif
