/*
 * Keeps the state that application objects share: the registered instance, held keys, active
 * touches, data path and quit request. The constructor registers the object and the destructor
 * unregisters it, so get works between the two. The touch calls maintain the list of touches and
 * setKeyDown the key flags, while most other hooks do nothing or return true until a subclass
 * overrides them.
 */
#include "framework/App.h"

#include "framework/OSInterface.h"
#include "lang/Assert.h"

#include <algorithm>
#include <iterator>

namespace framework {

namespace {

// Indexed by KeyType, so the entries must stay in the enum's order; the assertion below compares
// the counts and cannot see two entries swapped.
const char* const kKeyNames[] = {
    "NONE",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "PAGEDOWN",
    "PAGEUP",
    "HOME",
    "END",
    "INSERT",
    "DELETE",
    "RETURN",
    "SHIFT",
    "CONTROL",
    "TAB",
    "SPACE",
    "BACKSPACE",
    "PAUSE",
    "ESCAPE",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "LEFT",
    "RIGHT",
    "UP",
    "DOWN",
    "LBUTTON",
    "MBUTTON",
    "RBUTTON",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "MULTIPLY",
    "ADD",
    "SUBTRACT",
    "DIVIDE",
    "LEFTSOFT",
    "RIGHTSOFT",
    "MIDDLE",
    "ASTERISK",
    "HASH",
    "CLEAR",
    "EDIT",
    "SEND",
    "VOLUME_UP",
    "VOLUME_DOWN",
    "KEY_GAMING_A",
    "KEY_GAMING_B",
    "KEY_BACK",
    "KEY_MENU",
    "KEY_ALT",
    "DASH",
    "KEY_ZOOM",
};
static_assert(std::size(kKeyNames) == App::KEY_COUNT);

bool validKey(App::KeyType key) {
    // KEY_COUNT itself is out of range: KEY_ZOOM, 90, passes and 91 fails.
    return key >= 0 && key < App::KEY_COUNT;
}

} // namespace

App* App::sm_app = nullptr;

App::App(OSInterface* os) : m_os(os) {
    LANG_ASSERT(!sm_app);
    sm_app = this;
    // m_keyDown has no initialiser, so its flags are indeterminate until this call.
    clearKeys();
}

App::~App() {
    sm_app = nullptr;
}

App& App::get() {
    LANG_ASSERT(sm_app);
    return *sm_app;
}

bool App::initialized() {
    return sm_app != nullptr;
}

void App::deleteApp() {
    App* app = sm_app;
    // sm_app stays set until the base destructor runs, so a subclass destructor can still call
    // get. Deleting null does nothing.
    delete app;
    sm_app = nullptr;
}

const char* App::toString(KeyType key) {
    LANG_ASSERT(validKey(key));
    return kKeyNames[key];
}

void App::setDataPath(const std::string& folder) {
    m_dataPath = io::PathName(folder);
}

std::string App::path(const std::string& name) const {
    // Without an OS interface the default part is empty and the path starts from the data folder.
    const io::PathName folder(m_os ? m_os->getDefaultDataPath() : std::string(), m_dataPath.path());
    const io::PathName file(name);
    return io::PathName(folder.path(), file.path()).path();
}

void App::setKeyDown(KeyType key, bool down) {
    LANG_ASSERT(validKey(key));
    m_keyDown[key] = down;
}

bool App::isKeyDown(KeyType key) const {
    LANG_ASSERT(validKey(key));
    return m_keyDown[key];
}

void App::quit(int code) {
    m_quit = true;
    m_exitCode = code;
}

void App::keyDown(KeyType) {}
void App::keyUp(KeyType) {}
void App::orientationChanged() {}
void App::resolutionChanged() {}
void App::mouseMove(int, int) {}
void App::motion(double, double) {}
bool App::setControlsPresent(bool) {
    return true;
}
void App::mouseWheel(int) {}

void App::touchBegan(const TouchEvent& touch) {
    m_touches.push_back(touch);
}

void App::touchMoved(const TouchEvent& touch) {
    // Equality compares ids alone, so the match holds this touch's old position, which the
    // assignment replaces. A touch that is not listed is ignored.
    auto it = std::find(m_touches.begin(), m_touches.end(), touch);
    if (it != m_touches.end())
        *it = touch;
}

void App::touchEnded(const TouchEvent& touch) {
    std::erase(m_touches, touch);
}

void App::touchCancel() {
    m_touches.clear();
}

void App::activate(bool) {
    // A release that happens while the application is inactive may not be reported, so no key or
    // touch is carried across the change.
    clearKeys();
    touchCancel();
}

void App::loadFromUrl(const std::string&) {}
bool App::activateAudio(bool) {
    return true;
}
bool App::safeToQuit() const {
    return true;
}
void App::softQuit() {}
void App::setMouseAvailable(bool) {}

void App::clearKeys() {
    std::fill(std::begin(m_keyDown), std::end(m_keyDown), false);
}

} // namespace framework
