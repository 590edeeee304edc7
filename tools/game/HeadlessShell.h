#pragma once

#include "framework/OSInterface.h"

namespace framework {
class App;
} // namespace framework
namespace gr {
class Context;
} // namespace gr

namespace gamerunner {

/// The shell's side without a screen: the OS interface the game talks to and the
/// frame driver that runs its frames.
class HeadlessShell : public framework::OSInterface {
public:
    /// The context the frames draw into, once the shell has made it.
    void setContext(gr::Context* context) { m_context = context; }
    /// The application the driver runs; null detaches it.
    void attach(framework::App* app) { m_app = app; }

    /// Starting the driver activates the application and its audio; stopping it
    /// deactivates both.
    void startDriver();
    void stopDriver();
    bool running() const { return m_running; }

    /// One frame of the driver: the measured time clamped to [0, 0.1] s, the context's
    /// clock advanced, then the application's update. Nothing while stopped.
    void frame(double measuredSeconds);

    /// The frame time the driver hands on for a measured time.
    static float clampedFrameTime(double measuredSeconds);

    void loadShaders(const std::string& name, bool reload) override;
    std::string getDefaultDataPath() const override;
    void setResolution(int width, int height) override;
    void setOrientation(gr::Context::OrientationType orientation) override;
    void allowSleep(bool allow) override;
    bool isSilentProfile() const override;
    void setFullscreen(bool fullscreen) override;
    bool isFullscreen() const override;
    bool captureMouse(bool capture) override;
    bool isMouseCaptured() const override;
    bool setMousePosition(int x, int y) override;
    void setCursor(const std::string& name) override;
    void stopUpdate() override;
    void startUpdate() override;

private:
    gr::Context* m_context = nullptr;
    framework::App* m_app = nullptr;
    bool m_running = false;
};

} // namespace gamerunner
