#pragma once

#include <string>

namespace framework {

/// The services the platform offers the application: screen, sleep, pointer and the
/// frame driver. The shell owns the one instance; the application only borrows it.
class OSInterface {
public:
    virtual ~OSInterface() = default;

    /// Folder that the application's data path is relative to.
    virtual std::string getDefaultDataPath() const = 0;
    /// Resizes the rendering context, then tells the application (resolutionChanged).
    virtual void setResolution(int width, int height) = 0;
    /// False keeps the device awake.
    virtual void allowSleep(bool allow) = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual bool isFullscreen() const = 0;
    virtual bool captureMouse(bool capture) = 0;
    virtual bool isMouseCaptured() const = 0;
    /// Stops the frame driver; the application is then deactivated.
    virtual void stopUpdate() = 0;
    /// Restarts the frame driver while the application is active.
    virtual void startUpdate() = 0;

protected:
    OSInterface() = default;
    OSInterface(const OSInterface&) = default;
    OSInterface& operator=(const OSInterface&) = default;
};

} // namespace framework
