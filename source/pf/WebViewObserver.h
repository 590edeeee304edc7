#pragma once

#include <string>

namespace pf {

class WebView;

/// Hears of a web view's loads, decides its clicked links and receives its page's calls.
/// Every call comes on the main thread.
class WebViewObserver {
public:
    /// The answers of onLinkClicked.
    enum LinkAnswer {
        DONT_LOAD_PAGE = 0,
        LOAD_PAGE_INTO_WEBVIEW = 1,
        LOAD_PAGE_INTO_EXTERNAL_BROWSER = 2
    };

    virtual ~WebViewObserver();

    virtual void onUrlLoadCompleted(bool ok, const std::string& title, WebView* view) = 0;
    virtual int onLinkClicked(const std::string& url, WebView* view) = 0;
    /// A call the page asked for, such as "score(10, 'gold')".
    virtual void callLuaFunction(const std::string& call) = 0;

    /// The view this observer observes, set by WebView::setObserver.
    WebView* m_webView = nullptr;
};

} // namespace pf
