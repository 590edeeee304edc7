/*
 * Shows web pages over the game and carries calls between page script and game. WebView forwards
 * to WebViewImpl, which owns the engine's view and is its delegate. After each load it injects
 * script functions that point a short-lived iframe at a private scheme; the engine offers that
 * address to shouldStartLoad(), which treats it as a call and refuses the navigation. loadUrl()
 * and loadLocalUrl() record where the game's pages come from, and only calls from there are
 * obeyed. While a view lives, a shared display link pumps engine events.
 */
#include "pf/WebView.h"

#include "pf/Launcher.h"
#include "pf/WebViewImpl.h"
#include "pf/WebViewObserver.h"

#include "io/detail/Roots.h"
#include "lang/Assert.h"
#include "platform/QuartzCore/DisplayLink.h"
#include "platform/QuartzCore/RunLoop.h"
#include "platform/UIKit/Screen.h"
#include "platform/UIKit/WebView.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace pf {

namespace {

// A page calls callLuaFunction('f') to request the address "js-call:f". The iframe exists just to
// start that navigation and is removed at once, so the page itself stays where it is.
const char kLuaBridge[] =
    "function callLuaFunction(functionName) {  var iframe = document.createElement('IFRAME');  "
    "iframe.setAttribute('src', 'js-call:' + functionName);  "
    "document.documentElement.appendChild(iframe);  iframe.parentNode.removeChild(iframe);  "
    "iframe = null;};";
const char kNativeBridge[] =
    "function callWebViewFunction(functionName) {  var iframe = "
    "document.createElement('IFRAME');  iframe.setAttribute('src', 'wv-call:' + functionName);  "
    "document.documentElement.appendChild(iframe);  iframe.parentNode.removeChild(iframe);  "
    "iframe = null;};";
const char kNativeNamespace[] = "Quarn.Platform.WebView";
const char kLuaScheme[] = "js-call:";
const char kViewScheme[] = "wv-call:";
// The length of both prefixes above; shouldStartLoad() uses it to compare and to cut, so a scheme
// of another length would need its own value.
const std::string::size_type kSchemeLength = 8;

/// Every live view's engine events are handed out once per screen refresh.
class EnginePump {
public:
    // Counts views: the first one creates the display link and later ones share it. Each attach()
    // needs exactly one detach(), which the WebViewImpl constructor and destructor provide.
    static void attach() {
        EnginePump& pump = instance();
        if (pump.m_views++ == 0) {
            pump.m_link = quartzcore::DisplayLink::create([] { uikit::WebView::pumpEvents(); });
            pump.m_link->addToRunLoop(quartzcore::RunLoop::main());
        }
    }
    static void detach() {
        EnginePump& pump = instance();
        if (--pump.m_views == 0) {
            // Stops the refresh callbacks before the last reference held here is released; a later
            // view starts a fresh link.
            pump.m_link->invalidate();
            pump.m_link.reset();
        }
    }

private:
    static EnginePump& instance() {
        static EnginePump pump;
        return pump;
    }
    int m_views = 0;
    lang::Ptr<quartzcore::DisplayLink> m_link;
};

// The caller's text changes only on success. An empty file succeeds with an empty text: inserting
// no characters marks out as failed, but out's state is not consulted.
bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad())
        return false;
    text = out.str();
    return true;
}

} // namespace

WebViewObserver::~WebViewObserver() = default;

/// The view's controller: builds the engine's view, injects the bridges after each load and
/// answers the engine's navigations and the page's calls.
class WebViewImpl : public lang::Object, private uikit::WebViewDelegate {
public:
    // The engine's view takes the rectangle in pixels, while m_viewRect keeps it divided by the
    // scale: 200 pixels at scale 2 are stored as 100. The view starts fully transparent and stays
    // so until show().
    WebViewImpl(WebView* owner, const uikit::Rect& pixels, float scale)
        : m_owner(owner), m_viewRect{{pixels.origin.x / scale, pixels.origin.y / scale},
                                     {pixels.size.width / scale, pixels.size.height / scale}},
          m_webView(pixels) {
        m_webView.setAlpha(0.f);
        m_webView.setOpaque(false);
        m_webView.setClearBackground();
        m_webView.setDelegate(this);
        m_webView.setCallSchemes({kLuaScheme, kViewScheme});
        EnginePump::attach();
    }
    ~WebViewImpl() override {
        // The delegate is this object, so it is unhooked before the members, the engine's view
        // among them, are destroyed.
        m_webView.setDelegate(nullptr);
        EnginePump::detach();
    }

    uikit::WebView& webView() { return m_webView; }
    const uikit::Rect& viewRect() const { return m_viewRect; }
    WebViewObserver* webViewObserver() const { return m_observer; }
    void setWebViewObserver(WebViewObserver* observer) { m_observer = observer; }

    // Sets the origin and empties the folder, since fromGamePage() lets a non-empty folder take
    // precedence. Both are settled before the request, so the new page is judged by its own
    // source.
    void loadUrl(const std::string& url) {
        m_allowedOrigin = uikit::WebView::originOf(url);
        m_allowedFiles.clear();
        m_webView.loadRequest(url);
    }

