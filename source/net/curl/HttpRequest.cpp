// The HTTP client on libcurl's easy interface.
#include "net/HttpRequest.h"

#include "net/HttpRequestException.h"
#include "net/curl/CurlLibrary.h"

#include "lang/Format.h"
#include "lang/throwError.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <exception>

namespace net {

namespace {

// Each Impl copies these limits into its handle once, at construction, so a later setLimits
// reaches only the requests created after it.
std::atomic<long> g_connectTimeoutMillis{HttpRequest::kDefaultLimits.connectTimeoutMillis};
std::atomic<long> g_transferTimeoutMillis{HttpRequest::kDefaultLimits.transferTimeoutMillis};
std::atomic<long> g_maxRedirects{HttpRequest::kDefaultLimits.maxRedirects};

// Applied both to the first URL and to redirects, so a server cannot redirect a request to another
// scheme such as ftp or file.
const char kProtocols[] = "http,https";

[[noreturn]] void fail(const char* text) {
    lang::throwError(HttpRequestException(lang::Format("{0}", text)));
}

/// Where one transfer's callbacks put what arrives. No exception may cross the
/// library's frames, so a failure is kept here and raised after the transfer.
struct Sink {
    HttpResponse* response;
    std::exception_ptr error;
};

/// Runs one callback's store into the response; 0 tells the library to stop.
template <class Store>
size_t keep(void* user, size_t bytes, Store store) {
    Sink& sink = *static_cast<Sink*>(user);
    try {
        // A store that declines leaves sink.error empty, so perform raises the library's own error
        // text instead.
        if (!store(*sink.response))
            return 0;
    } catch (...) {
        // The exception outlives this catch block through the pointer, which lets perform rethrow
        // it with its original type.
        sink.error = std::current_exception();
        return 0;
    }
    // The library compares this with the count it offered, and any other number aborts the
    // transfer as a write error.
    return bytes;
}

size_t receiveBody(char* data, size_t size, size_t count, void* user) {
    const size_t bytes = size * count;
    // The body never grows past INT_MAX, so the subtraction below cannot wrap. With 2147483000
    // bytes held, a block of 647 still fits and one of 648 stops the transfer.
    return keep(user, bytes, [&](HttpResponse& response) {
        // The body is served through an int-counted stream; a larger one ends the
        // transfer.
        if (bytes > static_cast<size_t>(INT_MAX) - response.body.size())
            return false;
        response.body.append(data, bytes);
        return true;
    });
}

// Called once for each header line, the status line and the closing blank line included, with the
// line ending still attached. When redirects are followed, the lines of every response collect
// here in order.
size_t receiveHeader(char* data, size_t size, size_t count, void* user) {
    const size_t bytes = size * count;
    return keep(user, bytes, [&](HttpResponse& response) {
        response.headerLines.emplace_back(data, bytes);
        return true;
    });
}

} // namespace

/// The transfer handle, reused by every get of its request so that connections can be
/// kept alive between them.
class HttpRequest::Impl : public lang::Object {
public:
    // m_curl is declared before m_handle and so is set first, which the handle's initialiser
    // relies on.
    Impl() : m_curl(curl::library()), m_handle(m_curl ? m_curl->easyInit() : nullptr) {
        // Covers both a library that did not load and a handle that was not created. The throw
        // leaves the constructor, so the destructor never runs with a null m_curl.
        if (!m_handle)
            fail("Creating HttpRequest failed");
        const Limits bounds = limits();
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, bounds.maxRedirects);
        set(CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
#if LIBCURL_VERSION_NUM >= CURL_VERSION_BITS(7, 85, 0)
        set(CURLOPT_PROTOCOLS_STR, kProtocols);
        set(CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
#else
        set(CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
        set(CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
        set(CURLOPT_CONNECTTIMEOUT_MS, bounds.connectTimeoutMillis);
        set(CURLOPT_TIMEOUT_MS, bounds.transferTimeoutMillis);
        // Worker threads make requests: the library must not use signals for time-outs.
        set(CURLOPT_NOSIGNAL, 1L);
    }
    // A copy would clean up the same handle a second time.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() override {
        m_curl->easyCleanup(m_handle);
    }

    // Options stay on the handle between transfers, so the method and the upload source are set
    // again for each get.
    HttpResponse get(const std::string& url) {
        set(CURLOPT_POST, 0L);
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr));
        set(CURLOPT_READDATA, static_cast<void*>(nullptr));
        return perform(url);
    }

private:
    const curl::Functions* m_curl;
    CURL* m_handle;

    // The library function is variadic and converts nothing, so callers must pass the exact type
    // an option expects: 1L rather than 1, and a typed null pointer.
    template <class Value>
    void set(CURLoption option, Value value) {
        m_curl->easySetopt(m_handle, option, value);
    }

    HttpResponse perform(const std::string& url) {
        HttpResponse response;
        // The sink lives on this stack frame while the handle keeps its address after the return.
        // Each perform therefore sets both data pointers again before it transfers.
        Sink sink{&response, nullptr};
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_WRITEFUNCTION, &receiveBody);
        set(CURLOPT_WRITEDATA, &sink);
        set(CURLOPT_HEADERFUNCTION, &receiveHeader);
        set(CURLOPT_HEADERDATA, &sink);
        const CURLcode code = m_curl->easyPerform(m_handle);
        // Checked before the code, because a failed callback also makes the transfer end in a
        // write error, which would hide the real cause.
        if (sink.error)
            std::rethrow_exception(sink.error);
        if (code != CURLE_OK)
            fail(m_curl->easyStrerror(code));

        // An HTTP error such as 404 is no exception: it comes back as a normal response with this
        // status. The library writes a long, hence the separate variable.
        long status = 0;
        m_curl->easyGetinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
        response.statusCode = static_cast<int>(status);
        // The string belongs to the handle, so it is copied into the response and not freed here.
        char* effective = nullptr;
        if (m_curl->easyGetinfo(m_handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
            effective)
            response.effectiveURL = effective;
        // This list, unlike the URL, is allocated for the caller and must be freed. It stays null
        // when there are no cookies, which the loop and the free both accept.
        curl_slist* cookies = nullptr;
        if (m_curl->easyGetinfo(m_handle, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
            for (const curl_slist* entry = cookies; entry; entry = entry->next)
                response.cookies.emplace_back(entry->data);
            m_curl->slistFreeAll(cookies);
        }
        return response;
    }
};

void HttpRequest::initialize() {
    // The result is dropped: a failed load shows up only when an HttpRequest is constructed, which
    // then throws.
    curl::library();
}

HttpRequest::Limits HttpRequest::limits() {
    return {g_connectTimeoutMillis.load(), g_transferTimeoutMillis.load(), g_maxRedirects.load()};
}

void HttpRequest::setLimits(const Limits& bounds) {
    g_connectTimeoutMillis.store(bounds.connectTimeoutMillis);
    g_transferTimeoutMillis.store(bounds.transferTimeoutMillis);
    g_maxRedirects.store(bounds.maxRedirects);
}

HttpRequest::HttpRequest() {
    m_impl = new Impl;
}

HttpRequest::~HttpRequest() = default;

HttpResponse HttpRequest::get(const std::string& url) {
    return m_impl->get(url);
}

} // namespace net
