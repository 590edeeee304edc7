/*
 * Puts pages of a separately loaded browser engine behind WebView and decides when delegates hear
 * from them. Engine signals do not call a delegate directly: the page's callback appends them to
 * its view's event queue, and pumpEvents later empties the queues of the views in a shared list.
 * That list also carries counters that hold delivery back while a script is evaluated or another
 * drain is running. A started engine is needed before a view is made, and the host has to keep
 * pumping, since navigations, load results and alpha animations advance only there.
 */
#include "platform/UIKit/WebView.h"

#include "lang/Assert.h"
#include "lang/Debug.h"
#include "lang/LoadedLibrary.h"
#include "platform/UIKit/PlatformModule.h"
#include "platform/UIKit/WebEngine.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <thread>

namespace uikit {

namespace {

/// The functions of GLib that make and read file URLs.
struct GLibFunctions {
    decltype(&::g_filename_to_uri) filenameToUri = nullptr;
    decltype(&::g_uri_unescape_string) uriUnescapeString = nullptr;
    decltype(&::g_utf8_validate) utf8Validate = nullptr;
    decltype(&::g_free) free = nullptr;
};

/// GLib, loaded by the first URL made or read: runs without web views never map it. nullptr
/// when it cannot be loaded; the first call logs why.
const GLibFunctions* glib() {
    return lang::loadOnce<GLibFunctions>(
        PLATFORM_GLIB_LIBRARY,
        [](lang::LoadedLibrary& library, GLibFunctions& found) {
            // Each function has to be found; one missing symbol makes the whole library count as
            // unavailable, so callers need only test the table for null.
            return library.find("g_filename_to_uri", found.filenameToUri) &&
                   library.find("g_uri_unescape_string", found.uriUnescapeString) &&
                   library.find("g_utf8_validate", found.utf8Validate) &&
                   library.find("g_free", found.free);
        },
        [](const std::string& why) {
            lang::Debug::printf("File URLs are not available: %s\n", why.c_str());
        });
}

// State common to the views: those constructed and not yet destroyed, how many script evaluations
// are in progress, and whether pumpEvents is delivering.
struct LiveViews {
    std::vector<WebView*> views;
    int evaluating = 0;
    bool draining = false;
};

LiveViews& live() {
    static LiveViews state;
    return state;
}

// Compares addresses only and never dereferences, so it can be asked about a view that has already
// been destroyed.
bool isLive(WebView* view) {
    const auto& views = live().views;
    return std::find(views.begin(), views.end(), view) != views.end();
}

/// The browser engine's module, loaded by the first call; null when it cannot be had.
web::Engine* engine() {
    using Entry = web::Engine* (*)(int);
    // The cast has to match the extern "C" entry in WebEngine.h, as nothing checks the signature.
    // The version passed is the one compiled in here, and a module built for another returns null.
    const auto entry = reinterpret_cast<Entry>(
        PlatformModule::entry("platform_webkit.so", "platform_webkit_engine", "Web views"));
    return entry ? entry(web::kEngineVersion) : nullptr;
}

/// The engine once started on a display; null without one, or without the module.
web::Engine* startedEngine() {
    // Checked before the module is touched, so a run without a display does not load the browser
    // libraries.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return nullptr;
    web::Engine* web = engine();
    return web != nullptr && web->start() ? web : nullptr;
}

} // namespace

struct WebView::State {
    WebView* owner = nullptr;
    std::unique_ptr<web::Page> page;
    /// Delegate calls waiting for the pump.
    std::deque<web::Event> events;
    bool animating = false;
    float animationFrom = 0.f;
    float animationTo = 0.f;
    double animationSeconds = 0.;
    std::chrono::steady_clock::time_point animationStart;

    // One animation step, computed from the time elapsed rather than from a step count, so uneven
    // pumping does not change the duration. Going from 1 to 0 over 0.5 s, 0.125 s in gives t =
    // 0.25 and alpha 0.75. A duration of 0 or less gives t = 1 and ends at once.
    void animate() {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - animationStart)
                .count();
        const double t = animationSeconds > 0. ? std::min(1., elapsed / animationSeconds) : 1.;
        const float alpha = animationFrom + static_cast<float>(t) * (animationTo - animationFrom);
        owner->m_alpha = alpha;
        owner->applyAlpha();
        if (t >= 1.)
            animating = false;
    }
};

WebViewDelegate::~WebViewDelegate() = default;

bool WebViewDelegate::shouldStartLoad(WebView&, const std::string&, int, const WebRequestSource&) {
    return true;
}

void WebViewDelegate::didFinishLoad(WebView&) {}

void WebViewDelegate::didFailLoad(WebView&, const WebLoadError&) {}

bool WebView::available() {
    return startedEngine() != nullptr;
}

// The page's callback keeps a reference to the State, which stays put on the heap and has to
// outlive the page. The frame is set before the alpha, so the window has its place before it is
// first shown.
WebView::WebView(const Rect& frame) : m_state(new State), m_frame(frame) {
    State& s = *m_state;
    s.owner = this;
    web::Engine* web = startedEngine();
    LANG_ASSERT(web != nullptr);
    s.page = web->createPage([&s](web::Event event) { s.events.push_back(std::move(event)); });
    setFrame(frame);
    live().views.push_back(this);
    applyAlpha();
}

