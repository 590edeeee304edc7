#pragma once

#include <string>
#include <vector>

namespace net {

/// What one GET brought back.
struct HttpResponse {
    /// The code of the last response; 0 when there was none.
    int statusCode = 0;
    /// The body of the final response after redirects.
    std::string body;
    /// The last URL used, after redirects.
    std::string effectiveURL;
    /// Every header line as received, line end included: the status line and the empty
    /// line that ends each block are lines too, for every response of a redirect chain.
    std::vector<std::string> headerLines;
    /// The cookie lines the transfer left, one per cookie.
    std::vector<std::string> cookies;
};

} // namespace net
