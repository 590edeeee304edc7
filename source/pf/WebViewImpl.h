#pragma once

namespace uikit {
class WebView;
}

namespace pf {

class WebViewImpl;

/// The engine's view that a web view's controller shows its page in.
uikit::WebView& engineView(WebViewImpl& impl);

} // namespace pf
