#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>
#include <vector>

namespace pf {

class WebViewImpl;
class WebViewObserver;

/// A web page in a rectangle over the game's view, invisible until shown. The page calls
/// the game through callLuaFunction(call) and shows or hides its view through
/// Quarn.Platform.WebView.show() and hide(); both are injected after every load. Only
/// pages the game loaded itself are answered: bundle pages, and pages of the origin of
/// the address it opened, from their top frame.
class WebView : public lang::Object {
public:
    /// The rectangle in pixels.
    WebView(int x, int y, int width, int height);
    ~WebView() override;

    void loadUrl(const std::string& url);
    /// An HTML file of the bundle, given as dir/name.ext.
    void loadLocalUrl(const std::string& path);
    void reload();
    void show();
    void hide();

    /// A null observer is ignored. The observer is not owned.
    void setObserver(WebViewObserver* observer);
    WebViewObserver* getObserver() const;

    /// The script's result text, newly allocated for the caller to delete, or null when
    /// the page gives none.
    std::string* executeJavaScript(std::string script);
    /// Runs the script after the page's current task; no result.
    void asyncExecuteJavaScript(std::string script);

    /// Whether web views can be shown here: a display the browser engine can use.
    static bool isWebViewSupported();

    /// The script library's registry references of its callbacks, -1 when none.
    int m_pageLoadedCallback = -1;
    int m_linkClickedCallback = -1;

    WebViewImpl* impl() const { return m_impl.ptr(); }

private:
    lang::Ptr<WebViewImpl> m_impl;
};

/// The script that makes the namespace's object path, its version and a stub for each
/// function that asks the view to run "ns.function".
std::string assembleInjectionCode(const std::string& ns, const std::vector<std::string>& functions,
                                  int version);

} // namespace pf
