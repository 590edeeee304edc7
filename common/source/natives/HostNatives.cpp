// The script face of the host itself: the application, the screen and the frame's time
// scale.
#include "framework/App.h"
#include "framework/OSInterface.h"
#include "host/GameAppSettings.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"

#include <string>

namespace {

// In the order the host registers them.
constexpr HostNative kHostNatives[] = {
    typedNative<&GameLua::requestExit>("requestExit"),
    typedNative<&GameLua::captureMouse>("captureMouse"),
    typedNative<&GameLua::isMouseCaptured>("isMouseCaptured"),
    typedNative<&GameLua::setFullScreenMode>("setFullScreenMode"),
    typedNative<&GameLua::setResolution>("setResolution"),
    typedNative<&GameLua::isInFullScreenMode>("isInFullScreenMode"),
    typedNative<&GameLua::getClipboardText>("getClipboardText"),
    typedNative<&GameLua::setIsMultitouchMouseWheelSimulationEnabled>(
        "setIsMultitouchMouseWheelSimulationEnabled"),
    typedNative<&GameLua::doesMouseClickSetsTouchCount>("doesMouseClickSetsTouchCount"),
    typedNative<&GameLua::enableSmoothZooming>("enableSmoothZooming"),
    typedNative<&GameLua::setDeltaTimeMultiplier>("setDeltaTimeMultiplier"),
    typedNative<&GameLua::getDeltaTimeMultiplier>("getDeltaTimeMultiplier"),
    typedNative<&GameLua::goToTaskSwitcherLua>("goToTaskSwitcherLua"),
    typedNative<&GameLua::setGameOn>("setGameOn"),
};

} // namespace

// Makes the members listed above callable from scripts under the names given there.
void registerHostNatives(GameLua& host) {
    host.addNatives(kHostNatives);
}

void GameLua::requestExit() {
    m_app->quit(0);
}

void GameLua::captureMouse(bool capture) {
    os().captureMouse(capture);
}

bool GameLua::isMouseCaptured() {
    return os().isMouseCaptured();
}

void GameLua::setFullScreenMode(bool fullscreen) {
    os().setFullscreen(fullscreen);
}

// Takes whole pixels. The size is checked after the conversion, so a fraction that converts to 0
// is refused as well, and the message shows the converted numbers rather than those the script
// passed.
void GameLua::setResolution(float width, float height) {
    const int w = lang::toInt32(static_cast<double>(width));
    const int h = lang::toInt32(static_cast<double>(height));
    // A screen without pixels can be neither drawn nor captured.
    if (w <= 0 || h <= 0)
        lang::throwError(
            lua::LuaException(lang::Format("setResolution: the size must be positive, not {0}x{1}",
                                           std::to_string(w), std::to_string(h))));
    // Reached only with two positive sizes, because throwError does not return.
    os().setResolution(w, h);
}

bool GameLua::isInFullScreenMode() {
    return os().isFullscreen();
}

std::string GameLua::getClipboardText() {
    return std::string();
}

// Has no effect while there is no settings object; the value is not kept for later.
// enableSmoothZooming behaves the same way.
void GameLua::setIsMultitouchMouseWheelSimulationEnabled(bool enabled) {
    if (m_settings)
        m_settings->setMultitouchWheelSimulation(enabled);
}

// A fixed answer that does not depend on the settings or the platform.
bool GameLua::doesMouseClickSetsTouchCount() {
    return false;
}

void GameLua::enableSmoothZooming(bool enabled) {
    if (m_settings)
        m_settings->setSmoothZooming(enabled);
}

// Stores the factor as given, without a range check, so zero, negative or non-finite values are
// kept and handed back by getDeltaTimeMultiplier. Code that scales time by it must cope with them.
void GameLua::setDeltaTimeMultiplier(float multiplier) {
    m_deltaTimeMultiplier = multiplier;
}

float GameLua::getDeltaTimeMultiplier() {
    return m_deltaTimeMultiplier;
}

void GameLua::goToTaskSwitcherLua() {}

// The flag is inverted: while the game is on, the device may not go to sleep, and turning it off
// permits sleep again.
void GameLua::setGameOn(bool on) {
    os().allowSleep(!on);
}
