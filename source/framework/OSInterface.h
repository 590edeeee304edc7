#pragma once

#include "gr/Context.h"

#include <string>
#include <vector>

namespace framework {

/// The services the platform offers the application: shaders, screen, orientation, sleep,
/// sound profile, the frame driver, the window and the pointer. The shell owns the one
/// instance; the application only borrows it.
class OSInterface {
public:
    virtual ~OSInterface() = default;

    /// Loads the named shader set; platforms that build materials on demand ignore it.
    virtual void loadShaders(const std::string& name, bool reload) = 0;
    /// Folder that the application's data path is relative to.
    virtual std::string getDefaultDataPath() const = 0;
    /// Resizes the rendering context, then tells the application (resolutionChanged).
    virtual void setResolution(int width, int height) = 0;
    /// Turns the rendering context, resizes it to the screen and tells the application
    /// (orientationChanged); nothing but the record when the context already has it.
    virtual void setOrientation(gr::Context::OrientationType orientation) = 0;
    /// False keeps the device awake.
    virtual void allowSleep(bool allow) = 0;
    /// Whether the device is switched to silence.
    virtual bool isSilentProfile() const = 0;
    /// Restarts the frame driver while the application is active.
    virtual void startUpdate() = 0;
    /// Stops the frame driver; the application is then deactivated.
    virtual void stopUpdate() = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual bool isFullscreen() const = 0;
    virtual bool captureMouse(bool capture) = 0;
    virtual bool isMouseCaptured() const = 0;
    /// Moves the system pointer; false when the platform has none to move.
    virtual bool setMousePosition(int x, int y) = 0;
    /// Shows the named pointer image.
    virtual void setCursor(const std::string& name) = 0;

    /// Words handed to the program at start, on platforms that have them.
    std::vector<std::string> arguments;

protected:
    OSInterface() = default;
    OSInterface(const OSInterface&) = default;
    OSInterface& operator=(const OSInterface&) = default;
};

} // namespace framework
