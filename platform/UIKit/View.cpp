/*
 * Keeps a view's size and scale and calls layoutSubviews when its pixel size may have changed. The
 * layer works out its pixels from the view on each call, so it has no size to update, and passes
 * presented frames to the platform.
 */
#include "platform/UIKit/View.h"

#include "lang/Numeric.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/Platform.h"
#include "platform/UIKit/Touch.h"

namespace uikit {

int ViewLayer::pixelWidth() const {
    return lang::toInt32(
        static_cast<double>(m_view.bounds().size.width * m_view.contentScaleFactor()));
}

int ViewLayer::pixelHeight() const {
    return lang::toInt32(
        static_cast<double>(m_view.bounds().size.height * m_view.contentScaleFactor()));
}

void ViewLayer::present() {
    // Counted even when no application runs to show the frame.
    ++m_presents;
    if (Application* application = Application::shared())
        application->platform().presentLayer(*this);
}

Responder::~Responder() = default;
void Responder::touchesBegan(const TouchSet&) {}
void Responder::touchesMoved(const TouchSet&) {}
void Responder::touchesEnded(const TouchSet&) {}
void Responder::touchesCancelled(const TouchSet&) {}
void Responder::pressesBegan(const std::string&) {}
void Responder::pressesEnded(const std::string&) {}

// The frame's origin is dropped, so bounds start at zero.
View::View(const Rect& frame) : m_bounds{Point{}, frame.size}, m_layer(*this) {}

View::~View() = default;

void View::setBounds(const Rect& bounds) {
    const bool resized =
        bounds.size.width != m_bounds.size.width || bounds.size.height != m_bounds.size.height;
    m_bounds = bounds;
    // The flag makes the first call lay out even when the size equals the constructor's; a moved
    // origin alone does not.
    if (resized || !m_laidOut) {
        m_laidOut = true;
        layoutSubviews();
    }
}

void View::setContentScaleFactor(float scale) {
    const bool changed = scale != m_scale;
    m_scale = scale;
    // Before the first layout the scale is just stored.
    if (changed && m_laidOut)
        layoutSubviews();
}

void View::layoutSubviews() {}

} // namespace uikit
