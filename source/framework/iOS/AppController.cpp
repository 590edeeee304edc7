/*
 * Connects the UIKit application's life cycle to the game. Launching builds the OS interface,
 * window, view, rendering context and finally the application object, in that order because each
 * step uses earlier ones. Becoming active starts a frame driver, either a display link or a thread
 * that posts to the main run loop, and both end in update, which measures the time step and runs
 * one game frame. Resigning active stops the driver, and dealloc takes the objects down again once
 * no frame can run.
 */
#include "framework/iOS/AppController.h"

#include "framework/iOS/AppActivationListener.h"
#include "framework/iOS/IOSOSInterface.h"
#include "framework/iOS/MyEAGLView.h"
#include "framework/iOS/MyEAGLViewController.h"
#include "framework/iOS/Orientation.h"
#include "gr/GraphicsException.h"
#include "gr/gl/GL_createContext.h"
#include "io/detail/Roots.h"
#include "lang/Assert.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/Thread.h"
#include "lang/throwError.h"
#include "pf/LocalNotificationsImpl.h"
#include "pf/VideoPlayerImpl.h"
#include "platform/AudioSession/AudioSession.h"
#include "platform/QuartzCore/DisplayLink.h"
#include "platform/QuartzCore/MediaClock.h"
#include "platform/QuartzCore/RunLoop.h"
#include "platform/UIKit/Device.h"
#include "platform/UIKit/Platform.h"
#include "platform/UIKit/Screen.h"
#include "platform/UIKit/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace framework {

std::vector<AppActivationListener*> AppActivationListeners::s_listeners;

namespace {

/// The third argument of every update.
constexpr int kUpdateFlags = 3;
// Longest step in seconds that the game is given, so a stall does not become one huge jump.
constexpr float kMaxFrameTime = 0.1f;

/// The rendering context's present callback.
void updateScrFunc() {
    if (AppController* controller = AppController::shared())
        controller->present();
}

} // namespace

// skip
AppController::AppController() = default;

AppController::~AppController() {
    // The thread must be joined before m_mainLoop is destroyed, since destroying a joinable
    // std::thread terminates the process. The flag is set before the wake-up so that the woken
    // loop sees it and leaves.
    if (m_mainLoop) {
        m_mainLoopCancelled = true;
        quartzcore::RunLoop::main().cancelPerforms(this);
        m_mainLoop->join();
        m_mainLoop.reset();
    }
    if (m_displayLink) {
        m_displayLink->invalidate();
        m_displayLink = nullptr;
    }
    // Comes after the driver is gone, because a frame uses the application and context released
    // here. After willTerminate it finds the members already empty and does no harm.
    dealloc();
}

AppController* AppController::shared() {
    uikit::Application* application = uikit::Application::shared();
    // The pointer form of the cast gives null when the delegate is of another class, so callers
    // must test the result.
    return application ? dynamic_cast<AppController*>(&application->delegate()) : nullptr;
}

bool AppController::didFinishLaunchingWithOptions(uikit::Application& application) {
    // One notification has been dealt with, so the badge drops by one; the test keeps it from
    // going below zero.
    if (application.applicationIconBadgeNumber() > 0)
        application.setApplicationIconBadgeNumber(application.applicationIconBadgeNumber() - 1);
    if (pf::LocalNotificationsImpl::isNotificationSupportAvailable()) {
        for (const uikit::LocalNotification& notification : application.launchNotifications())
            lang::Debug::printf("Received Notification while launching: %s\n",
                                notification.alertBody.c_str());
    }
    lang::Debug::printf("UIApplication launching with options...\n");
    applicationDidFinishLaunching(application);
    return true;
}

void AppController::didReceiveLocalNotification(uikit::Application& application,
                                                const uikit::LocalNotification& notification) {
    if (application.applicationIconBadgeNumber() > 0)
        application.setApplicationIconBadgeNumber(application.applicationIconBadgeNumber() - 1);
    // A notification without an event name is not passed to the listeners.
    if (const char* eventName = pf::LocalNotificationsImpl::getEventName(notification))
        pf::LocalNotificationsImpl::notifyListeners(eventName);
}

