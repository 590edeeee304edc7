#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf {

class URLOpener;

/// The platform side of the launcher: checks the URL's form and asks the process-wide
/// opener.
class LauncherImpl : public lang::Object {
public:
    /// The opener every launcher uses, by default a DesktopURLOpener. Replaced by the
    /// shell or by tests, on the main thread.
    static lang::Ptr<URLOpener> opener();
    static void setOpener(lang::Ptr<URLOpener> opener);

    /// A scheme (a letter, then letters, digits, "+", "-" or "."), a ":" and no blank,
    /// control or non-ASCII byte.
    static bool isValidURL(const std::string& url);

    bool openURL(const std::string& url);
    bool canOpenProgram(const std::string& url);
};

/// Opens URLs in the applications that handle them.
class Launcher : public lang::Object {
public:
    Launcher();
    ~Launcher() override;

    /// Whether the URL was opened in the application that handles it; false for a text
    /// that is not a URL.
    bool openURL(const std::string& url);
    /// Whether some installed application handles the URL; false for a text that is
    /// not a URL.
    bool canOpenProgram(const std::string& url);

private:
    lang::Ptr<LauncherImpl> m_impl;
};

} // namespace pf
