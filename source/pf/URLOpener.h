#pragma once

#include "lang/Object.h"

#include <string>

namespace pf {

/// How the launcher hands URLs to the desktop. Called on the main thread only.
class URLOpener : public lang::Object {
public:
    /// Whether the URL was handed to the application that handles it.
    virtual bool open(const std::string& url) = 0;
    /// Whether some installed application handles the URL's scheme.
    virtual bool canOpen(const std::string& url) = 0;
};

/// Runs the desktop's programs, never through a shell: "xdg-open URL" opens, and
/// "xdg-mime query default x-scheme-handler/SCHEME" names the application of a scheme.
/// The opener is not waited for, so a browser that stays in the foreground does not
/// hold up the game; it is reaped when it ends.
class DesktopURLOpener : public URLOpener {
public:
    explicit DesktopURLOpener(std::string openProgram = "xdg-open",
                              std::string queryProgram = "xdg-mime");

    /// True when the open program could be started.
    bool open(const std::string& url) override;
    /// True when the query program ends with status 0 and names an application.
    bool canOpen(const std::string& url) override;

private:
    std::string m_openProgram;
    std::string m_queryProgram;
};

} // namespace pf