void AppController::applicationDidFinishLaunching(uikit::Application& application) {
    m_mainLoop.reset();
    m_displayLink = nullptr;
    m_allowUpdate = true;
    m_insideUpdate = false;
    const double version = systemVersionNumber();
    // Chooses the frame driver for startUpdate, stopUpdate and running: system 3.1 gets the
    // thread, 3.2 and later the display link.
    m_useDisplayLink = version >= 3.2;
    platform::audiosession::setActive(false);

    const uikit::Rect bounds = uikit::Screen::mainScreen().bounds();
    const float scale = version >= 4.0 ? uikit::Screen::mainScreen().scale() : 1.f;
    m_os = std::make_unique<IOSOSInterface>(this);

    uikit::Device& device = uikit::Device::currentDevice();
    device.beginGeneratingDeviceOrientationNotifications();
    device.addOrientationObserver([this](int orientation) { orientationChanged(orientation); });

    const uikit::DeviceDescription& description = application.platform().device();
    // The folders are set before configure and init, so that game code can already reach its files
    // there.
    if (!description.documentsPath.empty())
        io::detail::setAppdataPath(description.documentsPath);
    if (!description.bundlePath.empty())
        io::detail::setBundlePath(description.bundlePath);

    // Points times scale gives pixels: 320 by 480 at scale 2 becomes 640 by 960. The locals also
    // size the context below, so a width or height changed by configure does not affect it.
    const int width = lang::toInt32(static_cast<double>(scale * bounds.size.width));
    const int height = lang::toInt32(static_cast<double>(scale * bounds.size.height));
    m_config.width = width;
    m_config.height = height;
    m_config.orientation = contextOrientation(application.statusBarOrientation());
    configure(m_config, *m_os);
    // Read back after configure, which may have changed it. If the game lists orientations and
    // this one is not allowed, the first listed one is taken; with an empty list the configured
    // one stands.
    auto orientation = static_cast<gr::Context::OrientationType>(m_config.orientation);
    if (!m_config.autoOrientations.empty() && !isAllowedContextOrientation(orientation)) {
        orientation = m_config.autoOrientations.front();
        m_config.orientation = orientation;
    }

    m_window = std::make_unique<uikit::Window>(bounds);
    m_contentView = MyEAGLView::initWithFrameAndParameters(bounds, m_config.bits,
                                                           m_config.depthbuffer, m_config.renderer);
    if (!m_contentView)
        lang::throwError(
            gr::GraphicsException(lang::Format("The OpenGL ES context cannot be made current")));
    m_viewController = std::make_unique<MyEAGLViewController>(
        m_contentView.get(), m_config.autoOrientations, version >= 4.0);
    if (scale != 1.f)
        m_contentView->setContentScaleFactor(scale);
    if (m_window->answersRootViewController())
        m_window->setRootViewController(m_viewController.get());
    else
        m_window->addSubview(m_contentView.get());

    // The view has settled on one of the preferred renderers, and the context must be of the same
    // kind.
    switch (m_contentView->selectedRenderer()) {
    case gr::Context::PLATFORM_GLES2:
        m_context = gr::gles2::GL_createContext(width, height, orientation, &updateScrFunc);
        break;
    case gr::Context::PLATFORM_GLES1:
        m_context = gr::gles1::GL_createContext(width, height, orientation, &updateScrFunc);
        break;
    default:
        LANG_ASSERT(!"Unsupported rendered");
    }
    // The controller was built before the context, whose kind depended on the view, so it receives
    // the context only now.
    m_viewController->setContext(m_context.ptr());
    // A movie hands the status bar back to the context's orientation when it ends.
    pf::VideoPlayerImpl::setOrientationSource(
        [this] { return m_context ? static_cast<int>(m_context->orientation()) : 0; });
    m_window->makeKeyAndVisible();
    // init comes last because the game may use the OS interface and the context at once. m_app
    // only borrows the object; dealloc destroys it through App::deleteApp.
    m_app = init(m_os.get(), m_context.ptr());
    LANG_ASSERT(m_app != 0);
}

bool AppController::openURL(uikit::Application& application, const std::string& url) {
    // A URL can arrive before the normal launch has run, and loadFromUrl needs an application, so
    // the launch is done here first.
    if (!m_app) {
        lang::Debug::printf("UIApplication invoked via URL...\n");
        applicationDidFinishLaunching(application);
    }
    m_app->loadFromUrl(url);
    return true;
}

