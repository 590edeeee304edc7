#pragma once

#include "framework/App.h"
#include "gr/Context.h"
#include "lang/Ptr.h"
#include "platform/UIKit/Application.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace quartzcore {
class DisplayLink;
} // namespace quartzcore
namespace uikit {
class Window;
} // namespace uikit

namespace framework {

class IOSOSInterface;
class MyEAGLView;
class MyEAGLViewController;

/// The application delegate: launches the game into a window with its GL view and
/// rendering context, drives its frames, starts and stops the driver with the
/// application's activation and turns the context with the device.
class AppController : public uikit::ApplicationDelegate {
public:
    AppController();
    /// Tears down what the launch made, as termination does.
    ~AppController() override;

    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    /// The running application's delegate when it is an AppController, else null.
    static AppController* shared();

    bool didFinishLaunchingWithOptions(uikit::Application& application) override;
    /// The launch sequence: configuration, the game's configure hook, window, view and
    /// controller, rendering context, and the game from its init hook. Starts nothing.
    void applicationDidFinishLaunching(uikit::Application& application);
    /// Launches first when the game does not exist yet, then hands the address to it.
    bool openURL(uikit::Application& application, const std::string& url);
    void didBecomeActive(uikit::Application& application) override;
    void willResignActive(uikit::Application& application) override;
    void willTerminate(uikit::Application& application) override;
    /// Lowers the badge by one and hands the notification's event name, when it has one,
    /// to the notification listeners.
    void didReceiveLocalNotification(uikit::Application& application,
                                     const uikit::LocalNotification& notification) override;
    /// All four orientations on an iPad, all but portrait upside down elsewhere.
    int supportedInterfaceOrientationsForWindow(uikit::Application& application,
                                                uikit::Window* window) override;
    /// A resized window: the context takes the screen's new size.
    void screenSizeChanged(uikit::Application& application) override;

    /// Starts the driver unless it runs, and activates the game and its audio either way.
    void startUpdate();
    /// Stops the driver and deactivates the game and its audio.
    void stopUpdate();
    /// One frame: the clock, then the game's update when the context is ready.
    void update();
    /// The body of the frame thread that drives systems without a display link.
    void mainloop();
    /// Shows the view's frame; the rendering context's present callback ends here.
    void present();
    /// The device turned: the OS interface turns the context when the orientation is allowed.
    void orientationChanged(int deviceOrientation);

    bool isAllowedContextOrientation(gr::Context::OrientationType orientation) const;
    bool isAllowedDeviceOrientation(int deviceOrientation) const;

    MyEAGLViewController* getViewController() const { return m_viewController.get(); }
    MyEAGLView* contentView() const { return m_contentView.get(); }
    uikit::Window* window() const { return m_window.get(); }
    gr::Context* context() const { return m_context.ptr(); }
    App* app() const { return m_app; }
    IOSOSInterface* os() const { return m_os.get(); }
    const App::Configuration& configuration() const { return m_config; }
    bool allowUpdate() const { return m_allowUpdate; }
    bool usesDisplayLink() const { return m_useDisplayLink; }
    /// Whether the frame driver runs.
    bool running() const;
    quartzcore::DisplayLink* displayLink() const { return m_displayLink.ptr(); }

    /// Refreshes per frame for a configured frame rate.
    static int frameInterval(int framerate);

    /// Called with the message once a failure of the game's frame is logged. Without a
    /// handler the process ends at once with a failure status. With one, the game gets no
    /// further calls but its deletion at termination.
    using FailureHandler = std::function<void(const std::string& message)>;
    void setFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }
    bool failed() const { return m_failed; }

private:
    std::unique_ptr<uikit::Window> m_window;
    std::unique_ptr<MyEAGLView> m_contentView;
    std::unique_ptr<MyEAGLViewController> m_viewController;
    lang::Ptr<gr::Context> m_context;
    std::unique_ptr<std::thread> m_mainLoop;
    std::atomic<bool> m_mainLoopCancelled{false};
    lang::Ptr<quartzcore::DisplayLink> m_displayLink;
    int64_t m_oldtime = 0;
    bool m_useDisplayLink = true;
    App* m_app = nullptr;
    std::unique_ptr<IOSOSInterface> m_os;
    App::Configuration m_config;
    bool m_allowUpdate = false;
    bool m_insideUpdate = false;
    FailureHandler m_failureHandler;
    bool m_failed = false;

    void gameFailed(const std::string& message);
    /// What the end of the application frees, in order.
    void dealloc();
};

} // namespace framework
