/*
 * Reduces a URL to a form for the log by cutting out the authority, dropping the user part and
 * marking whatever was left off. Text without a well-formed scheme is replaced by its length
 * alone.
 */
#include "net/LogText.h"

#include <cctype>

namespace net {

std::string shortenURL(const std::string& url) {
    const std::string::size_type schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return "(" + std::to_string(url.size()) + " characters)";
    for (std::string::size_type i = 0; i < schemeEnd; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return "(" + std::to_string(url.size()) + " characters)";
    }
    const std::string::size_type hostStart = schemeEnd + 3;
    // The authority ends here, so an '@' in a path or query is not taken for the end of a user
    // part.
    std::string::size_type hostEnd = url.find_first_of("/?#", hostStart);
    if (hostEnd == std::string::npos)
        hostEnd = url.size();
    std::string authority = url.substr(hostStart, hostEnd - hostStart);
    // Searching from the right drops a password that itself contains '@': u:a@b@h leaves h.
    const std::string::size_type at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::string text = url.substr(0, hostStart) + authority;
    if (hostEnd < url.size() && url.substr(hostEnd) != "/")
        text += "/...";
    return text;
}

} // namespace net
