/*
 * Passes the game's requests to the system on through the owning controller. Size and orientation
 * changes reach its rendering context first and the running game afterwards, and frame driver
 * requests end in its start and stop methods. The context is fetched from the controller at every
 * call and may be null, and the game is told of a change only once it is initialized.
 */
#include "framework/iOS/IOSOSInterface.h"

#include "framework/App.h"
#include "framework/iOS/AppController.h"
#include "framework/iOS/Orientation.h"
#include "lang/Numeric.h"
#include "platform/UIKit/Application.h"
#include "platform/UIKit/Screen.h"

namespace framework {

IOSOSInterface::IOSOSInterface(AppController* owner) : m_owner(owner) {}

void IOSOSInterface::loadShaders(const std::string&, bool) {}

std::string IOSOSInterface::getDefaultDataPath() const {
    return m_defaultDataPath;
}

void IOSOSInterface::setResolution(int width, int height) {
    if (gr::Context* context = m_owner->context())
        context->reset(width, height);
    if (App::initialized())
        App::get().resolutionChanged();
}

// The wish is recorded before the early return, so orientation() reports it even when there is no
// context or nothing has to turn.
void IOSOSInterface::setOrientation(gr::Context::OrientationType orientation) {
    m_orientation = orientation;
    gr::Context* context = m_owner->context();
    if (!context || context->orientation() == orientation)
        return;
    // The context turns before its size is reset, so the game already finds the new orientation
    // when resolutionChanged() reaches it.
    context->setOrientation(orientation);
    const uikit::Rect bounds = uikit::Screen::mainScreen().bounds();
    // Bounds are in points and the context wants pixels: 320 x 480 at scale 2 gives 640 x 960.
    // Below system 4.0 the factor is 1.
    const double scale = systemVersionNumber() >= 4.0
                             ? static_cast<double>(uikit::Screen::mainScreen().scale())
                             : 1.0;
    setResolution(lang::toInt32(static_cast<double>(bounds.size.width) * scale),
                  lang::toInt32(static_cast<double>(bounds.size.height) * scale));
    if (App::initialized())
        App::get().orientationChanged();
}

void IOSOSInterface::allowSleep(bool allow) {
    if (uikit::Application* application = uikit::Application::shared())
        application->setIdleTimerDisabled(!allow);
}

bool IOSOSInterface::isSilentProfile() const {
    return false;
}

void IOSOSInterface::startUpdate() {
    m_updateStoppedByGame = false;
    if (m_owner->allowUpdate())
        m_owner->startUpdate();
}

void IOSOSInterface::stopUpdate() {
    m_updateStoppedByGame = true;
    m_owner->stopUpdate();
}

void IOSOSInterface::setFullscreen(bool) {}

bool IOSOSInterface::isFullscreen() const {
    return true;
}

bool IOSOSInterface::captureMouse(bool) {
    return true;
}

bool IOSOSInterface::isMouseCaptured() const {
    return false;
}

bool IOSOSInterface::setMousePosition(int, int) {
    return false;
}

void IOSOSInterface::setCursor(const std::string&) {}

} // namespace framework