void AppController::didBecomeActive(uikit::Application&) {
    m_allowUpdate = true;
    // Restarts the frame clock, so the time spent inactive is not counted in the first frame's
    // step.
    m_oldtime = quartzcore::MediaClock::currentTimeMicros();
    // When the game itself stopped the updates, becoming active does not restart them.
    if (!m_os->updateStoppedByGame())
        startUpdate();
    for (AppActivationListener* listener : AppActivationListeners::s_listeners)
        listener->activated();
}

void AppController::willResignActive(uikit::Application&) {
    m_allowUpdate = false;
    if (!m_os->updateStoppedByGame())
        stopUpdate();
    for (AppActivationListener* listener : AppActivationListeners::s_listeners)
        listener->deactivated();
}

void AppController::willTerminate(uikit::Application&) {
    m_allowUpdate = false;
    // m_os is tested because termination can come before a launch has built it.
    if (m_os && !m_os->updateStoppedByGame())
        stopUpdate();
    m_config = App::Configuration();
    dealloc();
}

int AppController::supportedInterfaceOrientationsForWindow(uikit::Application&, uikit::Window*) {
    // Bit masks of UIKit orientations: 30 sets bits 1 to 4, and 26 leaves out bit 2, upside-down
    // portrait. This agrees with isAllowedContextOrientation, which accepts the flipped portrait
    // on a pad only.
    return isPad() ? 30 : 26;
}

void AppController::screenSizeChanged(uikit::Application&) {
    if (!m_os)
        return;
    const uikit::Rect bounds = uikit::Screen::mainScreen().bounds();
    // Same scale rule as at launch, so the new size is in pixels too.
    const double scale = systemVersionNumber() >= 4.0
                             ? static_cast<double>(uikit::Screen::mainScreen().scale())
                             : 1.0;
    m_os->setResolution(lang::toInt32(static_cast<double>(bounds.size.width) * scale),
                        lang::toInt32(static_cast<double>(bounds.size.height) * scale));
}

int AppController::frameInterval(int framerate) {
    // Display refreshes per frame, counted from 60 a second: 60 gives 1, 30 gives 2, and 25 also
    // gives 2 because the division drops the remainder. Rates below 1 give 1, which avoids
    // dividing by zero.
    return framerate < 1 ? 1 : 60 / framerate;
}

bool AppController::running() const {
    return m_useDisplayLink ? bool(m_displayLink) : bool(m_mainLoop);
}

void AppController::startUpdate() {
    // After a failure the game must not be called again, so no driver is started.
    if (m_failed)
        return;
    if (m_viewController)
        m_viewController->resetTouches();
    // The application is activated before the first frame can run. This happens even if the driver
    // is already running; the tests below only prevent a second one.
    if (App::initialized()) {
        App::get().activate(true);
        App::get().activateAudio(true);
    }
    if (m_useDisplayLink) {
        if (m_displayLink)
            return;
        m_displayLink = quartzcore::DisplayLink::create([this] { update(); });
        m_displayLink->setFrameInterval(frameInterval(m_config.framerate));
        m_displayLink->addToRunLoop(quartzcore::RunLoop::main());
    } else {
        if (m_mainLoop)
            return;
        // Must precede the thread's creation, since mainloop reads the flag at once and would
        // leave if it were still set from the last stop.
        m_mainLoopCancelled = false;
        m_mainLoop = std::make_unique<std::thread>([this] { mainloop(); });
    }
}

void AppController::stopUpdate() {
    quartzcore::RunLoop::main().cancelPerforms(this);
    if (m_viewController)
        m_viewController->resetTouches();
    if (m_useDisplayLink) {
        if (m_displayLink) {
            m_displayLink->invalidate();
            m_displayLink = nullptr;
        }
    } else if (m_mainLoop) {
        // Set before the wake-up: mainloop tests it when performAndWait returns and would
        // otherwise post another frame, leaving join waiting.
        m_mainLoopCancelled = true;
        // Wakes the thread should it wait for a call the loop will now never run.
        quartzcore::RunLoop::main().cancelPerforms(this);
        m_mainLoop->join();
        m_mainLoop.reset();
    }
    // A failed game is not told of the stop; gameFailed sets the flag before it calls this method.
    if (App::initialized() && !m_failed) {
        App::get().activate(false);
        App::get().activateAudio(false);
    }
}