    // Splits the path at its first dot and the last slash before it, then loads that bundle file.
    // A path without a dot or a folder is ignored, as is a missing file; each early return leaves
    // the current page and its permissions as they were.
    void loadLocalUrl(const std::string& path) {
        const std::string::size_type dot = path.find('.');
        if (dot == std::string::npos)
            return;
        const std::string::size_type end = path.find('.', dot + 1);
        const std::string extension =
            path.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
        const std::string before = path.substr(0, dot);
        const std::string::size_type slash = before.rfind('/');
        if (slash == std::string::npos)
            return;
        const std::string name = before.substr(slash + 1);
        // The 2 stands for the slash and the dot: "html/help.html" has 14 characters, less 4 for
        // "html", 4 for "help" and 2, which leaves 4, the folder "html". The arithmetic is
        // unsigned, so a negative result would wrap to a huge value, which the next test catches.
        const std::string::size_type dirLength = path.size() - extension.size() - name.size() - 2;
        if (dirLength > path.size())
            return;
        const std::string directory = path.substr(0, dirLength);
        const std::filesystem::path bundle = io::detail::bundlePath();
        const std::filesystem::path file = bundle / directory / (name + "." + extension);
        std::error_code ec;
        if (name.empty() || !std::filesystem::is_regular_file(file, ec))
            return;
        std::string html;
        if (!readText(file.string(), html))
            return;
        m_allowedOrigin.clear();
        m_allowedFiles = uikit::WebView::fileURL(bundle.string());
        // The closing slash makes the prefix test respect folder borders: "/app/" does not match
        // "/app2/x.html", as "/app" would.
        if (m_allowedFiles.empty() || m_allowedFiles.back() != '/')
            m_allowedFiles += '/';
        m_webView.loadHTMLString(html, uikit::WebView::fileURL(file.string()));
    }

    void show() {
        m_webView.bringToFront();
        m_webView.animateAlpha(1.f, 0.5);
    }
    void hide() { m_webView.setAlpha(0.f); }

    // Accepts the names that didFinishLoad() injects and ignores others. A new page function needs
    // both a branch here and an entry in that list.
    void dispatchCallFromJavaScript(const std::string& name) {
        const std::string ns = kNativeNamespace;
        if (name == ns + ".show")
            show();
        else if (name == ns + ".hide")
            hide();
    }

private:
    // Not owned, and handed to observer callbacks. If a callback deletes the view, keep preserves
    // this object but not the owner, so the pointer must not be used after such a call.
    WebView* m_owner;
    uikit::Rect m_viewRect;
    uikit::WebView m_webView;
    WebViewObserver* m_observer = nullptr;
    /// Where the pages the game loaded come from: the origin of the address it opened, or
    /// the bundle's folder as a file address ending in "/".
    std::string m_allowedOrigin;
    std::string m_allowedFiles;

    /// Whether a page call comes from the top frame of a page the game loaded.
    bool fromGamePage(const uikit::WebRequestSource& source) const {
        // A call whose sender the engine cannot name, or one from an embedded frame, is refused
        // whatever its address.
        if (!source.known || !source.topFrame)
            return false;
        if (!m_allowedFiles.empty())
            return source.url.compare(0, m_allowedFiles.size(), m_allowedFiles) == 0 &&
                   source.url.find("/../") == std::string::npos;
        // Unrelated opaque origins are all written "null", so equality would prove nothing for
        // them. An empty origin means that no page is accepted.
        return !m_allowedOrigin.empty() && m_allowedOrigin != "null" &&
               uikit::WebView::originOf(source.url) == m_allowedOrigin;
    }

    std::string title() {
        const auto text = m_webView.evaluateJavaScript("document.title");
        return text.value_or("");
    }

    void didFinishLoad(uikit::WebView&) override {
        const lang::Ptr<WebViewImpl> keep(this); // the observer may delete the view
        // Script globals do not outlive a page, so the bridges are injected again after every
        // load.
        m_webView.evaluateJavaScript(kLuaBridge);
        m_webView.evaluateJavaScript(std::string(kNativeBridge) +
                                     assembleInjectionCode(kNativeNamespace, {"show", "hide"}, 1));
        if (m_observer)
            m_observer->onUrlLoadCompleted(true, title(), m_owner);
    }

    void didFailLoad(uikit::WebView&, const uikit::WebLoadError& error) override {
        const lang::Ptr<WebViewImpl> keep(this); // the observer may delete the view
        if (!m_observer)
            return;
        // A cancelled load is reported as completed, with the title of the page that the view now
        // has; other errors give false and an empty title.
        if (error.domain == uikit::kURLErrorDomain && error.code == uikit::kURLErrorCancelled)
            m_observer->onUrlLoadCompleted(true, title(), m_owner);
        else
            m_observer->onUrlLoadCompleted(false, "", m_owner);
    }