WebView::~WebView() {
    auto& views = live().views;
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    // Dropping the events refuses navigations still held, and this happens while the page they
    // belong to exists.
    m_state->events.clear();
    m_state->page.reset();
}

// Keeps the exact frame but gives the window whole pixels, at least 1 by 1: a width of 0.4 rounds
// to 0 and is raised to 1.
void WebView::setFrame(const Rect& frame) {
    m_frame = frame;
    const int w = std::max(1, static_cast<int>(std::lround(frame.size.width)));
    const int h = std::max(1, static_cast<int>(std::lround(frame.size.height)));
    m_state->page->setFrame(static_cast<int>(std::lround(frame.origin.x)),
                            static_cast<int>(std::lround(frame.origin.y)), w, h);
}

void WebView::setAlpha(float alpha) {
    m_state->animating = false;
    m_alpha = std::clamp(alpha, 0.f, 1.f);
    applyAlpha();
}

void WebView::animateAlpha(float target, double seconds) {
    State& s = *m_state;
    s.animating = true;
    // Starts from the current alpha, so a call during a running animation continues without a
    // jump. Nothing is drawn until the next pump.
    s.animationFrom = m_alpha;
    s.animationTo = std::clamp(target, 0.f, 1.f);
    s.animationSeconds = seconds;
    s.animationStart = std::chrono::steady_clock::now();
}

void WebView::applyAlpha() {
    m_state->page->setOpacity(m_alpha);
}

bool WebView::onScreen() const {
    return m_state->page->onScreen();
}

void WebView::bringToFront() {
    m_state->page->bringToFront();
}

void WebView::setOpaque(bool opaque) {
    m_state->page->setOpaque(opaque);
}

void WebView::setClearBackground() {
    m_state->page->setClearBackground();
}

void WebView::setCallSchemes(std::vector<std::string> schemes) {
    m_state->page->setCallSchemes(std::move(schemes));
}

void WebView::loadRequest(const std::string& url) {
    m_state->page->loadRequest(url);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    m_state->page->loadHTMLString(html, baseURL);
}

void WebView::reload() {
    m_state->page->reload();
}

// A counter rather than a flag, so that when evaluations nest, delivery stays off until the
// outermost one ends.
std::optional<std::string> WebView::evaluateJavaScript(const std::string& script) {
    // The delegate's events wait while the engine runs its loop for the answer.
    ++live().evaluating;
    std::optional<std::string> result = m_state->page->evaluateJavaScript(script);
    --live().evaluating;
    return result;
}

std::string WebView::url() const {
    return m_state->page->url();
}

// Uses the engine without starting it, so origins can be compared without a display.
std::string WebView::originOf(const std::string& url) {
    web::Engine* web = engine();
    return web ? web->originOf(url) : "null";
}

std::string WebView::fileURL(const std::string& path) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    const GLibFunctions* g = glib();
    if (!g)
        return "";
    char* uri = g->filenameToUri(absolute.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g->free(uri);
    return text;
}

// Falls back to the original text when GLib is missing, an escape is malformed or the result is
// not UTF-8: "%41" gives "A", while a lone "%ff" stays "%ff".
std::string WebView::percentDecode(const std::string& text) {
    const GLibFunctions* g = glib();
    char* decoded = g ? g->uriUnescapeString(text.c_str(), nullptr) : nullptr;
    if (decoded == nullptr)
        return text;
    std::string out = decoded;
    g->free(decoded);
    return g->utf8Validate(out.data(), static_cast<gssize>(out.size()), nullptr) ? out : text;
}

void WebView::pumpEvents() {
    web::Engine* web = startedEngine();
    if (web == nullptr)
        return;
    web->handlePending();
    LiveViews& state = live();
    // A pump called from a delegate or during an evaluation still lets the engine work, but its
    // events stay queued for the outer drain or a later pump, so delegate calls do not nest.
    if (state.evaluating > 0 || state.draining)
        return;
    state.draining = true;
    // Iterates over a copy, since a delegate may create or destroy views and change the list. New
    // views get their turn at the next pump.
    const std::vector<WebView*> views = state.views;
    for (WebView* view : views) {
        if (isLive(view) && view->m_state->animating)
            view->m_state->animate();
        // Liveness is tested before every access, because the event just run may have destroyed
        // this view.
        while (isLive(view) && !view->m_state->events.empty()) {
            // Moved out and popped before the call, so the event survives if its delegate destroys
            // the view and its queue.
            auto event = std::move(view->m_state->events.front());
            view->m_state->events.pop_front();
            event(*view);
        }
    }
    state.draining = false;
}

// Tests done() before the deadline, so a condition already met succeeds even with 0 seconds. It
// may be called twice per round and should have no side effects; the 2 ms sleep keeps the wait
// from spinning.
bool WebView::pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pumpEvents();
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace uikit
