/*
 * Feeds touches and keys to the running game and decides which rotations the view accepts. The
 * four touch callbacks meet in handle(), which reports every touch as such and lets one of them
 * also act as the mouse. That pointer touch is remembered between calls, from its beginning to its
 * end. Input that arrives before the game is initialized is dropped.
 */
#include "framework/iOS/MyEAGLViewController.h"

#include "framework/App.h"
#include "framework/iOS/Orientation.h"
#include "lang/Numeric.h"
#include "platform/UIKit/Geometry.h"
#include "platform/UIKit/View.h"

#include <algorithm>

namespace framework {

namespace {

/// The key of a name from the game's key tables; NONE for a name it does not have.
App::KeyType keyNamed(const std::string& name) {
    // The scan starts past NONE, so NONE can serve as the answer for an unknown name.
    for (int key = App::NONE + 1; key < App::KEY_COUNT; ++key) {
        if (name == App::toString(App::KeyType(key)))
            return App::KeyType(key);
    }
    return App::NONE;
}

} // namespace

MyEAGLViewController::MyEAGLViewController(
    uikit::View* view, const std::vector<gr::Context::OrientationType>& allowedOrientations,
    bool contentScaleFactorSupported)
    : uikit::ViewController(view), m_contentScaleFactorSupported(contentScaleFactorSupported),
      m_allowedOrientations(allowedOrientations) {}

void MyEAGLViewController::touchesBegan(const uikit::TouchSet& touches) {
    handle(touches, BEGAN);
}

void MyEAGLViewController::touchesMoved(const uikit::TouchSet& touches) {
    handle(touches, MOVED);
}

void MyEAGLViewController::touchesEnded(const uikit::TouchSet& touches) {
    handle(touches, ENDED);
}

// A cancelled touch counts as ended; otherwise the left button would stay down and the pointer
// role would stay taken.
void MyEAGLViewController::touchesCancelled(const uikit::TouchSet& touches) {
    handle(touches, ENDED);
}

// The pointer role goes to a touch that begins while nobody holds it. If A begins and then B, only
// A moves the mouse; when A ends, B still sends touch events but does not take over, since a move
// claims nothing. The next touch to begin does.
void MyEAGLViewController::handle(const uikit::TouchSet& touches, Phase phase) {
    if (!App::initialized())
        return;
    App& app = App::get();
    // Touch locations are in points: at scale 2, x = 100.5 becomes pixel 201.
    const double scale =
        m_contentScaleFactorSupported ? static_cast<double>(view()->contentScaleFactor()) : 1.0;
    for (const uikit::Touch* touch : touches) {
        const uikit::Point location = touch->locationInView(view());
        const int x = lang::toInt32(static_cast<double>(location.x) * scale);
        const int y = lang::toInt32(static_cast<double>(location.y) * scale);
        const TouchEvent event{touch, x, y};
        if (phase == BEGAN)
            app.touchBegan(event);
        else if (phase == MOVED)
            app.touchMoved(event);
        else
            app.touchEnded(event);

        if (phase == BEGAN && !m_singleTouch)
            m_singleTouch = touch;
        if (touch != m_singleTouch)
            continue;
        if (phase == ENDED) {
            m_singleTouch = nullptr;
            // The mouse moves to the final position before the button goes up, so the game sees
            // the release where the finger left.
            app.mouseMove(x, y);
            if (app.isKeyDown(App::LBUTTON)) {
                app.keyUp(App::LBUTTON);
                app.setKeyDown(App::LBUTTON, false);
            }
            continue;
        }
        app.mouseMove(x, y);
        // The button goes down once per hold: later moves find it down and only move the mouse. If
        // it was released in the meantime, the next move presses it again.
        if (!app.isKeyDown(App::LBUTTON)) {
            app.keyDown(App::LBUTTON);
            app.setKeyDown(App::LBUTTON, true);
        }
    }
}

// Unlike the pointer's button, a key is not checked for being down already, so each repeated press
// reaches the game as another keyDown().
void MyEAGLViewController::pressesBegan(const std::string& name) {
    const App::KeyType key = keyNamed(name);
    if (key == App::NONE || !App::initialized())
        return;
    App::get().keyDown(key);
    App::get().setKeyDown(key, true);
}

void MyEAGLViewController::pressesEnded(const std::string& name) {
    const App::KeyType key = keyNamed(name);
    if (key == App::NONE || !App::initialized())
        return;
    App::get().keyUp(key);
    App::get().setKeyDown(key, false);
}

int MyEAGLViewController::supportedInterfaceOrientations() const {
    return uikit::orientationMaskBit(3) | uikit::orientationMaskBit(4);
}

// An empty list allows the two landscapes. Otherwise the platform value is converted before the
// search, so a value outside 2 to 4 is looked up as portrait.
bool MyEAGLViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    bool allowed;
    if (m_allowedOrientations.empty())
        allowed = orientation == 3 || orientation == 4;
    else
        allowed = std::find(m_allowedOrientations.begin(), m_allowedOrientations.end(),
                            contextOrientation(orientation)) != m_allowedOrientations.end();
    // Upside down needs an iPad even when the list contains it: orientation 2 with a listed
    // PORTRAIT_FLIPPED is refused on other devices.
    return allowed && (isPad() || orientation != 2);
}

} // namespace framework
