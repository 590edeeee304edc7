// The browser engine behind uikit::WebView, built as a module of its own (platform_webkit)
// so that the program loads WebKitGTK, GTK and what they bring only when a view is made.
#include "platform/UIKit/WebEngine.h"
#include "platform/UIKit/WebView.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace uikit::web {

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

// One name serves twice: it is the script world the reporter runs in and the message handler it
// posts to. The reporter's messageHandlers.bridge and the signal detail in WebKitPage's
// constructor spell it out again, so all of them have to change together.
const char kWorld[] = "bridge";

// Quotes text as a single-quoted JavaScript literal for installReporter. Quotes, backslashes and
// control bytes become two-digit hex escapes, so it's turns into 'it\x27s' and a newline into
// \x0a; nothing in a scheme can end the literal early. Bytes from 0x80 up pass through unchanged,
// which keeps UTF-8 sequences whole.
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
    // Takes a reference of its own, because the decision is answered long after the signal handler
    // that received it has returned.
    explicit HeldDecision(WebKitPolicyDecision* decision)
        : m_decision(WEBKIT_POLICY_DECISION(g_object_ref(decision))) {}
    // Runs when the last copy of the queued event goes, whether it was delivered or dropped with
    // its view. The refusal has to come before the unref, while the decision is still held.
    ~HeldDecision() {
        if (!m_decided)
            webkit_policy_decision_ignore(m_decision);
        g_object_unref(m_decision);
    }
    HeldDecision(const HeldDecision&) = delete;
    HeldDecision& operator=(const HeldDecision&) = delete;

    // Marks the decision as settled first, so that the destructor does not answer it a second
    // time. Call it once at most.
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

// Translates the engine's navigation types one by one, so the delegate's numbers do not depend on
// the engine's enum values. A type not listed here counts as WEBVIEW_NAVIGATION_OTHER.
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

// Reads a string property of a reported message. A missing property or one of another type gives
// empty text, rather than the word "undefined" that a plain conversion would yield. Both the value
// and its converted text are owned here and released.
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

// Follows JavaScript truthiness, so a missing property reads as false.
bool propertyFlag(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    const bool flag = jsc_value_to_boolean(value);
    g_object_unref(value);
    return flag;
}

} // namespace

