#include "platform/UIKit/WebView.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>

namespace uikit {

namespace {

// Runs in every frame of the page in a world of its own, which the page's scripts cannot
// reach: it reports each frame inserted with a call-scheme address, and each clicked link to
// one, with the address of the document that made it and whether that is the top frame.
// @SCHEMES@ is replaced with the schemes as a JavaScript array.
const char kCallReporter[] = R"js((function () {
  var schemes = @SCHEMES@;
  function isCall(u) {
    if (typeof u !== 'string') return false;
    for (var i = 0; i < schemes.length; ++i)
      if (u.lastIndexOf(schemes[i], 0) === 0) return true;
    return false;
  }
  function report(u, link) {
    window.webkit.messageHandlers.bridge.postMessage(
        {href: String(location.href), top: window === window.top, call: u, link: link});
  }
  new MutationObserver(function (records) {
    for (var r = 0; r < records.length; ++r) {
      var added = records[r].addedNodes;
      for (var n = 0; n < added.length; ++n)
        if (added[n].nodeName === 'IFRAME' && isCall(added[n].src)) report(added[n].src, false);
    }
  }).observe(document, {childList: true, subtree: true});
  document.addEventListener('click', function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a') : null;
    if (a && !e.defaultPrevented && isCall(a.href)) report(a.href, true);
  });
})();)js";

const char kWorld[] = "bridge";

struct LiveViews {
    std::vector<WebView*> views;
    int evaluating = 0;
    bool draining = false;
};

LiveViews& live() {
    static LiveViews state;
    return state;
}

bool isLive(WebView* view) {
    const auto& views = live().views;
    return std::find(views.begin(), views.end(), view) != views.end();
}

std::string javascriptString(const std::string& text) {
    std::string out = "'";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\'' || c == '\\' || c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "'";
}

/// A navigation decision held until the delegate answered; one never answered is refused.
class HeldDecision {
public:
    explicit HeldDecision(WebKitPolicyDecision* decision)
        : m_decision(WEBKIT_POLICY_DECISION(g_object_ref(decision))) {}
    ~HeldDecision() {
        if (!m_decided)
            webkit_policy_decision_ignore(m_decision);
        g_object_unref(m_decision);
    }
    HeldDecision(const HeldDecision&) = delete;
    HeldDecision& operator=(const HeldDecision&) = delete;

    void answer(bool allow) {
        m_decided = true;
        if (allow)
            webkit_policy_decision_use(m_decision);
        else
            webkit_policy_decision_ignore(m_decision);
    }

private:
    WebKitPolicyDecision* m_decision;
    bool m_decided = false;
};

int navigationType(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return WEBVIEW_NAVIGATION_LINK_CLICKED;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return WEBVIEW_NAVIGATION_FORM_SUBMITTED;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return WEBVIEW_NAVIGATION_BACK_FORWARD;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return WEBVIEW_NAVIGATION_RELOAD;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return WEBVIEW_NAVIGATION_FORM_RESUBMITTED;
    default:
        return WEBVIEW_NAVIGATION_OTHER;
    }
}

std::string propertyText(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (jsc_value_is_string(value)) {
        char* s = jsc_value_to_string(value);
        text = s;
        g_free(s);
    }
    g_object_unref(value);
    return text;
}

bool propertyFlag(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    const bool flag = jsc_value_to_boolean(value);
    g_object_unref(value);
    return flag;
}

} // namespace

struct WebView::State {
    WebView* owner = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* web = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::vector<std::string> schemes;
    /// Delegate calls waiting for the pump.
    std::deque<std::function<void(WebView&)>> events;
    /// The current load failed; its closing "finished" is not a success.
    bool failed = false;
    bool animating = false;
    float animationFrom = 0.f;
    float animationTo = 0.f;
    double animationSeconds = 0.;
    std::chrono::steady_clock::time_point animationStart;

    bool isCall(const std::string& url) const {
        for (const std::string& s : schemes)
            if (url.compare(0, s.size(), s) == 0)
                return true;
        return false;
    }

