#pragma once

#include "gr/gl/GL_Backend.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

#if GR_GL_API == 2

namespace gr::gles2 {

class GL_Pass;

/// A named list of passes of an effect material, in file order.
class GL_Technique : public lang::Object {
public:
    explicit GL_Technique(const std::string& name) : m_name(name) {}
    /// The name and a clone of every pass: own render states, shared programs.
    GL_Technique(const GL_Technique& other);
    ~GL_Technique() override;

    GL_Technique& operator=(const GL_Technique&) = delete;

    void addPass(GL_Pass* pass);

    const std::string& name() const { return m_name; }
    int passCount() const { return static_cast<int>(m_passes.size()); }
    GL_Pass* pass(int index) const { return m_passes[size_t(index)].ptr(); }

private:
    std::string m_name;
    std::vector<lang::Ptr<GL_Pass>> m_passes;
};

} // namespace gr::gles2

#endif
