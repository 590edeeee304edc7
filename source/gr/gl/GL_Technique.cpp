/*
 * Keeps an effect technique's passes in the order they were added, and copies a technique by
 * cloning each pass rather than sharing it.
 */
#include "gr/gl/GL_Technique.h"

#if GR_GL_API == 2

#include "gr/gl/GL_Pass.h"

namespace gr::gles2 {

GL_Technique::GL_Technique(const GL_Technique& other) : lang::Object(), m_name(other.m_name) {
    for (const lang::Ptr<GL_Pass>& pass : other.m_passes)
        m_passes.push_back(pass->clone());
}

GL_Technique::~GL_Technique() = default;

void GL_Technique::addPass(GL_Pass* pass) {
    m_passes.push_back(pass);
}

} // namespace gr::gles2

#endif