    void queue(std::function<void(WebView&)> event) { events.push_back(std::move(event)); }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        State* self = static_cast<State*>(data);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string url = uri ? uri : "";
        // Call-scheme requests reach the delegate through the frame that made them.
        if (self->isCall(url)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        const int kind = navigationType(webkit_navigation_action_get_navigation_type(action));
        // Pages open no windows of their own; the delegate still hears of the link.
        const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        auto held = std::make_shared<HeldDecision>(decision);
        self->queue([held, url, kind, newWindow](WebView& view) {
            const bool allow =
                view.delegate() == nullptr || view.delegate()->shouldStartLoad(view, url, kind, {});
            held->answer(allow && !newWindow);
        });
        return TRUE;
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        State* self = static_cast<State*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            self->failed = false;
        } else if (event == WEBKIT_LOAD_FINISHED) {
            if (self->failed) {
                self->failed = false;
                return;
            }
            self->queue([](WebView& view) {
                if (view.delegate())
                    view.delegate()->didFinishLoad(view);
            });
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                 gpointer data) {
        State* self = static_cast<State*>(data);
        self->failed = true;
        WebLoadError mapped;
        mapped.description = error->message ? error->message : "";
        if (error->domain == WEBKIT_NETWORK_ERROR) {
            mapped.domain = kURLErrorDomain;
            mapped.code = error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? kURLErrorCancelled : -1;
        } else {
            mapped.domain = g_quark_to_string(error->domain);
            mapped.code = error->code;
        }
        self->queue([mapped](WebView& view) {
            if (view.delegate())
                view.delegate()->didFailLoad(view, mapped);
        });
        return TRUE; // no error page of the engine's own
    }

    static void onCallReported(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer data) {
        State* self = static_cast<State*>(data);
        JSCValue* message = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_object(message))
            return;
        WebRequestSource source;
        source.known = true;
        source.topFrame = propertyFlag(message, "top");
        source.url = propertyText(message, "href");
        const std::string call = propertyText(message, "call");
        const int kind = propertyFlag(message, "link") ? WEBVIEW_NAVIGATION_LINK_CLICKED
                                                       : WEBVIEW_NAVIGATION_OTHER;
        if (!self->isCall(call))
            return;
        self->queue([source, call, kind](WebView& view) {
            if (view.delegate())
                view.delegate()->shouldStartLoad(view, call, kind, source);
        });
    }

    void installReporter() {
        webkit_user_content_manager_remove_all_scripts(content);
        if (schemes.empty())
            return;
        std::string list = "[";
        for (const std::string& s : schemes)
            list += (list.size() > 1 ? "," : "") + javascriptString(s);
        list += "]";
        std::string source = kCallReporter;
        source.replace(source.find("@SCHEMES@"), 9, list);
        WebKitUserScript* script = webkit_user_script_new_for_world(
            source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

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
    static const bool ok = [] {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            return false;
        // Without compositing the engine draws the same pages in far less memory. The
        // accessibility bridge would look for a session bus at start-up and wait for it
        // where there is none; the game's own window offers none either.
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        setenv("NO_AT_BRIDGE", "1", 0);
        // The game's numbers and texts keep the locale they had.
        gtk_disable_setlocale();
        return gtk_init_check(nullptr, nullptr) == TRUE;
    }();
    return ok;
}

WebView::WebView(const Rect& frame) : m_state(new State), m_frame(frame) {
    State& s = *m_state;
    s.owner = this;
    s.content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_in_world(s.content, kWorld, kWorld);
    g_signal_connect(s.content, "script-message-received::bridge",
                     G_CALLBACK(State::onCallReported), &s);
    s.web = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(s.content));
    g_signal_connect(s.web, "decide-policy", G_CALLBACK(State::onDecidePolicy), &s);
    g_signal_connect(s.web, "load-changed", G_CALLBACK(State::onLoadChanged), &s);
    g_signal_connect(s.web, "load-failed", G_CALLBACK(State::onLoadFailed), &s);
    s.window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_container_add(GTK_CONTAINER(s.window), GTK_WIDGET(s.web));
    gtk_widget_show(GTK_WIDGET(s.web));
    setFrame(frame);
    live().views.push_back(this);
    applyAlpha();
}

WebView::~WebView() {
    auto& views = live().views;
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    State& s = *m_state;
    g_signal_handlers_disconnect_by_data(s.web, &s);
    g_signal_handlers_disconnect_by_data(s.content, &s);
    webkit_web_view_stop_loading(s.web);
    s.events.clear();
    gtk_widget_destroy(s.window);
    g_object_unref(s.content);
}

void WebView::setFrame(const Rect& frame) {
    m_frame = frame;
    const int w = std::max(1, static_cast<int>(std::lround(frame.size.width)));
    const int h = std::max(1, static_cast<int>(std::lround(frame.size.height)));
    gtk_window_move(GTK_WINDOW(m_state->window), static_cast<int>(std::lround(frame.origin.x)),
                    static_cast<int>(std::lround(frame.origin.y)));
    gtk_widget_set_size_request(m_state->window, w, h);
    gtk_window_resize(GTK_WINDOW(m_state->window), w, h);
}