void AppController::mainloop() {
    if (m_mainLoopCancelled)
        return;
    do {
        // The thread only paces the frames: update itself runs on the main run loop, and the
        // thread waits for it, so frames do not pile up.
        quartzcore::RunLoop::main().performAndWait(
            this, [this] { update(); }, m_mainLoopCancelled);
        lang::Thread::yield();
    } while (!m_mainLoopCancelled);
}

void AppController::update() {
    // Guards against re-entry, should game code run the run loop and a frame fall due inside the
    // current one.
    if (m_insideUpdate)
        return;
    // Drops a frame that was still due when the driver was stopped.
    if (!running())
        return;
    m_insideUpdate = true;
    const int64_t now = quartzcore::MediaClock::currentTimeMicros();
    // The clock moves on also when the context is not ready: that time is dropped.
    const auto elapsed = static_cast<float>(now - m_oldtime);
    m_oldtime = now;
    if (m_context->ready()) {
        // Microseconds to seconds, held between 0 and kMaxFrameTime: 16667 gives about 0.0167,
        // 2000000 gives 0.1, and a clock that went backwards gives 0. The context's time advances
        // by the same limited step, so it falls behind the real clock after a stall.
        float dt = static_cast<float>(static_cast<double>(elapsed) * 0.000001);
        dt = std::max(dt, 0.f);
        dt = std::min(dt, kMaxFrameTime);
        m_context->setTime(m_context->time() + dt);
        // No exception of the game's frame passes into the run loop; both handlers end in
        // gameFailed.
        try {
            m_app->update(dt, m_context.ptr(), kUpdateFlags);
        } catch (const lang::Exception& e) {
            const std::string message = e.getMessage().format();
            lang::Debug::printf("Exception from game: %s\n", message.c_str());
            gameFailed(message);
        } catch (...) {
            lang::Debug::printf("Unknown exception from game!\n");
            gameFailed("unknown exception");
        }
    }
    m_insideUpdate = false;
}

void AppController::gameFailed(const std::string& message) {
    if (!m_failureHandler) {
        // Nothing more is saved or run.
        std::fflush(stdout);
        // _Exit runs no destructors or exit handlers and need not flush streams, hence the flush
        // before it.
        std::_Exit(EXIT_FAILURE);
    }
    // Set first, so that stopUpdate leaves the application alone and startUpdate refuses from now
    // on. The handler is called last, when the driver has stopped.
    m_failed = true;
    stopUpdate();
    m_failureHandler(message);
}

void AppController::present() {
    if (m_contentView)
        m_contentView->present();
}

void AppController::orientationChanged(int deviceOrientation) {
    if (m_os && isAllowedDeviceOrientation(deviceOrientation))
        m_os->setOrientation(contextOrientation(deviceOrientation));
}

bool AppController::isAllowedContextOrientation(gr::Context::OrientationType orientation) const {
    const auto& allowed = m_config.autoOrientations;
    // An empty list allows nothing, so a game that lists no orientations is not turned with the
    // device.
    if (std::find(allowed.begin(), allowed.end(), orientation) == allowed.end())
        return false;
    return isPad() || orientation != gr::Context::ORIENTATION_PORTRAIT_FLIPPED;
}

bool AppController::isAllowedDeviceOrientation(int deviceOrientation) const {
    // UIKit's codes 1 to 4 are the upright and sideways positions; unknown, face up and face down
    // fall outside and leave the screen as it is.
    if (deviceOrientation < 1 || deviceOrientation > 4)
        return false;
    return isAllowedContextOrientation(contextOrientation(deviceOrientation));
}

void AppController::dealloc() {
    // Cleared first, because the callback captures this object and reads m_context.
    pf::VideoPlayerImpl::setOrientationSource(nullptr);
    if (App::initialized())
        App::deleteApp();
    m_app = nullptr;
    if (m_context) {
        // The application is gone by now and must have given up its references, so that this one
        // is the last and the context dies here, before the view it draws to.
        LANG_ASSERT(1 == m_context->referenceCount());
        m_context = nullptr;
    }
    m_os.reset();
    // The controller holds a plain pointer to the content view, so it goes before the view.
    m_viewController.reset();
    m_contentView.reset();
    m_window.reset();
}

} // namespace framework
