#pragma once

#include "platform/UIKit/Platform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uikit {

/// A platform in a desktop window through SDL2: the window is the screen (resizing it
/// turns and resizes the screen), its focus is the application's activation, the mouse
/// is touch 1, touch screens give real touches and the keyboard gives keys by name.
/// Frames are copied from the game's GL renderbuffer and shown through an OpenGL ES 2
/// context of the window at the display's refresh (vsync).
class SDLPlatform : public Platform {
public:
    /// Opens a hidden window of the size in points. Runs for refreshes, or until the
    /// window is closed when refreshes is below 0. Throws lang::Exception when the
    /// window or its GL context cannot be made.
    SDLPlatform(DeviceDescription device, Size window, const std::string& title, int refreshes);
    ~SDLPlatform() override;

    Size screenSize() const override;
    float screenScale() const override;
    void showWindow(Window& window) override;
    bool nextRefresh(std::vector<Event>& events) override;
    void presentLayer(ViewLayer& layer) override;
    bool showsImages() const override;
    void presentImage(const std::vector<unsigned char>& rgba, int width, int height) override;
    void showAlert(const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons) override;
    void setIdleTimerDisabled(bool disabled) override;

    /// Where the window's top-left corner is on the desktop, in its pixels.
    Point windowOrigin() const;
    /// The SDL_Window, for tests that act on it as a user would.
    void* sdlWindow() const { return m_window; }

    /// The game's key name for an SDL key code; empty for keys the game has no name for.
    static std::string keyName(int32_t keycode);

private:
    struct Presenter;

    void translate(const void* sdlEvent, std::vector<Event>& events);
    /// Draws the presenter's pixels into the window and shows them.
    void showFrame();
    /// Appends a touch at a position in the window's points.
    void addTouch(std::vector<Event>& events, Event::Type type, int64_t finger, float x,
                  float y) const;
    /// A position in the window's points as a position in the shown view's points.
    void toView(float& x, float& y) const;

    void* m_window = nullptr;
    std::unique_ptr<Presenter> m_presenter;
    int m_refreshes;
    bool m_closed = false;
    bool m_presented = false;
    bool m_mouseDown = false;
    bool m_landscape = false;
    std::vector<Event> m_pending;
};

} // namespace uikit