void WebView::setAlpha(float alpha) {
    m_state->animating = false;
    m_alpha = std::clamp(alpha, 0.f, 1.f);
    applyAlpha();
}

void WebView::animateAlpha(float target, double seconds) {
    State& s = *m_state;
    s.animating = true;
    s.animationFrom = m_alpha;
    s.animationTo = std::clamp(target, 0.f, 1.f);
    s.animationSeconds = seconds;
    s.animationStart = std::chrono::steady_clock::now();
}

void WebView::applyAlpha() {
    GtkWidget* window = m_state->window;
    if (m_alpha <= 0.f) {
        gtk_widget_hide(window);
        return;
    }
    gtk_widget_set_opacity(window, static_cast<double>(m_alpha));
    if (!gtk_widget_get_visible(window))
        gtk_widget_show(window);
}

bool WebView::onScreen() const {
    return gtk_widget_get_mapped(m_state->window) == TRUE;
}

void WebView::bringToFront() {
    if (gtk_widget_get_realized(m_state->window))
        gdk_window_raise(gtk_widget_get_window(m_state->window));
}

void WebView::setOpaque(bool opaque) {
    gtk_widget_set_app_paintable(m_state->window, opaque ? FALSE : TRUE);
}

void WebView::setClearBackground() {
    const GdkRGBA clear = {0., 0., 0., 0.};
    webkit_web_view_set_background_color(m_state->web, &clear);
}

void WebView::setCallSchemes(std::vector<std::string> schemes) {
    m_state->schemes = std::move(schemes);
    m_state->installReporter();
}

void WebView::loadRequest(const std::string& url) {
    webkit_web_view_load_uri(m_state->web, url.c_str());
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    webkit_web_view_load_html(m_state->web, html.c_str(),
                              baseURL.empty() ? nullptr : baseURL.c_str());
}

void WebView::reload() {
    webkit_web_view_reload(m_state->web);
}

namespace {

struct Evaluation {
    bool done = false;
    std::optional<std::string> result;
};

void onEvaluated(GObject* source, GAsyncResult* res, gpointer data) {
    auto* holder = static_cast<std::shared_ptr<Evaluation>*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
    if (value != nullptr) {
        if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
            char* text = jsc_value_to_string(value);
            (*holder)->result = text;
            g_free(text);
        }
        g_object_unref(value);
    }
    g_clear_error(&error);
    (*holder)->done = true;
    delete holder;
}

gboolean wake(gpointer) {
    return G_SOURCE_CONTINUE;
}

} // namespace

std::optional<std::string> WebView::evaluateJavaScript(const std::string& script) {
    auto evaluation = std::make_shared<Evaluation>();
    webkit_web_view_evaluate_javascript(
        m_state->web, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        onEvaluated, new std::shared_ptr<Evaluation>(evaluation));
    // The engine answers through the main loop; the delegate's events wait meanwhile.
    ++live().evaluating;
    const guint ticker = g_timeout_add(20, wake, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!evaluation->done && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(ticker);
    --live().evaluating;
    return evaluation->result;
}

std::string WebView::url() const {
    const char* uri = webkit_web_view_get_uri(m_state->web);
    return uri ? uri : "";
}

std::string WebView::originOf(const std::string& url) {
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(url.c_str());
    std::string text = "null";
    if (origin != nullptr) {
        if (char* s = webkit_security_origin_to_string(origin)) {
            text = s;
            g_free(s);
        }
        webkit_security_origin_unref(origin);
    }
    return text;
}

std::string WebView::fileURL(const std::string& path) {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    char* uri = g_filename_to_uri(absolute.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

std::string WebView::percentDecode(const std::string& text) {
    char* decoded = g_uri_unescape_string(text.c_str(), nullptr);
    if (decoded == nullptr)
        return text;
    std::string out = decoded;
    g_free(decoded);
    return g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr) ? out : text;
}

void WebView::pumpEvents() {
    if (!available())
        return;
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    LiveViews& state = live();
    if (state.evaluating > 0 || state.draining)
        return;
    state.draining = true;
    const std::vector<WebView*> views = state.views;
    for (WebView* view : views) {
        if (isLive(view) && view->m_state->animating)
            view->m_state->animate();
        while (isLive(view) && !view->m_state->events.empty()) {
            auto event = std::move(view->m_state->events.front());
            view->m_state->events.pop_front();
            event(*view);
        }
    }
    state.draining = false;
}

bool WebView::pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pumpEvents();
        if (!done())
            g_usleep(2000);
    }
    return true;
}

} // namespace uikit
