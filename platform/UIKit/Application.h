#pragma once

#include "platform/UIKit/AlertView.h"
#include "platform/UIKit/Device.h"
#include "platform/UIKit/Event.h"
#include "platform/UIKit/LocalNotification.h"
#include "platform/UIKit/Touch.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace uikit {

class Application;
class Platform;
class Window;

/// The application's side of its lifecycle. Every call comes on the main thread from
/// the application's event pump.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate();

    /// The launch: the delegate builds its window and whatever it shows.
    virtual bool didFinishLaunchingWithOptions(Application& application) = 0;
    virtual void didBecomeActive(Application& application);
    virtual void willResignActive(Application& application);
    virtual void willTerminate(Application& application);
    /// The interface orientations the window may take, as a mask of orientationMaskBit
    /// values; all four unless the delegate says otherwise.
    virtual int supportedInterfaceOrientationsForWindow(Application& application, Window* window);
    /// The screen took a new size (a desktop window was resized).
    virtual void screenSizeChanged(Application& application);
    /// A scheduled notification came due while the application runs.
    virtual void didReceiveLocalNotification(Application& application,
                                             const LocalNotification& notification);
};

/// The running application: its event pump and the state the system keeps for it. The
/// pump takes each refresh's events from the platform, hands touches and keys to the key
/// window's view, activation to the delegate and turns to the window and the device's
/// observers, the notifications that came due to the delegate, then runs the calls queued
/// on the main run loop and fires its display links.
class Application {
public:
    /// The one running application; both must outlive it.
    Application(Platform& platform, ApplicationDelegate& delegate);
    ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// The running application, or null.
    static Application* shared();

    Platform& platform() const { return m_platform; }
    ApplicationDelegate& delegate() const { return m_delegate; }

    /// Launches, becomes active, runs refreshes until the platform ends or a quit event,
    /// and terminates. Returns 0.
    int run();
    /// The launch and the first become-active. The notifications that came due while the
    /// application was not running are taken off the schedule first, as the launch's
    /// options; the badge shows the number the last of them set.
    void launch();
    /// The notifications of the launch's options, in the order of their dates.
    const std::vector<LocalNotification>& launchNotifications() const {
        return m_launchNotifications;
    }
    /// One refresh; false once the run is over.
    bool runRefresh();
    /// Resigns active when active, then tells the delegate the application terminates.
    /// Only the first call does anything.
    void terminate();

    bool active() const { return m_active; }

    int applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(int number) { m_badge = number; }
    bool idleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);
    /// The interface orientation (1 to 4).
    int statusBarOrientation() const { return m_statusBarOrientation; }
    void setStatusBarOrientation(int orientation) { m_statusBarOrientation = orientation; }

    Window* keyWindow() const { return m_keyWindow; }
    /// Makes the window key; its view is turned to an interface orientation that its
    /// root controller supports.
    void setKeyWindow(Window* window);

    /// The device's state, read through Device.
    int deviceOrientation() const { return m_deviceOrientation; }
    void setGeneratesOrientationNotifications(bool on) { m_orientationNotifications = on; }
    void addOrientationObserver(Device::OrientationObserver observer);

    /// Shows the alert on the platform; its answer comes through the pump.
    void showAlert(const AlertView& alert);

    /// While a handler is set, touches and keys go to it instead of the key window's view:
    /// a screen shown over the game takes them.
    using InputHandler = std::function<void(const Event& event)>;
    void setModalInputHandler(InputHandler handler) { m_modalInput = std::move(handler); }

    /// Handles one event as the pump does.
    void dispatch(const Event& event);

private:
    Platform& m_platform;
    ApplicationDelegate& m_delegate;
    Window* m_keyWindow = nullptr;
    bool m_launched = false;
    bool m_active = false;
    bool m_terminated = false;
    bool m_quit = false;
    int m_badge = 0;
    bool m_idleTimerDisabled = false;
    int m_statusBarOrientation = 1;
    int m_deviceOrientation = 0;
    bool m_orientationNotifications = false;
    std::vector<Device::OrientationObserver> m_orientationObservers;
    std::map<int64_t, std::unique_ptr<Touch>> m_touches;
    std::deque<AlertView> m_alerts;
    std::vector<Event> m_events;
    std::vector<LocalNotification> m_launchNotifications;
    InputHandler m_modalInput;

    /// What touches and keys go to: the topmost controller shown modally over the key
    /// window's root, else the responder of the window's content view.
    Responder* inputResponder() const;
    void dispatchTouch(const Event& event);
    void dispatchKey(const Event& event);
    void turnDevice(int orientation);
    /// Whether the key window's root controller and the delegate accept the interface
    /// orientation.
    bool acceptsInterfaceOrientation(int orientation);
};

} // namespace uikit