// A borderless popup window holding one web view. Its static signal handlers run inside the GLib
// main loop and never call the delegate themselves: they copy what they need into an Event and
// pass it to m_queue, and WebView::pumpEvents delivers it later.
class WebKitPage final : public Page {
public:
    explicit WebKitPage(std::function<void(Event)> queue) : m_queue(std::move(queue)) {
        m_content = webkit_user_content_manager_new();
        webkit_user_content_manager_register_script_message_handler_in_world(m_content, kWorld,
                                                                             kWorld);
        // The handlers get this as a raw pointer, so the destructor has to disconnect them before
        // the page goes away.
        g_signal_connect(m_content, "script-message-received::bridge", G_CALLBACK(onCallReported),
                         this);
        m_web = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(m_content));
        g_signal_connect(m_web, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(m_web, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(m_web, "load-failed", G_CALLBACK(onLoadFailed), this);
        m_window = gtk_window_new(GTK_WINDOW_POPUP);
        // The container takes over the web view's floating reference. From here on m_web lives as
        // long as m_window and is not unreferenced separately.
        gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_web));
        // Shows only the child; the window itself stays hidden until setOpacity gets a value above
        // 0.
        gtk_widget_show(GTK_WIDGET(m_web));
    }

    ~WebKitPage() override {
        // Disconnecting comes first, since stopping a load can itself raise load-failed and would
        // queue an event for a page being destroyed. Destroying the window then releases m_web, so
        // each use of m_web has to come before that. The content manager has a reference of its
        // own from the constructor, dropped last.
        g_signal_handlers_disconnect_by_data(m_web, this);
        g_signal_handlers_disconnect_by_data(m_content, this);
        webkit_web_view_stop_loading(m_web);
        gtk_widget_destroy(m_window);
        g_object_unref(m_content);
    }

    void setFrame(int x, int y, int width, int height) override {
        gtk_window_move(GTK_WINDOW(m_window), x, y);
        // A window cannot be resized below its size request, so the request is changed before the
        // resize; otherwise an earlier, larger frame would keep the window from shrinking.
        gtk_widget_set_size_request(m_window, width, height);
        gtk_window_resize(GTK_WINDOW(m_window), width, height);
    }

    // An alpha of 0 unmaps the window instead of drawing it fully transparent, so it takes no
    // input and onScreen turns false. For a positive alpha the opacity is set before the window is
    // shown, so it does not appear for a moment with its former value.
    void setOpacity(float alpha) override {
        if (alpha <= 0.f) {
            gtk_widget_hide(m_window);
            return;
        }
        gtk_widget_set_opacity(m_window, static_cast<double>(alpha));
        if (!gtk_widget_get_visible(m_window))
            gtk_widget_show(m_window);
    }

    bool onScreen() const override { return gtk_widget_get_mapped(m_window) == TRUE; }

    // Only a realized widget has a GDK window to raise. Before the first show the call does
    // nothing, and the request is not remembered.
    void bringToFront() override {
        if (gtk_widget_get_realized(m_window))
            gdk_window_raise(gtk_widget_get_window(m_window));
    }

    void setOpaque(bool opaque) override {
        // The flag is the inverse of opaque: an app-paintable window does not get the theme's
        // background drawn behind the page.
        gtk_widget_set_app_paintable(m_window, opaque ? FALSE : TRUE);
    }

    void setClearBackground() override {
        const GdkRGBA clear = {0., 0., 0., 0.};
        webkit_web_view_set_background_color(m_web, &clear);
    }

    // Stores the list before installing, since installReporter builds its script from m_schemes.
    // The native checks in isCall follow the new list at once, while a document already loaded
    // keeps the reporter it was given at its start.
    void setCallSchemes(std::vector<std::string> schemes) override {
        m_schemes = std::move(schemes);
        installReporter();
    }

    void loadRequest(const std::string& url) override {
        webkit_web_view_load_uri(m_web, url.c_str());
    }

    void loadHTMLString(const std::string& html, const std::string& baseURL) override {
        // An empty base is passed as null, meaning no base address, rather than as an empty
        // address.
        webkit_web_view_load_html(m_web, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    }

    void reload() override { webkit_web_view_reload(m_web); }

    std::optional<std::string> evaluateJavaScript(const std::string& script) override;

    std::string url() const override {
        // The engine gives null until something has been loaded, and a std::string must not be
        // built from null.
        const char* uri = webkit_web_view_get_uri(m_web);
        return uri ? uri : "";
    }

private:
    // A case-sensitive prefix test, the same one the reporter script makes: "app-call:" matches
    // "app-call:open" but not "App-Call:open". A URL shorter than the prefix does not match, and
    // an empty prefix would match every URL.
    bool isCall(const std::string& url) const {
        for (const std::string& s : m_schemes)
            if (url.compare(0, s.size(), s) == 0)
                return true;
        return false;
    }

    void queue(Event event) { m_queue(std::move(event)); }

    // Settles call-scheme requests on the spot and holds other navigations until the delegate has
    // answered from the pump. Returning TRUE tells the engine that the decision is taken care of,
    // now or later; FALSE leaves other kinds, such as response decisions, to its default handling.
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        WebKitPage* self = static_cast<WebKitPage*>(data);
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
        // Shared, because std::function needs a copyable callable and HeldDecision cannot be
        // copied. The navigation stays suspended until the event runs or its last copy is dropped.
        auto held = std::make_shared<HeldDecision>(decision);
        self->queue([held, url, kind, newWindow](WebView& view) {
            // Without a delegate navigations are allowed. The empty source passed here has known
            // false, which marks an ordinary navigation.
            const bool allow =
                view.delegate() == nullptr || view.delegate()->shouldStartLoad(view, url, kind, {});
            held->answer(allow && !newWindow);
        });
        return TRUE;
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        WebKitPage* self = static_cast<WebKitPage*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            self->m_failed = false;
        } else if (event == WEBKIT_LOAD_FINISHED) {
            // A failed load goes through started, failed, finished. The finish uses up the flag
            // set by onLoadFailed, so the delegate hears didFailLoad alone and not didFinishLoad
            // as well.
            if (self->m_failed) {
                self->m_failed = false;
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
        WebKitPage* self = static_cast<WebKitPage*>(data);
        self->m_failed = true;
        WebLoadError mapped;
        mapped.description = error->message ? error->message : "";
        // Network errors are reported in the host's own domain: a cancelled load as
        // kURLErrorCancelled (-999), any other as -1. Errors of other domains keep their GLib
        // domain name and code.
        if (error->domain == WEBKIT_NETWORK_ERROR) {
            mapped.domain = kURLErrorDomain;
            mapped.code = error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? kURLErrorCancelled : -1;
        } else {
            mapped.domain = g_quark_to_string(error->domain);
            mapped.code = error->code;
        }
        // The event holds a copy, as the GError belongs to the engine and need not outlast this
        // signal.
        self->queue([mapped](WebView& view) {
            if (view.delegate())
                view.delegate()->didFailLoad(view, mapped);
        });
        return TRUE; // no error page of the engine's own
    }

    // Receives what kCallReporter posts and turns it into a shouldStartLoad call. The message
    // belongs to the result, so it is not unreferenced here.
    static void onCallReported(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer data) {
        WebKitPage* self = static_cast<WebKitPage*>(data);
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
        // Checked again because a document still open may run a reporter built from an earlier
        // scheme list.
        if (!self->isCall(call))
            return;
        // The delegate's answer is dropped: onDecidePolicy refuses the request itself, so this
        // call only brings the news of it.
        self->queue([source, call, kind](WebView& view) {
            if (view.delegate())
                view.delegate()->shouldStartLoad(view, call, kind, source);
        });
    }

    // Clears the old script first, so that repeated calls leave one reporter rather than several
    // that each report the same request. With no schemes, none is installed.
    void installReporter() {
        webkit_user_content_manager_remove_all_scripts(m_content);
        if (m_schemes.empty())
            return;
        std::string list = "[";
        // The size is 1 while only the bracket is there, so the first scheme gets no comma:
        // "app-call:" and "x:" give ['app-call:','x:'].
        for (const std::string& s : m_schemes)
            list += (list.size() > 1 ? "," : "") + javascriptString(s);
        list += "]";
        std::string source = kCallReporter;
        // 9 is the length of @SCHEMES@. The placeholder has to stay in the script, or find returns
        // npos and replace throws.
        source.replace(source.find("@SCHEMES@"), 9, list);
        // Injection at document start puts the observer in place before the page's content is
        // parsed, so frames in the initial markup are seen too. The two nulls set no limit on the
        // addresses the script runs for.
        WebKitUserScript* script = webkit_user_script_new_for_world(
            source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content, script);
        webkit_user_script_unref(script);
    }

    std::function<void(Event)> m_queue;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_web = nullptr;
    WebKitUserContentManager* m_content = nullptr;
    std::vector<std::string> m_schemes;
    /// The current load failed; its closing "finished" is not a success.
    bool m_failed = false;
};

