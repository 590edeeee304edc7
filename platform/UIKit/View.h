#pragma once

#include "platform/EAGL/EAGLDrawable.h"
#include "platform/UIKit/Geometry.h"

namespace uikit {

class Responder;
class View;

/// The drawable behind a GL view: as many pixels as the view's bounds times its content
/// scale, in the colour format of the drawable properties. A presented frame goes to the
/// platform, which shows it.
class ViewLayer : public eagl::EAGLDrawable {
public:
    explicit ViewLayer(const View& view) : m_view(view) {}

    int pixelWidth() const override;
    int pixelHeight() const override;
    ColorFormat colorFormat() const override { return m_format; }
    void present() override;

    void setColorFormat(ColorFormat format) { m_format = format; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool opaque() const { return m_opaque; }
    /// How many frames were presented.
    int presentCount() const { return m_presents; }

private:
    const View& m_view;
    ColorFormat m_format = COLOR_FORMAT_RGB565;
    bool m_opaque = false;
    int m_presents = 0;
};

/// A rectangle of the window that draws through its layer and takes touches, which it
/// hands to its responder (its view controller).
class View {
public:
    explicit View(const Rect& frame);
    virtual ~View();

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Rect& bounds() const { return m_bounds; }
    /// The first bounds and every new size lay the view out.
    void setBounds(const Rect& bounds);
    float contentScaleFactor() const { return m_scale; }
    /// A new scale lays a view that was laid out already out again.
    void setContentScaleFactor(float scale);
    bool multipleTouchEnabled() const { return m_multipleTouch; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouch = enabled; }

    ViewLayer& layer() { return m_layer; }
    const ViewLayer& layer() const { return m_layer; }

    Responder* responder() const { return m_responder; }
    void setResponder(Responder* responder) { m_responder = responder; }

    /// Called when the view's pixel size may have changed.
    virtual void layoutSubviews();

private:
    Rect m_bounds;
    float m_scale = 1.f;
    bool m_multipleTouch = false;
    bool m_laidOut = false;
    ViewLayer m_layer;
    Responder* m_responder = nullptr;
};

} // namespace uikit
