#pragma once
// What the web view tests share: an opener that records the links handed to the launcher,
// a short settling of the browser engine, and a page snippet whose raw(s) makes a frame of
// the address s, as the bridge's calls are made.
#include "pf/URLOpener.h"
#include "platform/UIKit/WebView.h"

#include <string>
#include <vector>

namespace webtest {

class RecordingOpener : public pf::URLOpener {
public:
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    bool canOpen(const std::string&) override { return true; }
    std::vector<std::string> opened;
};

/// Lets the engine run for a moment, for tests that show something does not happen.
inline void settle() {
    uikit::WebView::pumpUntil([] { return false; }, 0.4);
}

inline constexpr char kCaller[] =
    "<script>function raw(s) { var f = document.createElement('IFRAME');"
    " f.setAttribute('src', s); document.documentElement.appendChild(f);"
    " f.parentNode.removeChild(f); }</script>";

} // namespace webtest
