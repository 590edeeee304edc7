#pragma once

#include "framework/TouchEvent.h"
#include "gr/Context.h"
#include "io/PathName.h"

#include <cstdint>
#include <string>
#include <vector>

namespace framework {

class OSInterface;

/// Platform-neutral base of the one application object. The shell creates it through
/// the game's factory hook, drives it once per frame through update and feeds it
/// touches, keys, activation and screen changes through the virtual operations.
class App {
public:
    /// Key codes 0 to 90; toString gives each one's name.
    enum KeyType {
        NONE,
        A,
        B,
        C,
        D,
        E,
        F,
        G,
        H,
        I,
        J,
        K,
        L,
        M,
        N,
        O,
        P,
        Q,
        R,
        S,
        T,
        U,
        V,
        W,
        X,
        Y,
        Z,
        PAGEDOWN,
        PAGEUP,
        HOME,
        END,
        INSERT,
        DELETE,
        RETURN,
        SHIFT,
        CONTROL,
        TAB,
        SPACE,
        BACKSPACE,
        PAUSE,
        ESCAPE,
        F1,
        F2,
        F3,
        F4,
        F5,
        F6,
        F7,
        F8,
        F9,
        F10,
        F11,
        F12,
        LEFT,
        RIGHT,
        UP,
        DOWN,
        LBUTTON,
        MBUTTON,
        RBUTTON,
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        MULTIPLY,
        ADD,
        SUBTRACT,
        DIVIDE,
        LEFTSOFT,
        RIGHTSOFT,
        MIDDLE,
        ASTERISK,
        HASH,
        CLEAR,
        EDIT,
        SEND,
        VOLUME_UP,
        VOLUME_DOWN,
        KEY_GAMING_A,
        KEY_GAMING_B,
        KEY_BACK,
        KEY_MENU,
        KEY_ALT,
        DASH,
        KEY_ZOOM,
        KEY_COUNT
    };

    /// Start-up record that the shell fills before the window exists and hands to the
    /// game's configure hook.
    struct Configuration {
        std::string name;
        /// Screen size in pixels.
        int32_t width = 0;
        int32_t height = 0;
        /// 32 asks for an RGBA 8-bit surface, anything else for RGB 5-6-5.
        int32_t bits = 16;
        bool fullscreen = true;
        bool showCursor = true;
        bool depthbuffer = false;
        bool stencilbuffer = false;
        bool captureMouse = false;
        int32_t iconResourceID = 0;
        bool debugMemoryAllocs = false;
        /// Initial orientation, a gr::Context::OrientationType.
        int32_t orientation = 0;
        /// Orientations the view may rotate to.
        std::vector<gr::Context::OrientationType> autoOrientations;
        int32_t framerate = 60;
        std::string publisher;
        std::string product;
        std::string dllPath;
        /// Back ends in order of preference.
        std::vector<gr::Context::PlatformType> renderer;
        bool singleton = false;
    };

    /// Registers the one instance; a second live instance is a programming error.
    explicit App(OSInterface* os);
    virtual ~App();

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// The instance; calling it while none exists is a programming error.
    static App& get();
    static bool initialized();
    /// Destroys the instance if there is one.
    static void deleteApp();
    /// The key's name, as used by the scripts' key tables.
    static const char* toString(KeyType key);

    OSInterface* os() const { return m_os; }

    void setDataPath(const std::string& folder);
    /// Full path of a data file: default data path, data folder, then the name.
    std::string path(const std::string& name) const;

    /// Writes the key's flag only; the shell raises keyDown and keyUp itself.
    void setKeyDown(KeyType key, bool down);
    bool isKeyDown(KeyType key) const;

    /// Records a quit request; nothing acts on it here.
    void quit(int code);
    bool quitRequested() const { return m_quit; }
    int32_t exitCode() const { return m_exitCode; }

    /// Active touches in the order they began.
    const std::vector<TouchEvent>& touches() const { return m_touches; }

    /// Once per frame, with dt in seconds already clamped by the shell.
    virtual void update(float dt, gr::Context* context, int flags) = 0;
    virtual void keyDown(KeyType key);
    virtual void keyUp(KeyType key);
    virtual void orientationChanged();
    virtual void resolutionChanged();
    virtual void mouseMove(int x, int y);
    virtual void motion(double x, double y);
    virtual bool setControlsPresent(bool present);
    virtual void mouseWheel(int steps);
    /// Lists the touch, even when one with the same id is listed already.
    virtual void touchBegan(const TouchEvent& touch);
    /// Updates the first listed touch with the same id.
    virtual void touchMoved(const TouchEvent& touch);
    /// Drops every listed touch with the same id.
    virtual void touchEnded(const TouchEvent& touch);
    virtual void touchCancel();
    /// Clears every key flag and the touch list, whatever the argument.
    virtual void activate(bool active);
    virtual void loadFromUrl(const std::string& url);
    virtual bool activateAudio(bool active);
    virtual bool safeToQuit() const;
    virtual void softQuit();
    virtual void setMouseAvailable(bool available);

private:
    static App* sm_app;

    OSInterface* m_os;
    io::PathName m_dataPath;
    bool m_keyDown[KEY_COUNT];
    bool m_quit = false;
    int32_t m_exitCode = 0;
    std::vector<TouchEvent> m_touches;

    void clearKeys();
};

/// The game's two hooks, which the game supplies and the shell calls. configure adjusts
/// the start-up record before any window exists; init builds the application once the
/// rendering context exists (an exception of the start-up passes to the shell).
void configure(App::Configuration& configuration, OSInterface& os);
App* init(OSInterface* os, gr::Context* context);

} // namespace framework
