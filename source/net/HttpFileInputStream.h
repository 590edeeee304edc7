#pragma once

#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"

#include <string>

namespace net {

/// Downloads a URL at construction, then serves the body as an in-memory stream that
/// can be read, skipped and sought any number of times. The status is not checked:
/// whatever body arrived is served.
class HttpFileInputStream : public io::InputStream {
public:
    /// Throws HttpRequestException when the transfer fails.
    explicit HttpFileInputStream(const std::string& url);

    int read(void* buffer, int count) override;
    int skip(int count) override;
    bool seek(int offset, SeekMode mode) override;
    int available() const override;
    /// The URL as given, not the one redirects ended at.
    std::string toString() const override;

    int statusCode() const { return m_statusCode; }

private:
    io::ByteArrayInputStream m_body;
    std::string m_url;
    int m_statusCode = 0;
};

} // namespace net
