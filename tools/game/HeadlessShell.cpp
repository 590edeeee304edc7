/*
 * Runs the game's frames without a screen and answers its OS requests, mostly with fixed values or
 * no action. The m_running flag gates frame(), and the game's own startUpdate and stopUpdate
 * switch the same flag as startDriver and stopDriver. A frame also needs an attached application
 * and a context that is ready; both are borrowed pointers that this class does not delete.
 */
#include "HeadlessShell.h"

#include "framework/App.h"
#include "gr/Context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gamerunner {

namespace {

/// The driver's flags argument of update.
constexpr int kUpdateFlags = 3;
constexpr float kMaxFrameTime = 0.1f;

} // namespace

void HeadlessShell::startDriver() {
    // A repeated start is ignored, so the application is not activated twice in a row.
    if (m_running || !m_app)
        return;
    m_running = true;
    m_app->activate(true);
    m_app->activateAudio(true);
}

void HeadlessShell::stopDriver() {
    if (!m_running)
        return;
    m_running = false;
    m_app->activate(false);
    m_app->activateAudio(false);
}

float HeadlessShell::clampedFrameTime(double measuredSeconds) {
    // The negated comparison also catches NaN, which would pass a test for <= 0.
    if (!(measuredSeconds > 0.0))
        return 0.f;
    // The driver measures in whole microseconds.
    const double micros = std::round(std::min(measuredSeconds, 1.0) * 1e6);
    // The cap of 1 s keeps an infinite time within int64_t. 0.5 s becomes 500000 microseconds,
    // then 0.1 s after the clamp.
    const float seconds = static_cast<float>(static_cast<int64_t>(micros)) / 1e6f;
    return std::clamp(seconds, 0.f, kMaxFrameTime);
}

void HeadlessShell::frame(double measuredSeconds) {
    if (!m_running || !m_app || !m_context || !m_context->ready())
        return;
    const float dt = clampedFrameTime(measuredSeconds);
    // The clock moves first, so update sees a context time that already includes dt.
    m_context->setTime(m_context->time() + dt);
    m_app->update(dt, m_context, kUpdateFlags);
}

void HeadlessShell::loadShaders(const std::string&, bool) {}

std::string HeadlessShell::getDefaultDataPath() const {
    return std::string();
}

void HeadlessShell::setResolution(int width, int height) {
    if (m_context)
        m_context->reset(width, height);
    if (m_app)
        m_app->resolutionChanged();
}

void HeadlessShell::setOrientation(gr::Context::OrientationType orientation) {
    // Setting the current orientation again does not notify the application.
    if (!m_context || m_context->orientation() == orientation)
        return;
    m_context->setOrientation(orientation);
    if (m_app)
        m_app->orientationChanged();
}

void HeadlessShell::allowSleep(bool) {}

bool HeadlessShell::isSilentProfile() const {
    return false;
}

void HeadlessShell::setFullscreen(bool) {}

bool HeadlessShell::isFullscreen() const {
    return true;
}

bool HeadlessShell::captureMouse(bool) {
    return true;
}

bool HeadlessShell::isMouseCaptured() const {
    return false;
}

bool HeadlessShell::setMousePosition(int, int) {
    return false;
}

void HeadlessShell::setCursor(const std::string&) {}

void HeadlessShell::stopUpdate() {
    stopDriver();
}

void HeadlessShell::startUpdate() {
    startDriver();
}

} // namespace gamerunner