    bool shouldStartLoad(uikit::WebView&, const std::string& url, int navigationType,
                         const uikit::WebRequestSource& source) override {
        const lang::Ptr<WebViewImpl> keep(this); // the observer may delete the view
        // compare() accepts a URL shorter than the prefix and simply finds it unequal.
        const bool luaCall = url.compare(0, kSchemeLength, kLuaScheme) == 0;
        const bool viewCall = url.compare(0, kSchemeLength, kViewScheme) == 0;
        if (luaCall || viewCall) {
            // Calls from frames or origins the game did not load are dropped.
            if (!fromGamePage(source))
                return false;
            // "js-call:a%20b" reaches the observer as "a b"; view calls are matched without
            // decoding.
            const std::string rest = url.substr(kSchemeLength);
            if (luaCall && m_observer)
                m_observer->callLuaFunction(uikit::WebView::percentDecode(rest));
            else if (viewCall)
                dispatchCallFromJavaScript(rest);
            return false;
        }
        // Only clicked links are put to the observer; other navigations load without asking. Any
        // answer besides the two tested below lets the link load in this view.
        if (navigationType == uikit::WEBVIEW_NAVIGATION_LINK_CLICKED && m_observer) {
            const int answer = m_observer->onLinkClicked(url, m_owner);
            if (answer == WebViewObserver::DONT_LOAD_PAGE)
                return false;
            if (answer == WebViewObserver::LOAD_PAGE_INTO_EXTERNAL_BROWSER) {
                Launcher().openURL(url);
                return false;
            }
            // A link the game let load becomes the page it loaded.
            if (!m_allowedFiles.empty() || uikit::WebView::originOf(url) != m_allowedOrigin) {
                // With both empty, fromGamePage() refuses every page call until loadUrl() or
                // loadLocalUrl() names a source again. A link within the same origin does not get
                // here and keeps its rights.
                m_allowedFiles.clear();
                m_allowedOrigin.clear();
            }
        }
        return true;
    }
};

uikit::WebView& engineView(WebViewImpl& impl) {
    return impl.webView();
}

WebView::WebView(int x, int y, int width, int height) {
    LANG_ASSERT(isWebViewSupported());
    // A scale of zero or less is replaced by 1, because WebViewImpl divides by it.
    const float scale =
        uikit::Screen::mainScreen().scale() > 0.f ? uikit::Screen::mainScreen().scale() : 1.f;
    const uikit::Rect pixels{{static_cast<float>(x), static_cast<float>(y)},
                             {static_cast<float>(width), static_cast<float>(height)}};
    m_impl = new WebViewImpl(this, pixels, scale);
}

WebView::~WebView() = default;

void WebView::loadUrl(const std::string& url) {
    m_impl->loadUrl(url);
}

void WebView::loadLocalUrl(const std::string& path) {
    m_impl->loadLocalUrl(path);
}

void WebView::reload() {
    m_impl->webView().reload();
}

void WebView::show() {
    m_impl->show();
}

void WebView::hide() {
    m_impl->hide();
}

void WebView::setObserver(WebViewObserver* observer) {
    // Null is ignored, so the observer set before stays in place.
    if (observer == nullptr)
        return;
    observer->m_webView = this;
    m_impl->setWebViewObserver(observer);
}

WebViewObserver* WebView::getObserver() const {
    return m_impl->webViewObserver();
}

// The caller owns the returned string and must delete it; null means the script gave no result.
std::string* WebView::executeJavaScript(std::string script) {
    auto result = m_impl->webView().evaluateJavaScript(script);
    return result ? new std::string(std::move(*result)) : nullptr;
}

// Wraps the script in a function run by a zero timer, so this call returns before the script runs
// and its result is lost. "f()" is sent as "function asyncExec() {f()}setTimeout(asyncExec, 0);".
void WebView::asyncExecuteJavaScript(std::string script) {
    m_impl->webView().evaluateJavaScript("function asyncExec() {" + script + "}" +
                                         "setTimeout(asyncExec, 0);");
}

bool WebView::isWebViewSupported() {
    return uikit::WebView::available();
}

// Writes script that creates each level of the namespace, sets its version and adds one forwarding
// function per name. The names are inserted unquoted and unescaped, so they have to be valid
// script identifiers.
std::string assembleInjectionCode(const std::string& ns, const std::vector<std::string>& functions,
                                  int version) {
    std::string code;
    std::string path;
    std::string::size_type start = 0;
    // For "A.B" the passes handle "A" and then "A.B", parents first, since a child cannot be set
    // on an undefined object. The last pass puts start one past the end, which stops the loop. The
    // typeof test keeps objects that already exist.
    while (start <= ns.size()) {
        std::string::size_type dot = ns.find('.', start);
        if (dot == std::string::npos)
            dot = ns.size();
        const std::string part = ns.substr(start, dot - start);
        path = path.empty() ? part : path + "." + part;
        code += "if (typeof(" + path + ") == 'undefined') { " + path + " = {}; };\n";
        start = dot + 1;
    }
    code += ns + ".version = " + std::to_string(version) + ";\n";
    // Each function sends its own full name, such as "A.B.show", which comes back through the view
    // scheme to dispatchCallFromJavaScript().
    for (const std::string& f : functions)
        code += ns + "." + f + " = function() { callWebViewFunction('" + ns + "." + f + "');};\n";
    return code;
}

} // namespace pf
