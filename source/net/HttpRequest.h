#pragma once

#include "net/HttpResponse.h"

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace net {

/// A synchronous HTTP client: each get blocks the calling thread until the transfer
/// ends. Only http and https are spoken, redirects included, and every transfer is
/// bounded by the connect and transfer time-outs. One request must not be used by two
/// threads at once; separate requests are independent.
class HttpRequest : public lang::Object {
public:
    class Impl;

    /// The bounds every new request takes.
    struct Limits {
        long connectTimeoutMillis;
        long transferTimeoutMillis;
        long maxRedirects;
    };
    static constexpr Limits kDefaultLimits{10000, 30000, 10};

    /// Loads and initialises the HTTP library for the process, as the first request
    /// does on whichever thread makes it; later calls do nothing.
    static void initialize();

    /// The limits of requests made from now on, on any thread.
    static Limits limits();
    static void setLimits(const Limits& limits);

    /// Throws HttpRequestException "Creating HttpRequest failed" when the library
    /// cannot make a transfer handle.
    HttpRequest();
    ~HttpRequest() override;

    /// Performs a GET. Any HTTP status is a result (a 404 comes back with its body);
    /// a transport failure throws HttpRequestException with the library's text for it.
    HttpResponse get(const std::string& url);

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace net
