#pragma once

#include "framework/OSInterface.h"

#include <string>

namespace framework {

class AppController;

/// The OS interface of this shell: the screen and orientation through the application
/// controller's context, the frame driver through the controller, and fixed answers for
/// what a handheld device has no use for.
class IOSOSInterface : public OSInterface {
public:
    /// The owner outlives the interface.
    explicit IOSOSInterface(AppController* owner);

    /// Does nothing: materials are built when they are first used.
    void loadShaders(const std::string& name, bool reload) override;
    /// Empty: data paths are relative to the bundle and app-data roots.
    std::string getDefaultDataPath() const override;
    void setResolution(int width, int height) override;
    void setOrientation(gr::Context::OrientationType orientation) override;
    void allowSleep(bool allow) override;
    /// False.
    bool isSilentProfile() const override;
    /// Clears the game's stop; the driver starts only while the application is active.
    void startUpdate() override;
    /// Records the game's stop and stops the driver at once.
    void stopUpdate() override;
    void setFullscreen(bool fullscreen) override;
    /// True.
    bool isFullscreen() const override;
    /// True, and nothing else.
    bool captureMouse(bool capture) override;
    /// False.
    bool isMouseCaptured() const override;
    /// False, and nothing else.
    bool setMousePosition(int x, int y) override;
    void setCursor(const std::string& name) override;

    /// The orientation last asked for.
    gr::Context::OrientationType orientation() const { return m_orientation; }
    /// Whether the game has stopped the frame driver and not restarted it.
    bool updateStoppedByGame() const { return m_updateStoppedByGame; }

private:
    AppController* m_owner;
    gr::Context::OrientationType m_orientation = gr::Context::ORIENTATION_PORTRAIT;
    std::string m_defaultDataPath;
    bool m_updateStoppedByGame = false;
};

} // namespace framework
