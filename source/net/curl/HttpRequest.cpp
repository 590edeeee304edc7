// The HTTP client on libcurl's easy interface.
#include "net/HttpRequest.h"

#include "net/HttpRequestException.h"

#include "lang/Format.h"
#include "lang/throwError.h"

#include <curl/curl.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <exception>
#include <mutex>

namespace net {

namespace {

std::atomic<long> g_connectTimeoutMillis{HttpRequest::kDefaultLimits.connectTimeoutMillis};
std::atomic<long> g_transferTimeoutMillis{HttpRequest::kDefaultLimits.transferTimeoutMillis};
std::atomic<long> g_maxRedirects{HttpRequest::kDefaultLimits.maxRedirects};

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
        if (!store(*sink.response))
            return 0;
    } catch (...) {
        sink.error = std::current_exception();
        return 0;
    }
    return bytes;
}

size_t receiveBody(char* data, size_t size, size_t count, void* user) {
    const size_t bytes = size * count;
    return keep(user, bytes, [&](HttpResponse& response) {
        // The body is served through an int-counted stream; a larger one ends the
        // transfer.
        if (bytes > static_cast<size_t>(INT_MAX) - response.body.size())
            return false;
        response.body.append(data, bytes);
        return true;
    });
}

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
    Impl() : m_handle(curl_easy_init()) {
        if (!m_handle)
            fail("Creating HttpRequest failed");
        const Limits bounds = limits();
        curl_easy_setopt(m_handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(m_handle, CURLOPT_MAXREDIRS, bounds.maxRedirects);
        curl_easy_setopt(m_handle, CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
#if LIBCURL_VERSION_NUM >= CURL_VERSION_BITS(7, 85, 0)
        curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, kProtocols);
        curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
#else
        curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
        curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
        curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT_MS, bounds.connectTimeoutMillis);
        curl_easy_setopt(m_handle, CURLOPT_TIMEOUT_MS, bounds.transferTimeoutMillis);
        // Worker threads make requests: the library must not use signals for time-outs.
        curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() override {
        curl_easy_cleanup(m_handle);
    }

    HttpResponse get(const std::string& url) {
        curl_easy_setopt(m_handle, CURLOPT_POST, 0L);
        curl_easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(m_handle, CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr));
        curl_easy_setopt(m_handle, CURLOPT_READDATA, static_cast<void*>(nullptr));
        return perform(url);
    }

private:
    CURL* m_handle;

    HttpResponse perform(const std::string& url) {
        HttpResponse response;
        Sink sink{&response, nullptr};
        curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &receiveBody);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &receiveHeader);
        curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, &sink);
        const CURLcode code = curl_easy_perform(m_handle);
        if (sink.error)
            std::rethrow_exception(sink.error);
        if (code != CURLE_OK)
            fail(curl_easy_strerror(code));

        long status = 0;
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
        response.statusCode = static_cast<int>(status);
        char* effective = nullptr;
        if (curl_easy_getinfo(m_handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
            effective)
            response.effectiveURL = effective;
        curl_slist* cookies = nullptr;
        if (curl_easy_getinfo(m_handle, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
            for (const curl_slist* entry = cookies; entry; entry = entry->next)
                response.cookies.emplace_back(entry->data);
            curl_slist_free_all(cookies);
        }
        return response;
    }
};

void HttpRequest::initialize() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    initialize();
    m_impl = new Impl;
}

HttpRequest::~HttpRequest() = default;

HttpResponse HttpRequest::get(const std::string& url) {
    return m_impl->get(url);
}

} // namespace net
