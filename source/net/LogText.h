#pragma once

#include <string>

namespace net {

/// The part of a URL that may appear in the log: scheme, host and port, with "/..."
/// standing for whatever follows. User names, passwords, paths and queries are left
/// out, since they can carry secrets.
std::string shortenURL(const std::string& url);

} // namespace net
