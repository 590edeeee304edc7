#pragma once

#include "platform/UIKit/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uikit {

class WebView;

/// How a navigation started; a clicked link is 0.
enum WebViewNavigationType {
    WEBVIEW_NAVIGATION_LINK_CLICKED = 0,
    WEBVIEW_NAVIGATION_FORM_SUBMITTED = 1,
    WEBVIEW_NAVIGATION_BACK_FORWARD = 2,
    WEBVIEW_NAVIGATION_RELOAD = 3,
    WEBVIEW_NAVIGATION_FORM_RESUBMITTED = 4,
    WEBVIEW_NAVIGATION_OTHER = 5
};

/// The error domain of failed URL loads, and its code for a load that was cancelled (by a
/// new navigation, for example).
inline constexpr const char* kURLErrorDomain = "url-loading";
inline constexpr int kURLErrorCancelled = -999;

struct WebLoadError {
    std::string domain;
    int code = 0;
    std::string description;
};

/// The frame a call-scheme request came from, as the page's own document reported it.
/// Ordinary navigations carry none (known false).
struct WebRequestSource {
    bool known = false;
    /// Whether it is the view's top frame.
    bool topFrame = false;
    /// The frame's document address.
    std::string url;
};

/// Hears of a view's loads and decides its navigations. Every call comes on the main
/// thread from WebView::pumpEvents, never inside a call made on the view.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate();

    /// Whether the view may load the URL (the request's absolute text).
    virtual bool shouldStartLoad(WebView& view, const std::string& url, int navigationType,
                                 const WebRequestSource& source);
    virtual void didFinishLoad(WebView& view);
    virtual void didFailLoad(WebView& view, const WebLoadError& error);
};

/// A browser engine's page in a rectangle of the screen, above the game's window: hidden
/// while its alpha is 0. Pages ask the host for things by loading URLs of the call schemes
/// in frames (setCallSchemes); those requests never load and reach the delegate with the
/// frame they came from.
class WebView {
public:
    /// Whether pages can be shown here: a display the engine can use.
    static bool available();

    /// A view of the rectangle in screen pixels, alpha 1, nothing loaded. Needs available().
    explicit WebView(const Rect& frame);
    ~WebView();

    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    /// Not owned; null for none.
    void setDelegate(WebViewDelegate* delegate) { m_delegate = delegate; }
    WebViewDelegate* delegate() const { return m_delegate; }

    const Rect& frame() const { return m_frame; }
    void setFrame(const Rect& frame);
    float alpha() const { return m_alpha; }
    /// Stops a running animation; 0 hides the view.
    void setAlpha(float alpha);
    /// Moves the alpha from where it is to the target over the time, in refreshes of the
    /// event pump.
    void animateAlpha(float target, double seconds);
    /// Whether the page is on the screen.
    bool onScreen() const;
    void bringToFront();
    void setOpaque(bool opaque);
    /// A transparent page background instead of white.
    void setClearBackground();

    /// URL prefixes such as "app-call:" that pages use to call the host.
    void setCallSchemes(std::vector<std::string> schemes);

    void loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void reload();
    /// Runs the script in the page now and waits for it: its result as text, or nothing
    /// when it returns undefined or null or throws.
    std::optional<std::string> evaluateJavaScript(const std::string& script);
    /// The address of the page shown (empty before the first load).
    std::string url() const;

    /// The scheme, host and port of a URL as the engine compares them ("null" for one
    /// without an origin).
    static std::string originOf(const std::string& url);
    /// The file URL of a path, made absolute; empty when GLib, which makes it, cannot be
    /// loaded.
    static std::string fileURL(const std::string& path);
    /// Percent escapes decoded as UTF-8; a malformed escape leaves the text as it is.
    static std::string percentDecode(const std::string& text);

    /// Handles what the engine has pending without waiting, then hands the queued events
    /// to the delegates.
    static void pumpEvents();
    /// Pumps until done() or the time is up; whether done() became true.
    static bool pumpUntil(const std::function<bool()>& done, double seconds);

    struct State;

private:
    void applyAlpha();

    std::unique_ptr<State> m_state;
    WebViewDelegate* m_delegate = nullptr;
    Rect m_frame;
    float m_alpha = 1.f;
};

} // namespace uikit
