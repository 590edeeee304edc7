#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uikit {

class WebView;

/// What WebView asks of the browser engine, which lives in a module of its own
/// (platform_webkit) loaded by the first view made with a display.
namespace web {

/// Bumped whenever these interfaces change, so a stale module is refused.
inline constexpr int kEngineVersion = 1;

/// A delegate call for the view's pump, queued from the engine's signals.
using Event = std::function<void(WebView&)>;

/// One page in a window of its own.
class Page {
public:
    virtual ~Page() = default;
    virtual void setFrame(int x, int y, int width, int height) = 0;
    /// 0 hides the window.
    virtual void setOpacity(float alpha) = 0;
    virtual bool onScreen() const = 0;
    virtual void bringToFront() = 0;
    virtual void setOpaque(bool opaque) = 0;
    virtual void setClearBackground() = 0;
    virtual void setCallSchemes(std::vector<std::string> schemes) = 0;
    virtual void loadRequest(const std::string& url) = 0;
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
    virtual void reload() = 0;
    virtual std::optional<std::string> evaluateJavaScript(const std::string& script) = 0;
    virtual std::string url() const = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    /// Starts the toolkit once; whether pages can be shown on the display.
    virtual bool start() = 0;
    /// A page whose signals go to queue as delegate calls; needs start().
    virtual std::unique_ptr<Page> createPage(std::function<void(Event)> queue) = 0;
    virtual std::string originOf(const std::string& url) = 0;
    /// Handles what the engine has pending without waiting.
    virtual void handlePending() = 0;
};

} // namespace web
} // namespace uikit

/// The module's entry: its engine, or null for another version of the interfaces.
extern "C" uikit::web::Engine* platform_webkit_engine(int version);
