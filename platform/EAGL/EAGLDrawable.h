#pragma once

namespace eagl {

/// The surface a view's colour renderbuffer shows on: its size in pixels, its colour
/// format, and where a finished frame goes. Headless runs use HeadlessDrawable; a window
/// implements the same interface.
class EAGLDrawable {
public:
    enum ColorFormat { COLOR_FORMAT_RGBA8, COLOR_FORMAT_RGB565 };

    virtual ~EAGLDrawable();

    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual ColorFormat colorFormat() const = 0;

    /// Shows the finished frame. Called with the drawable's context current and the
    /// colour renderbuffer bound.
    virtual void present() = 0;
};

} // namespace eagl
