#pragma once

#include "platform/UIKit/Geometry.h"

#include <vector>

namespace uikit {

class View;
class ViewController;

/// The application's window on the screen. Its root view, that of the root view
/// controller or else the first subview, fills it and takes the touches.
class Window {
public:
    explicit Window(const Rect& bounds);
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Whether this window takes a root view controller; ours always does.
    bool answersRootViewController() const { return true; }
    void setRootViewController(ViewController* controller);
    ViewController* rootViewController() const { return m_root; }
    void addSubview(View* view);

    /// Makes this the application's key window and shows it.
    void makeKeyAndVisible();
    bool visible() const { return m_visible; }

    /// The view that fills the window, or null.
    View* contentView() const;
    /// Lays the content view out for the interface orientation over the screen's bounds:
    /// the screen's portrait size, turned for the landscapes.
    void layOut(int interfaceOrientation);

private:
    Rect m_bounds;
    ViewController* m_root = nullptr;
    std::vector<View*> m_subviews;
    bool m_visible = false;
};

} // namespace uikit
