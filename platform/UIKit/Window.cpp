/*
 * Fits one content view to the main screen and, when made key, registers the window with the
 * application and has the platform show it.
 */
#include "platform/UIKit/Window.h"

#include "platform/UIKit/Application.h"
#include "platform/UIKit/Platform.h"
#include "platform/UIKit/Screen.h"
#include "platform/UIKit/View.h"
#include "platform/UIKit/ViewController.h"

namespace uikit {

Window::Window(const Rect& bounds) : m_bounds(bounds) {}

// Clears the application's key window only if it is this one, so no dangling pointer stays behind.
Window::~Window() {
    if (Application* application = Application::shared()) {
        if (application->keyWindow() == this)
            application->setKeyWindow(nullptr);
    }
}

void Window::setRootViewController(ViewController* controller) {
    m_root = controller;
}

void Window::addSubview(View* view) {
    m_subviews.push_back(view);
}

void Window::makeKeyAndVisible() {
    m_visible = true;
    if (Application* application = Application::shared()) {
        application->setKeyWindow(this);
        // Laid out before it is shown, so its first appearance has the right size.
        layOut(application->statusBarOrientation());
        application->platform().showWindow(*this);
    }
}

// A root controller's view wins; otherwise only the first subview counts.
View* Window::contentView() const {
    if (m_root)
        return m_root->view();
    return m_subviews.empty() ? nullptr : m_subviews.front();
}

void Window::layOut(int interfaceOrientation) {
    m_bounds = Screen::mainScreen().bounds();
    View* view = contentView();
    if (!view)
        return;
    // Landscape swaps the sides for the view alone: a 320 by 480 screen gives it 480 by 320, while
    // m_bounds stays 320 by 480.
    Rect bounds = m_bounds;
    if (interfaceOrientation == DEVICE_ORIENTATION_LANDSCAPE_LEFT ||
        interfaceOrientation == DEVICE_ORIENTATION_LANDSCAPE_RIGHT)
        bounds.size = Size{m_bounds.size.height, m_bounds.size.width};
    view->setBounds(bounds);
}

} // namespace uikit
