/*
 * Drives an application from launch to termination with the events of its platform. Each refresh
 * dispatches those events to the modal input handler, the key window's responders or the delegate,
 * and then handles due notifications, queued calls and display links. Orientation, open touches
 * and waiting alerts are kept between refreshes, so later events are judged against what earlier
 * ones left. terminate has no effect before launch, and one Application may exist at a time.
 */
#include "platform/UIKit/Application.h"

#include "io/detail/Roots.h"
#include "lang/Assert.h"
#include "platform/QuartzCore/RunLoop.h"
#include "platform/UIKit/Platform.h"
#include "platform/UIKit/View.h"
#include "platform/UIKit/ViewController.h"
#include "platform/UIKit/Window.h"

#include <utility>

namespace uikit {

namespace {

Application* s_shared = nullptr;

/// The orientations a window turns to when its current one is refused, in order.
constexpr int kFallbackOrientations[] = {3, 4, 1, 2};

} // namespace

ApplicationDelegate::~ApplicationDelegate() = default;
void ApplicationDelegate::didBecomeActive(Application&) {}
void ApplicationDelegate::willResignActive(Application&) {}
void ApplicationDelegate::willTerminate(Application&) {}
void ApplicationDelegate::screenSizeChanged(Application&) {}
void ApplicationDelegate::didReceiveLocalNotification(Application&, const LocalNotification&) {}

int ApplicationDelegate::supportedInterfaceOrientationsForWindow(Application&, Window*) {
    return orientationMaskBit(1) | orientationMaskBit(2) | orientationMaskBit(3) |
           orientationMaskBit(4);
}

Application::Application(Platform& platform, ApplicationDelegate& delegate)
    : m_platform(platform), m_delegate(delegate) {
    LANG_ASSERT(!s_shared);
    s_shared = this;
    const Size screen = platform.screenSize();
    // A screen wider than it is tall starts in orientation 3, so 480 by 320 gives 3; a square or
    // tall one gives 1.
    m_statusBarOrientation = screen.width > screen.height ? 3 : 1;
}

Application::~Application() {
    s_shared = nullptr;
}

Application* Application::shared() {
    return s_shared;
}

int Application::run() {
    launch();
    while (runRefresh())
        continue;
    terminate();
    return 0;
}

void Application::launch() {
    if (m_launched)
        return;
    // Set before the delegate is called, so a launch from inside its callbacks returns at once.
    m_launched = true;
    // The schedule lives in the documents folder, which the delegate has not recorded yet.
    if (!m_platform.device().documentsPath.empty())
        io::detail::setAppdataPath(m_platform.device().documentsPath);
    LocalNotificationSchedule::anchorClock();
    m_launchNotifications = LocalNotificationSchedule::takeDue();
    // Notifications without a positive number leave the badge alone: the numbers 2, 0, 5 end at 5,
    // and 2, 0 end at 2.
    for (const LocalNotification& notification : m_launchNotifications)
        if (notification.applicationIconBadgeNumber > 0)
            m_badge = notification.applicationIconBadgeNumber;
    m_delegate.didFinishLaunchingWithOptions(*this);
    m_active = true;
    m_delegate.didBecomeActive(*this);
}

bool Application::runRefresh() {
    if (m_quit || m_terminated)
        return false;
    m_events.clear();
    if (!m_platform.nextRefresh(m_events))
        return false;
    // A handler may show an alert or dispatch more: walk a copy.
    const std::vector<Event> events = m_events;
    for (const Event& event : events)
        dispatch(event);
    for (const LocalNotification& notification : LocalNotificationSchedule::takeDue())
        m_delegate.didReceiveLocalNotification(*this, notification);
    quartzcore::RunLoop::main().runPerforms();
    quartzcore::RunLoop::main().refresh();
    // A quit event does not cut the refresh short: the remaining events, notifications, queued
    // calls and display links are still handled before this reports the end.
    return !m_quit;
}

void Application::terminate() {
    if (m_terminated || !m_launched)
        return;
    m_terminated = true;
    m_delegate.willTerminate(*this);
}

void Application::setIdleTimerDisabled(bool disabled) {
    m_idleTimerDisabled = disabled;
    m_platform.setIdleTimerDisabled(disabled);
}

// acceptsInterfaceOrientation asks the key window's root controller, so the window is stored
// first. The current orientation stays when it is accepted; from 1, with only 3 and 4 accepted,
// the first match is 3. With none accepted it is left as it was.
void Application::setKeyWindow(Window* window) {
    m_keyWindow = window;
    if (!window || acceptsInterfaceOrientation(m_statusBarOrientation))
        return;
    for (int orientation : kFallbackOrientations) {
        if (acceptsInterfaceOrientation(orientation)) {
            m_statusBarOrientation = orientation;
            break;
        }
    }
}

void Application::addOrientationObserver(Device::OrientationObserver observer) {
    m_orientationObservers.push_back(std::move(observer));
}

// The front of the queue is the alert on screen. Only an alert that enters an empty queue goes to
// the platform now; the others wait until dispatch has taken the answers to those before them.
void Application::showAlert(const AlertView& alert) {
    m_alerts.push_back(alert);
    if (m_alerts.size() == 1)
        m_platform.showAlert(alert.title(), alert.message(), alert.buttons());
}

void Application::dispatch(const Event& event) {
    switch (event.type) {
    case Event::TOUCH_BEGAN:
    case Event::TOUCH_MOVED:
    case Event::TOUCH_ENDED:
    case Event::TOUCH_CANCELLED:
        if (m_modalInput)
            m_modalInput(event);
        else
            dispatchTouch(event);
        break;
    case Event::KEY_DOWN:
    case Event::KEY_UP:
        if (m_modalInput)
            m_modalInput(event);
        else
            dispatchKey(event);
        break;
    case Event::BECOME_ACTIVE:
        // launch has already reported the first activation, so only a change of state reaches the
        // delegate.
        if (!m_active) {
            m_active = true;
            m_delegate.didBecomeActive(*this);
        }
        break;
    case Event::RESIGN_ACTIVE:
        if (m_active) {
            m_active = false;
            m_delegate.willResignActive(*this);
        }
        break;
    case Event::DEVICE_ORIENTATION:
        turnDevice(static_cast<int>(event.value));
        break;
    case Event::SCREEN_SIZE:
        if (m_keyWindow)
            m_keyWindow->layOut(m_statusBarOrientation);
        m_delegate.screenSizeChanged(*this);
        break;
    case Event::ALERT_ANSWER:
        if (!m_alerts.empty()) {
            // The answered alert leaves the queue and the next one goes up before the callback
            // runs. An alert shown from inside the callback therefore goes up at once when the
            // queue is empty, or waits behind the rest.
            const AlertView alert = std::move(m_alerts.front());
            m_alerts.pop_front();
            if (!m_alerts.empty())
                m_platform.showAlert(m_alerts.front().title(), m_alerts.front().message(),
                                     m_alerts.front().buttons());
            if (alert.m_onDismiss)
                alert.m_onDismiss(static_cast<int>(event.value));
        }
        break;
    case Event::LOCAL_NOTIFICATION: {
        LocalNotification notification;
        if (!event.key.empty())
            notification.userInfo["eventName"] = event.key;
        m_delegate.didReceiveLocalNotification(*this, notification);
        break;
    }
    case Event::CLOCK_STEP:
        break; // the platform's clock took it
    case Event::QUIT:
        m_quit = true;
        break;
    }
}

// Follows the chain of modal controllers to its end: when the root shows one controller and that
// shows a second, the second gets the input. Without a window or a content view the result is
// null.
Responder* Application::inputResponder() const {
    ViewController* shown = m_keyWindow ? m_keyWindow->rootViewController() : nullptr;
    if (shown && shown->modalViewController()) {
        while (shown->modalViewController())
            shown = shown->modalViewController();
        return shown;
    }
    View* view = m_keyWindow ? m_keyWindow->contentView() : nullptr;
    return view ? view->responder() : nullptr;
}

// Tracks each finger from its start until it ends or is cancelled. The responder is looked up anew
// for each event, and a touch is recorded even when there is none.
void Application::dispatchTouch(const Event& event) {
    View* view = m_keyWindow ? m_keyWindow->contentView() : nullptr;
    Responder* responder = inputResponder();
    const Point location{event.x, event.y};
    auto it = m_touches.find(event.finger);
    if (event.type == Event::TOUCH_BEGAN) {
        // A finger that is down already, or a second one on a single-touch view, is
        // not a new touch.
        if (it != m_touches.end() || (!m_touches.empty() && view && !view->multipleTouchEnabled()))
            return;
        Touch* touch =
            m_touches.emplace(event.finger, std::make_unique<Touch>(location)).first->second.get();
        if (responder)
            responder->touchesBegan(TouchSet{touch});
        return;
    }
    // A finger whose start was refused has no record, so its moves and its end are dropped as
    // well.
    if (it == m_touches.end())
        return;
    Touch* touch = it->second.get();
    touch->moveTo(location);
    if (event.type == Event::TOUCH_MOVED) {
        if (responder)
            responder->touchesMoved(TouchSet{touch});
        return;
    }
    // The touch lives until its last report is handled.
    std::unique_ptr<Touch> ending = std::move(it->second);
    m_touches.erase(it);
    if (responder) {
        if (event.type == Event::TOUCH_ENDED)
            responder->touchesEnded(TouchSet{ending.get()});
        else
            responder->touchesCancelled(TouchSet{ending.get()});
    }
}

void Application::dispatchKey(const Event& event) {
    Responder* responder = inputResponder();
    if (!responder)
        return;
    if (event.type == Event::KEY_DOWN)
        responder->pressesBegan(event.key);
    else
        responder->pressesEnded(event.key);
}

// Values outside 1 to 4 are recorded and passed to observers but never turn the interface. The
// window is laid out before the observers are told, so they see the new arrangement.
void Application::turnDevice(int orientation) {
    m_deviceOrientation = orientation;
    if (orientation >= 1 && orientation <= 4 && orientation != m_statusBarOrientation &&
        acceptsInterfaceOrientation(orientation)) {
        m_statusBarOrientation = orientation;
        if (m_keyWindow)
            m_keyWindow->layOut(orientation);
    }
    if (!m_orientationNotifications)
        return;
    // Walks a copy, since an observer may add another one; the newcomer hears from the next turn
    // on.
    const std::vector<Device::OrientationObserver> observers = m_orientationObservers;
    for (const Device::OrientationObserver& observer : observers)
        observer(orientation);
}

// Both the delegate and the root controller must allow the orientation: masks for 3, 4 and for 1,
// 3 leave only 3, and shouldAutorotateToInterfaceOrientation then has the last word. Without a
// root controller any orientation is accepted.
bool Application::acceptsInterfaceOrientation(int orientation) {
    ViewController* root = m_keyWindow ? m_keyWindow->rootViewController() : nullptr;
    if (!root)
        return true;
    const int mask = m_delegate.supportedInterfaceOrientationsForWindow(*this, m_keyWindow) &
                     root->supportedInterfaceOrientations();
    return (mask & orientationMaskBit(orientation)) != 0 &&
           root->shouldAutorotateToInterfaceOrientation(orientation);
}

} // namespace uikit
