/*
 * Fetches a whole body with a blocking GET in the constructor, then answers the stream calls from
 * memory. The base class gets a null inner stream, because read, skip, seek and available all go
 * to m_body, which keeps the read position. If the transfer throws, the constructor does not
 * finish and no stream exists.
 */
#include "net/HttpFileInputStream.h"

#include "net/HttpRequest.h"

#include "lang/Ptr.h"

namespace net {

HttpFileInputStream::HttpFileInputStream(const std::string& url)
    : io::InputStream(lang::Ptr<io::InputStream>()), m_url(url) {
    const lang::Ptr<HttpRequest> request = new HttpRequest;
    const HttpResponse response = request->get(url);
    // A response never exceeds what an int counts: the client stops the transfer first.
    m_body.reset(response.body.data(), static_cast<int>(response.body.size()));
    m_statusCode = response.statusCode;
}

int HttpFileInputStream::read(void* buffer, int count) {
    return m_body.read(buffer, count);
}

int HttpFileInputStream::skip(int count) {
    return m_body.skip(count);
}

bool HttpFileInputStream::seek(int offset, SeekMode mode) {
    return m_body.seek(offset, mode);
}

int HttpFileInputStream::available() const {
    return m_body.available();
}

std::string HttpFileInputStream::toString() const {
    return m_url;
}

} // namespace net
