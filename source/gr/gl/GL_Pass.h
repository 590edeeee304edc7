#pragma once

#include "gr/gl/GL_Backend.h"
#include "gr/gl/GL_State.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

#if GR_GL_API == 2

namespace gr::gles2 {

class GL_Shader_Platform;

/// One pass of an effect material: the render state it wants and its linked program.
/// A pass whose pixel shader offers a colour saturation stage also has a program
/// compiled without it, drawn with while the material's saturation is 1.
class GL_Pass : public lang::Object {
public:
    /// Starts from the default render state with a new, empty program.
    explicit GL_Pass(const std::string& name);
    ~GL_Pass() override;

    GL_Pass& operator=(const GL_Pass&) = delete;

    /// The render state; the effect parser stores the linked program in it.
    GL_State& getState() { return m_state; }
    const GL_State& getState() const { return m_state; }
    /// One render-state key of the effect file; unknown keys and values throw.
    void addProperty(const std::string& key, const std::string& value);

    /// Makes the program current (the one without the saturation stage when
    /// fullSaturation and the pass has it) and applies the render state through the cache.
    void begin(bool fullSaturation = false);
    void end();

    /// A copy of the render state and the name, sharing the program.
    GL_Pass* clone() const;

    const std::string& name() const { return m_name; }
    GL_Shader_Platform* program() const { return m_program.ptr(); }
    /// The program without the saturation stage; it has no vertex shader of its own
    /// and links program()'s.
    GL_Shader_Platform* fullSaturationProgram() const { return m_fullSaturationProgram.ptr(); }
    void setFullSaturationProgram(GL_Shader_Platform* program);
    /// The program begin(fullSaturation) makes current.
    GL_Shader_Platform* program(bool fullSaturation) const {
        GL_Shader_Platform* full = m_fullSaturationProgram.ptr();
        return fullSaturation && full ? full : m_program.ptr();
    }

private:
    GL_State m_state;
    std::string m_name;
    lang::Ptr<GL_Shader_Platform> m_program;
    lang::Ptr<GL_Shader_Platform> m_fullSaturationProgram;

    GL_Pass(const GL_Pass& other);
};

} // namespace gr::gles2

#endif