namespace {

// Shared by the waiting call and the engine's callback, since the callback may come after the wait
// has run out.
struct Evaluation {
    bool done = false;
    std::optional<std::string> result;
};

// Completes one evaluation. The data is a heap-allocated shared_ptr that this callback owns and
// deletes, so the Evaluation is still valid if evaluateJavaScript has already returned.
void onEvaluated(GObject* source, GAsyncResult* res, gpointer data) {
    auto* holder = static_cast<std::shared_ptr<Evaluation>*>(data);
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
    if (value != nullptr) {
        // Undefined and null leave the result empty; other values become text, so 3 gives "3" and
        // an empty string stays distinct from no result. A script that throws gives no value and
        // ends up empty as well.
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

// Does nothing but fire: each tick makes a blocking main loop iteration return, so the wait below
// gets to look at its deadline.
gboolean wake(gpointer) {
    return G_SOURCE_CONTINUE;
}

} // namespace

// Starts the script in the page's own world and runs the main loop until onEvaluated sets done.
// After 10 seconds it gives up and returns nothing, which the caller cannot tell from undefined,
// null or an exception. Signals of other pages are dispatched by the same loop, so their events
// can be queued in the meantime.
std::optional<std::string> WebKitPage::evaluateJavaScript(const std::string& script) {
    auto evaluation = std::make_shared<Evaluation>();
    webkit_web_view_evaluate_javascript(m_web, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, onEvaluated,
                                        new std::shared_ptr<Evaluation>(evaluation));
    // The engine answers through the main loop, run here; WebView holds back the
    // delegate's events meanwhile.
    const guint ticker = g_timeout_add(20, wake, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!evaluation->done && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    g_source_remove(ticker);
    return evaluation->result;
}

class WebKitEngine final : public Engine {
public:
    bool start() override {
        // Runs once and keeps the outcome, so a failed start is not tried again. The environment
        // and locale settings have to precede gtk_init_check, which reads them; the 0 lets values
        // already set in the environment win. The check variant returns false without a usable
        // display, where gtk_init would end the program.
        static const bool ok = [] {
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

    std::unique_ptr<Page> createPage(std::function<void(Event)> queue) override {
        return std::make_unique<WebKitPage>(std::move(queue));
    }

    // Works without start(). The text stays "null" when the address gives no origin or the origin
    // has no text form.
    std::string originOf(const std::string& url) override {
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

    void handlePending() override {
        // Stops as soon as nothing is ready. The limit of 1000 rounds keeps a source that is
        // always ready from holding up the caller's frame.
        for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    }
};

} // namespace uikit::web

extern "C" uikit::web::Engine* platform_webkit_engine(int version) {
    // The module keeps the one engine for as long as it is loaded; callers borrow it and must not
    // delete it.
    static uikit::web::WebKitEngine engine;
    return version == uikit::web::kEngineVersion ? &engine : nullptr;
}
