#pragma once

#include "platform/EAGL/EAGLDrawable.h"

namespace eagl {

/// A drawable without a screen: frames stay in the renderbuffer, where tests read them.
class HeadlessDrawable : public EAGLDrawable {
public:
    HeadlessDrawable(int pixelWidth, int pixelHeight, ColorFormat format = COLOR_FORMAT_RGBA8);

    int pixelWidth() const override { return m_width; }
    int pixelHeight() const override { return m_height; }
    ColorFormat colorFormat() const override { return m_format; }
    void present() override;

    /// How many frames were presented.
    int presentCount() const { return m_presents; }

private:
    int m_width;
    int m_height;
    ColorFormat m_format;
    int m_presents = 0;
};

} // namespace eagl
