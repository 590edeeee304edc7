/*
 * Screens a URL's form, then passes it to one opener shared by the whole process. Launcher
 * forwards to LauncherImpl, whose two queries run isValidURL() first, so a malformed text gives
 * false without reaching the opener.
 */
#include "pf/Launcher.h"

#include "pf/URLOpener.h"

#include "lang/Assert.h"

#include <cctype>
#include <utility>

namespace pf {

namespace {

lang::Ptr<URLOpener>& currentOpener() {
    // Created at the first call; returning a reference lets setOpener() replace the stored pointer
    // in place.
    static lang::Ptr<URLOpener> opener = new DesktopURLOpener;
    return opener;
}

} // namespace

lang::Ptr<URLOpener> LauncherImpl::opener() {
    return currentOpener();
}

void LauncherImpl::setOpener(lang::Ptr<URLOpener> opener) {
    LANG_ASSERT(opener);
    currentOpener() = std::move(opener);
}

bool LauncherImpl::isValidURL(const std::string& url) {
    const std::string::size_type colon = url.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    // Starts at 1 because the first character had the stricter letter test above.
    for (std::string::size_type i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (const char ch : url) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c >= 0x7F)
            return false;
    }
    return true;
}

bool LauncherImpl::openURL(const std::string& url) {
    return isValidURL(url) && opener()->open(url);
}

bool LauncherImpl::canOpenProgram(const std::string& url) {
    return isValidURL(url) && opener()->canOpen(url);
}

Launcher::Launcher() : m_impl(new LauncherImpl) {}

Launcher::~Launcher() = default;

bool Launcher::openURL(const std::string& url) {
    LANG_ASSERT(m_impl);
    return m_impl->openURL(url);
}

bool Launcher::canOpenProgram(const std::string& url) {
    LANG_ASSERT(m_impl);
    return m_impl->canOpenProgram(url);
}

} // namespace pf
